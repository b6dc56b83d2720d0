// Number, string and boolean literals of the expression grammar.
#pragma once

#include "sorvane/deravuredur/parser/facility.hpp"

namespace sorvane::parser {

// One ASCII digit, labelled "digit".
Parser<char32_t> decimalDigit();
// An unsigned decimal number in one of seven forms; LitE of ONum, label "number".
Parser<Expr> numberLiteral();
Reply<Expr> numberAt(Ctx& c, const Pos& p);
// A double-quoted text with five escapes; LitE of OString, label "string".
Parser<Expr> stringLiteral();
// "true" or "false", with no check of what follows; label "boolean".
Parser<Expr> booleanLiteral();

}  // namespace sorvane::parser
