// The expression grammar: thirteen precedence levels, postfix modifiers and
// the primaries.
#pragma once

#include "sorvane/deravuredur/parser/facility.hpp"

namespace sorvane::parser {

// The precedence levels; a lower level binds more loosely.
enum class ExprIdx { A0, A1, A2, A3, A4, A5, A6, A7, A8, A9, A10, A11, A12 };

// One expression at the level. Each level reads its operand once for both
// of its alternatives, and the levels that are read again from the same
// place keep their replies per position: the results and errors are those
// of the plain grammar, in linear time.
Parser<Expr> exprAt(ExprIdx level);
// One whole expression with the blanks and comments around it.
Parser<Expr> expr0();

// The combining steps of the operator levels.
Expr comparisonCall(const Expr& op, const Expr& a, const Expr& b);
Expr foldSubtraction(const std::vector<Expr>& xs);
Expr foldDivision(const std::vector<Expr>& xs);
Expr foldModulo(const std::vector<Expr>& xs);

}  // namespace sorvane::parser
