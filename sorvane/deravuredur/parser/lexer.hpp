// The lexical layer of the script parser: blanks and comments, keyword
// templates, padded tokens, identifiers, and three small combinators.
#pragma once

#include <string>
#include <string_view>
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

// The same rules as replies, for grammars that call them directly; the
// texts that nothing reads are not built.
//
// A plain character starts no blank unit: an ASCII character other than the
// blanks and "/", or the end of the input. The error of the units there, and
// that of a token that does not start with it, depend on that character
// alone and are shared.
inline bool isPlainChar(char32_t ch) {
  return ch == kEndOfInput ||
         (ch < 128 && ch != U'/' && ch != U' ' && ch != U'\t' && ch != U'\n' && ch != U'\r');
}
inline std::size_t plainIndex(char32_t ch) { return ch == kEndOfInput ? 128 : ch; }
// The shared errors of the units at plain characters, by plainIndex.
const ErrNode* spaceStopNodes();
Reply<std::monostate> spaceAtSlow(Ctx& c, const Pos& p);
inline Reply<std::monostate> spaceAt(Ctx& c, const Pos& p) {
  const char32_t ch = c.at(p);
  if (isPlainChar(ch)) return {true, false, {}, p, Err(p, &spaceStopNodes()[plainIndex(ch)])};
  return spaceAtSlow(c, p);
}

// A token: its text, its quoted text (the expected item of a mismatch) and
// the shared errors of a mismatch at plain characters, by plainIndex.
struct Token {
  std::u32string_view text;
  const std::string* expected;
  const ErrNode* mismatch;
};
// Tokens live as long as the program; the same text gives the same token.
Token token(std::u32string_view text);
Reply<std::monostate> padAtSlow(Ctx& c, const Pos& p, const Token& t);
inline Reply<std::monostate> padAt(Ctx& c, const Pos& p, const Token& t) {
  const char32_t ch = c.at(p);
  if (isPlainChar(ch) && ch != t.text[0]) {
    return {false, false, {}, p, Err(p, &t.mismatch[plainIndex(ch)])};
  }
  return padAtSlow(c, p, t);
}
Reply<std::monostate> templateAt(Ctx& c, const Pos& p, std::u32string_view tmpl);
Reply<std::string> variableAt(Ctx& c, const Pos& p);
// A template as a callable.
inline auto tmplTok(const char32_t* tmpl) {
  return [t = std::u32string_view(tmpl)](Ctx& c, const Pos& p) { return templateAt(c, p, t); };
}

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
  return Parser<T>(direct::orTry(std::move(a), std::move(b)));
}

}  // namespace sorvane::parser
