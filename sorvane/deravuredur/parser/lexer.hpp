// The lexical layer of the script parser: blanks and comments, keyword
// templates, padded tokens, identifiers, and three small combinators.
#pragma once

#include <string>
#include <vector>

#include "sorvane/deravuredur/parser/facility.hpp"

namespace sorvane::parser {

// Blank, tab, line feed and carriage return: a unit of genSpace, and the end of an identifier.
bool isBlankChar(char32_t c);
// The characters that end an identifier, in their stored order (the comma stands twice).
extern const std::u32string variableStopChars;
bool isIdentifierChar(char32_t c);

inline constexpr const char* lineCommentStartText = "//";
inline constexpr const char* blockCommentStartText = "/*";
inline constexpr const char* blockCommentEndText = "*/";
inline constexpr const char* variableSymb_msg = "variable";

// A parser that consumes nothing and yields the empty string.
Parser<std::u32string> returnEmptyText();

// Zero or more blanks and comments; yields each blank, and one blank per
// comment. Never fails; stops in front of an unterminated block comment.
Parser<std::u32string> genSpace();
// A keyword template: a blank stands for genSpace, any other character for itself.
Parser<std::u32string> stringGS(const std::u32string& tmpl);
// genSpace, the whole token, genSpace; yields the token.
Parser<std::u32string> padString(const std::u32string& token);
// padString under backtracking: a mismatch gives back the blanks it skipped.
Parser<std::u32string> tryPadString(const std::u32string& token);
// genSpace, p, genSpace; yields p's value.
template <class T>
Parser<T> pad(Parser<T> p) {
  return then(genSpace(), thenSkip(std::move(p), genSpace()));
}
// One or more identifier characters, labelled "variable".
Parser<std::string> variableSymb();

// Ordered choice over the alternatives, each under backtracking.
template <class T>
Parser<T> tryMany(const std::vector<Parser<T>>& ps) {
  if (ps.empty()) throw std::logic_error("tryMany needs an alternative");
  Parser<T> acc = tryP(ps[0]);
  for (std::size_t i = 1; i < ps.size(); ++i) acc = orElse(acc, tryP(ps[i]));
  return acc;
}

// `?:`: p under the label, the label first.
template <class T>
Parser<T> labelled(const std::string& l, Parser<T> p) {
  return label(std::move(p), l);
}

// `*<|>`: a, and when a fails, consumed or not, b from the same start.
template <class T>
Parser<T> orTry(Parser<T> a, Parser<T> b) {
  return orElse(tryP(std::move(a)), std::move(b));
}

}  // namespace sorvane::parser
