// Expression evaluation (names, literals, lists, function values and
// application) and the matching of binding patterns against values.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sorvane/deravuredur/definitions.hpp"
#include "sorvane/deravuredur/util/state.hpp"

namespace sorvane {

// The parameter names of the function bodies being evaluated and their values,
// innermost (last declared) first; position i of one names position i of the
// other.
using NameStack = std::vector<std::string>;
using ArgList = std::vector<OVal>;

// Evaluation nested deeper than this (a function value passed to itself and
// applied, say) stops with an error value instead of exhausting the stack; on
// a thread whose stack runs low it stops earlier, with the same error value.
inline constexpr int kMaxEvalDepth = 5000;
inline constexpr const char* kEvalTooDeep = "Evaluation nested too deeply";

// evalExpr': the value function of an expression under a map and a name stack;
// only the argument list comes later. Evaluation is pure: it writes nothing,
// and a failure is an error value (or a pending failure, for the run-ending
// ones), never an exception.
std::function<OVal(const ArgList&)> evalExprPrime(VarLookup m, NameStack names, Expr e);

// evalExpr: the value of an expression under the state's map, outside any
// function body. The state is not changed.
OVal evalExpr(const InterpreterState& s, const Expr& e);
OVal evalExpr(const VarLookup& m, const Expr& e);

// Applies a callee to arguments one at a time: errors in the callee, then in
// the arguments (looking into lists), pass on first; no argument gives the
// callee itself.
OVal applyArguments(OVal f, std::vector<OVal> xs);

// The new bindings of a pattern matched against a value, or nothing when it
// does not match. A list pattern takes the first items of a list of any length;
// a list pattern nested inside it that meets a shorter list does not match, so
// a name never receives the value meant for another position. Raises a pending
// failure of unknown kind that it must look at.
std::optional<VarLookup> matchPat(const Pattern& p, const OVal& v);

// The names a list of patterns binds, in order.
std::vector<std::string> patternNames(const std::vector<Pattern>& ps);

// The values a list of patterns takes from a list of items, pairwise until
// either list ends; nothing when a nested pattern does not match (a nested list
// pattern meeting a non-list or a shorter list).
std::optional<std::vector<OVal>> matchPatternValues(const std::vector<Pattern>& ps,
                                                    const std::vector<OVal>& items);

}  // namespace sorvane
