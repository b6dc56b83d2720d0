// The lexical layer of the script parser.
#include "sorvane/deravuredur/parser/lexer.hpp"

#include "sorvane/deravuredur/utf8.hpp"

namespace sorvane::parser {

bool isBlankChar(char32_t c) { return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r'; }

const std::u32string variableStopChars = U" ,|[]{}()+-*&^%#@!~`'\"\\/;:.,<>?=";

bool isIdentifierChar(char32_t c) {
  if (isBlankChar(c)) return false;
  if (c >= 128) return true;
  return variableStopChars.find(c) == std::u32string::npos;
}

Parser<std::u32string> returnEmptyText() { return parser::pure(std::u32string()); }

namespace {

Parser<std::u32string> buildGenSpace() {
  const Parser<std::u32string> blank =
      fmap([](char32_t c) { return std::u32string(1, c); }, satisfy(isBlankChar));
  const Parser<std::u32string> lineComment =
      then(stringP(fromUtf8(lineCommentStartText)),
           then(many(noneOf(U"\n")), parser::pure(std::u32string(U" "))));
  const Parser<std::u32string> blockComment =
      then(stringP(fromUtf8(blockCommentStartText)),
           then(manyTill(anyChar(), tryP(stringP(fromUtf8(blockCommentEndText)))),
                parser::pure(std::u32string(U" "))));
  const Parser<std::u32string> unit = orElse(orElse(blank, tryP(lineComment)), tryP(blockComment));
  const Parser<std::u32string> units = fmap(
      [](std::vector<std::u32string>&& xs) {
        std::u32string out;
        for (const auto& x : xs) out += x;
        return out;
      },
      many(unit));
  // Tokens after an operand all start with genSpace at the same position,
  // so its replies are kept per position for the run.
  return Parser<std::u32string>([units](Ctx& c, const Pos& p) {
    auto& cache = c.cache<struct GenSpaceTag, Reply<std::u32string>>();
    auto it = cache.find(p.offset);
    if (it != cache.end()) return it->second;
    Reply<std::u32string> r = units(c, p);
    cache.emplace(p.offset, r);
    return r;
  });
}

}  // namespace

Parser<std::u32string> genSpace() {
  static const Parser<std::u32string> p = buildGenSpace();
  return p;
}

Parser<std::u32string> stringGS(const std::u32string& tmpl) {
  Parser<std::u32string> acc = returnEmptyText();
  // Built from the end, so that each step is (this character, then the rest).
  for (std::size_t i = tmpl.size(); i-- > 0;) {
    Parser<std::u32string> step =
        tmpl[i] == U' ' ? genSpace()
                        : fmap([](char32_t c) { return std::u32string(1, c); }, charP(tmpl[i]));
    acc = seq2(step, acc, [](std::u32string&& a, std::u32string&& b) { return a + b; });
  }
  return acc;
}

Parser<std::u32string> padString(const std::u32string& token) {
  return then(genSpace(), thenSkip(stringP(token), genSpace()));
}

Parser<std::u32string> tryPadString(const std::u32string& token) { return tryP(padString(token)); }

Parser<std::string> variableSymb() {
  static const Parser<std::string> p = label(
      fmap([](std::u32string&& cs) { return toUtf8(cs); }, many1Chars(isIdentifierChar, nullptr)),
      variableSymb_msg);
  return p;
}

}  // namespace sorvane::parser
