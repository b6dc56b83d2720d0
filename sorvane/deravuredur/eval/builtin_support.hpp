// What the built-in functions share: kinds as a built-in sees them, the argument checks of
// curried built-ins, the type error of two-operand operations, and walks over nested lists.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sorvane/deravuredur/definitions.hpp"
#include "sorvane/deravuredur/util/pending.hpp"

namespace sorvane::builtins {

// The kind an argument check asks for; kAnyValue asks for none.
using ArgKind = std::optional<OKind>;
inline constexpr ArgKind kAnyValue = std::nullopt;

// The kind of v as far as it is known without looking inside: a pending number or string
// counts as a Number or a String; a pending failure of unknown kind has none.
std::optional<OKind> knownKind(const OVal& v);

// The number, truth value or characters held by v, which must be of that kind. A pending
// value raises its failure: the caller needs the content.
R numberIn(const OVal& v);
bool boolIn(const OVal& v);
// A pending string stands for one character that is not known yet.
bool isPendingString(const OVal& v);
const std::u32string& charsIn(const OVal& v);

// The error value of an argument that does not convert.
OVal badInputType();

// The type error of a two-operand operation: an error value among the operands (or a pending
// failure of unknown kind) passes through, the left one first; otherwise
// "Can't <word> objects of types <kind> and <kind>.".
OVal binaryOpError(std::string_view word, const OVal& a, const OVal& b);

// Runs `body`; when it raises a failure (a pending value whose content it needed), the result
// is that failure pending, as a value of kind `resultKind`.
OVal deferFailure(PendingKind resultKind, const std::function<OVal()>& body);

// Curried built-ins. Each argument is checked when it is applied: a value of another kind
// than asked makes that application "bad input type"; a pending failure of unknown kind is
// what that application yields. kAnyValue takes every value unchanged. Failures the body
// raises become pending values of `resultKind`.
using Body1 = std::function<OVal(const OVal&)>;
using Body2 = std::function<OVal(const OVal&, const OVal&)>;
using Body3 = std::function<OVal(const OVal&, const OVal&, const OVal&)>;
OVal builtin1(ArgKind kind, PendingKind resultKind, Body1 body);
OVal builtin2(ArgKind kind1, ArgKind kind2, PendingKind resultKind, Body2 body);
OVal builtin3(ArgKind kind1, ArgKind kind2, ArgKind kind3, PendingKind resultKind, Body3 body);

// v with every value that is not a list replaced by leaf(value), lists rebuilt in order.
// Walks nested lists without deep recursion.
OVal mapLeaves(const OVal& v, const std::function<OVal(const OVal&)>& leaf);

// Two values walked in step: two lists give the list of their item pairs walked the same
// way, up to the shorter length; any other pair gives leaf(a, b). Without deep recursion.
OVal zipLeaves(const OVal& a, const OVal& b,
               const std::function<OVal(const OVal&, const OVal&)>& leaf);

}  // namespace sorvane::builtins
