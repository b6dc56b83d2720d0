// Run-ending failures held inside values until something examines them.
#pragma once

#include <optional>
#include <string>

#include "sorvane/deravuredur/definitions.hpp"

namespace sorvane {

// Values are computed eagerly, but a failure that ends the run ("%" by zero, a
// negative index) must only end it when the value is examined. Such a value is
// a pending failure (OPending): it travels like a value and raises its error (a
// sorvane::Error) where the value is needed.
//
// The kind tells what a reader can learn without raising: a pending number is a
// Number whose digits are unknown (it may be assigned, put into lists and
// carried through arithmetic); a pending string is a one-character String whose
// character is unknown; an unknown kind raises as soon as anything looks at it.
using PendingFailure = OPending;

// A value standing for the failure.
OVal oPending(std::string message, PendingKind kind = PendingKind::Unknown);

// The failure a value stands for, or nothing for every ordinary value.
const PendingFailure* pendingOf(const OVal& v);
inline bool isPending(const OVal& v) { return v.kind() == OKind::Pending; }

// Throws the failure's error.
[[noreturn]] void raisePending(const PendingFailure& f);

// The kind that v stands for; a pending number counts as a Number and a pending
// string as a String. Throws for a pending value of unknown kind, whose kind
// cannot be known.
OKind kindOf(const OVal& v);

// Throws when v is pending of unknown kind: before looking at its alternative.
void needKind(const OVal& v);

// Throws when v, or any item of the lists nested in it, is pending of any kind:
// before a value is shown or compared. Walks deep lists without deep recursion.
void needWhole(const OVal& v);

// The first pending failure inside v (v itself first, then list items in
// order, depth first), or nothing.
std::optional<PendingFailure> firstPending(const OVal& v);

}  // namespace sorvane
