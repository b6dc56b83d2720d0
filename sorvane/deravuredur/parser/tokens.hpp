// Operator texts, level labels and call names of the expression grammar.
#pragma once

namespace sorvane::parser {

// Collects the fixed texts the expression grammar shares: operators and brackets, the names its
// calls are built on, and labels for its levels. Operators are char32_t strings, the form in which
// the parsers match script text, while call names and labels are plain char strings.
inline constexpr const char32_t* questionText = U"?";
inline constexpr const char32_t* colonText = U":";
inline constexpr const char32_t* andText = U"&&";
inline constexpr const char32_t* orText = U"||";
inline constexpr const char32_t* notText = U"!";
inline constexpr const char32_t* equalText = U"==";
inline constexpr const char32_t* notEqualText = U"!=";
inline constexpr const char32_t* greaterEqualText = U">=";
// Its first character is lessText on its own, so matching the shorter text first would leave the
// equals sign unread.
inline constexpr const char32_t* lessEqualText = U"<=";
inline constexpr const char32_t* greaterText = U">";
inline constexpr const char32_t* lessText = U"<";
inline constexpr const char32_t* minusText = U"-";
inline constexpr const char32_t* plusText = U"+";
// Starts with plusText: on "a ++ b", matching the single plus first takes half of the operator.
inline constexpr const char32_t* appendText = U"++";
inline constexpr const char32_t* moduloText = U"%";
inline constexpr const char32_t* divideText = U"/";
inline constexpr const char32_t* timesText = U"*";
inline constexpr const char32_t* caretText = U"^";
inline constexpr const char32_t* openParenText = U"(";
inline constexpr const char32_t* commaText = U",";
inline constexpr const char32_t* closeParenText = U")";
inline constexpr const char32_t* openBracketText = U"[";
inline constexpr const char32_t* closeBracketText = U"]";

// Call names without a token of their own.
inline constexpr const char* allText = "all";
// The name table in provisional_default.cpp has entries spelled "negate", "index" and "list_gen",
// so a changed spelling has to be changed there too.
inline constexpr const char* negateText = "negate";
inline constexpr const char* indexText = "index";
inline constexpr const char* spliceText = "splice";
inline constexpr const char* listGenText = "list_gen";

// The labels name precedence levels and, unlike the operators, are ordinary char text.
inline constexpr const char* ternaryLabel = "ternary";
inline constexpr const char* logicalLabel = "logical and/or";
inline constexpr const char* notLabel = "logical-not";
inline constexpr const char* additionLabel = "addition/subtraction";
inline constexpr const char* appendLabel = "append";
inline constexpr const char* moduloLabel = "modulo";
inline constexpr const char* multiplicationLabel = "multiplication/division";
inline constexpr const char* exponentiationLabel = "exponentiation";
inline constexpr const char* negationLabel = "negation";
inline constexpr const char* applicationLabel = "function application";
inline constexpr const char* indexingLabel = "list indexing";
inline constexpr const char* splicingLabel = "list splicing";

}  // namespace sorvane::parser
