// The expression grammar: thirteen precedence levels, postfix modifiers and
// the primaries.
#pragma once

#include "sorvane/deravuredur/parser/facility.hpp"

namespace sorvane::parser {

// The precedence levels; a lower level binds more loosely.
enum class ExprIdx { A0, A1, A2, A3, A4, A5, A6, A7, A8, A9, A10, A11, A12 };

// One expression at the level. Each level's reply is kept per position for
// the run, so an operand that a level's second alternative reads again is
// read once: the results and errors are those of the plain grammar.
Parser<Expr> exprAt(ExprIdx level);
// One whole expression with the blanks and comments around it.
Parser<Expr> expr0();

// The combining steps of the operator levels.
Expr comparisonCall(const Expr& op, const Expr& a, const Expr& b);
Expr foldSubtraction(const std::vector<Expr>& xs);
Expr foldDivision(const std::vector<Expr>& xs);
Expr foldModulo(const std::vector<Expr>& xs);

}  // namespace sorvane::parser
