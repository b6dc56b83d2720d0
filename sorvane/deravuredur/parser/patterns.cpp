// The binding patterns of assignments, loops and function parameters.
#include "sorvane/deravuredur/parser/patterns.hpp"

#include "sorvane/deravuredur/parser/lexer.hpp"

namespace sorvane::parser {

namespace {

// Counts the nesting of a list pattern, so that deep brackets end in a
// parse error rather than in deep recursion.
template <class T>
Parser<T> nested(Parser<T> p) {
  return Parser<T>([p](Ctx& c, const Pos& s) {
    c.enter(s);
    Reply<T> r = p(c, s);
    c.leave();
    return r;
  });
}

Parser<Pattern> buildPattern() {
  static Recursive<Pattern> self;
  const Parser<Pattern> wild = fmap([](char32_t) { return Pattern(Wild{}); }, charP(U'_'));
  const Parser<Pattern> name =
      fmap([](std::string&& n) { return Pattern(Name{std::move(n)}); }, variableSymb());
  const Parser<std::u32string> separator = tryP(then(genSpace(), then(stringP(U","), genSpace())));
  const Parser<Pattern> list = nested(then(
      charP(U'['),
      then(genSpace(),
           thenSkip(fmap([](std::vector<Pattern>&& ps) { return Pattern(ListP{std::move(ps)}); },
                         sepBy(self.parser(), separator)),
                    then(genSpace(), charP(U']'))))));
  self.define(orElse(orElse(wild, name), list));
  return self.parser();
}

}  // namespace

Parser<Pattern> patternMatcher() {
  static const Parser<Pattern> p = buildPattern();
  return p;
}

}  // namespace sorvane::parser
