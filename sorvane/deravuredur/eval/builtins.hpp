// The built-in functions and operators of the script language, as values of the name table.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sorvane/deravuredur/definitions.hpp"

namespace sorvane {

using NamedValue = std::pair<std::string, OVal>;

// The 25 function entries in table order: "pi" (a number), the mathematical functions and
// "map". "ln" and "log", and the two "sign" entries, share one value.
std::vector<NamedValue> numericBuiltins();

// The arithmetic operators. "+" and "sum" take one list and add its items from the left,
// "*" and "prod" multiply them; "-", "/" and "%" take two operands, "negate" one.
struct ArithmeticBuiltins {
  OVal add, multiply, divide, subtract, modulo, negate;
};
ArithmeticBuiltins arithmeticBuiltins();

// Subscripts, slices, ranges, concatenation, length and text of lists and strings.
struct ListBuiltins {
  OVal index, splice, listGen, concat, len, str;
};
ListBuiltins listBuiltins();

// Comparisons, equality, the conditional and the Boolean operators, and `all`, the
// conjunction of a list of Booleans that chained comparisons call.
struct LogicBuiltins {
  OVal less, greater, greaterEqual, lessEqual, equal, notEqual, cond, and_, or_, not_, all;
};
LogicBuiltins logicBuiltins();

// Script value equality as "==" sees it: Booleans, numbers, strings and lists compare by
// value, lists only when they have the same length; every other pair is unequal. Raises the
// failure of a pending value whose content decides the answer. Deep lists are walked without
// deep recursion.
bool scriptEquals(const OVal& a, const OVal& b);

}  // namespace sorvane
