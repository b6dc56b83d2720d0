// The expression grammar: thirteen precedence levels, postfix modifiers and
// the primaries.
#include "sorvane/deravuredur/parser/expr.hpp"

#include <functional>

#include "sorvane/deravuredur/parser/lexer.hpp"
#include "sorvane/deravuredur/parser/literals.hpp"
#include "sorvane/deravuredur/parser/tokens.hpp"

namespace sorvane::parser {

Expr comparisonCall(const Expr& op, const Expr& a, const Expr& b) { return Apply{op, {a, b}}; }

namespace {

Expr call(const char* name, std::vector<Expr> args) { return Apply{Var{name}, std::move(args)}; }
std::string nameOf(const std::u32string& token) { return std::string(token.begin(), token.end()); }

Expr foldLeft(const char* name, const std::vector<Expr>& xs) {
  Expr acc = xs.at(0);
  for (std::size_t i = 1; i < xs.size(); ++i) acc = call(name, {acc, xs[i]});
  return acc;
}

using Modifier = std::function<Expr(const Expr&)>;

template <class T>
Parser<T> nested(Parser<T> p) {
  return Parser<T>([p](Ctx& c, const Pos& s) {
    c.enter(s);
    Reply<T> r = p(c, s);
    c.leave();
    return r;
  });
}

struct MemoTag;

// A level's reply, computed once per position of the run.
Parser<Expr> memo(int level, Parser<Expr> body) {
  return Parser<Expr>([level, body](Ctx& c, const Pos& p) {
    auto& cache = c.cache<MemoTag, Reply<Expr>>();
    const std::uint64_t key = (std::uint64_t(level) << 32) | p.offset;
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    Reply<Expr> r = body(c, p);
    cache.emplace(key, r);
    return r;
  });
}

template <class T>
Parser<std::optional<T>> optionMaybe(Parser<T> p) {
  return orElse(fmap([](T&& x) { return std::optional<T>(std::move(x)); }, p),
                parser::pure(std::optional<T>()));
}

class Grammar {
 public:
  Grammar() {
    for (int i = 0; i < 13; ++i) at_[i] = levels_[i].parser();
    const auto A = [&](int i) { return at_[i]; };
    const auto tok = [](const char32_t* t) { return padString(t); };
    const auto sepTok = [](const char32_t* t) { return tryPadString(t); };

    // A0: the blanks and comments on both sides.
    define(0, nested(orTry(then(genSpace(), thenSkip(A(1), genSpace())), A(1))));

    // A1: c ? a : b, both branches again conditionals.
    const Parser<std::pair<Expr, Expr>> ternaryTail =
        then(tok(questionText),
             seq2(nested(A(1)), then(tok(colonText), nested(A(1))),
                  [](Expr&& a, Expr&& b) { return std::make_pair(std::move(a), std::move(b)); }));
    define(1, orTry(labelled(ternaryLabel, seq2(A(2), ternaryTail,
                                                [](Expr&& c, std::pair<Expr, Expr>&& ab) {
                                                  return call("?", {c, ab.first, ab.second});
                                                })),
                    A(2)));

    // A2: && and || share the level and nest to the right.
    const Parser<std::pair<std::u32string, Expr>> logicalOpTail = seq2(
        orTry(tok(andText), tok(orText)), nested(A(2)),
        [](std::u32string&& op, Expr&& b) { return std::make_pair(std::move(op), std::move(b)); });
    define(2, orTry(labelled(logicalLabel,
                             seq2(A(3), logicalOpTail,
                                  [](Expr&& a, std::pair<std::u32string, Expr>&& t) {
                                    return Expr(Apply{Var{nameOf(t.first)}, {a, t.second}});
                                  })),
                    A(3)));

    // A3: ! takes a whole comparison chain.
    define(3, orTry(labelled(notLabel, fmap([](Expr&& e) { return call("!", {e}); },
                                            then(tok(notText), A(4)))),
                    A(4)));

    // A4: zero or more comparison steps after the first operand.
    std::vector<Parser<std::u32string>> compareOps;
    for (const char32_t* t :
         {equalText, notEqualText, greaterEqualText, lessEqualText, greaterText, lessText}) {
      compareOps.push_back(tok(t));
    }
    const Parser<std::pair<Expr, Expr>> comparisonStep =
        seq2(tryMany(compareOps), A(5), [](std::u32string&& op, Expr&& e) {
          return std::make_pair(Expr(Var{nameOf(op)}), std::move(e));
        });
    define(4, orTry(seq2(A(5), many(comparisonStep),
                         [](Expr&& e0, std::vector<std::pair<Expr, Expr>>&& steps) {
                           if (steps.empty()) return e0;
                           if (steps.size() == 1)
                             return comparisonCall(steps[0].first, e0, steps[0].second);
                           std::vector<Expr> calls;
                           Expr left = e0;
                           for (const auto& [op, e] : steps) {
                             calls.push_back(comparisonCall(op, left, e));
                             left = e;
                           }
                           return collector(allText, std::move(calls));
                         }),
                    A(5)));

    // A5: "+" joins the "-" folds of its operands.
    const auto joined = [](const char* name) {
      return [name](std::vector<Expr>&& xs) { return collector(name, std::move(xs)); };
    };
    const Parser<Expr> subtractionOperand =
        fmap([](std::vector<Expr>&& xs) { return foldSubtraction(xs); },
             sepBy1(A(6), sepTok(minusText)));
    define(5, orTry(labelled(additionLabel,
                             fmap(joined("+"), sepBy1(subtractionOperand, sepTok(plusText)))),
                    A(6)));

    define(6, orTry(labelled(appendLabel, fmap(joined("++"), sepBy1(A(7), sepTok(appendText)))),
                    A(7)));

    define(7,
           orTry(labelled(moduloLabel, fmap([](std::vector<Expr>&& xs) { return foldModulo(xs); },
                                            sepBy1(A(8), sepTok(moduloText)))),
                 A(8)));

    const Parser<Expr> divisionOperand = fmap(
        [](std::vector<Expr>&& xs) { return foldDivision(xs); }, sepBy1(A(9), sepTok(divideText)));
    define(8, orTry(labelled(multiplicationLabel,
                             fmap(joined("*"), sepBy1(divisionOperand, sepTok(timesText)))),
                    A(9)));

    // A9: ^ nests to the right.
    define(9, orTry(labelled(exponentiationLabel, seq2(A(10), then(tok(caretText), nested(A(9))),
                                                       [](Expr&& a, Expr&& b) {
                                                         return call("^", {a, b});
                                                       })),
                    A(10)));

    // A10: a sign applies to a postfix expression; unary plus leaves no trace.
    const Parser<Expr> negation =
        labelled(negationLabel,
                 fmap([](Expr&& e) { return call(negateText, {e}); }, then(tok(minusText), A(11))));
    define(10, orTry(negation, orTry(then(tok(plusText), A(11)), A(11))));

    // A11: calls, indexing and splicing after a primary.
    const Parser<Modifier> functionApplication = labelled(
        applicationLabel,
        then(tok(openParenText), seq2(sepBy(expr0Ref(), padString(commaText)), tok(closeParenText),
                                      [](std::vector<Expr>&& args, std::u32string&&) {
                                        return Modifier([args](const Expr& f) {
                                          return Expr(Apply{f, args});
                                        });
                                      })));
    const Parser<Modifier> listIndexing =
        labelled(indexingLabel,
                 then(tok(openBracketText),
                      seq2(A(0), tok(closeBracketText), [](Expr&& i, std::u32string&&) {
                        return Modifier([i](const Expr& l) { return call(indexText, {l, i}); });
                      })));
    const Parser<Modifier> listSplicing = labelled(
        splicingLabel,
        then(tok(openBracketText),
             seq2(optionMaybe(expr0Ref()),
                  then(tok(colonText), thenSkip(optionMaybe(expr0Ref()), tok(closeBracketText))),
                  [](std::optional<Expr>&& s, std::optional<Expr>&& e) {
                    return Modifier([s, e](const Expr& l) -> Expr {
                      if (!s && !e) return l;
                      return call(spliceText, {l, s ? *s : Expr(LitE{oNum(0)}),
                                               e ? *e : Expr(LitE{oUndefined()})});
                    });
                  })));
    const Parser<Modifier> postfixModifier =
        orTry(functionApplication, orTry(listIndexing, listSplicing));
    define(11, orTry(seq2(A(12), then(genSpace(), many1(postfixModifier)),
                          [](Expr&& p, std::vector<Modifier>&& ms) {
                            Expr e = std::move(p);
                            for (const auto& m : ms) e = m(e);
                            return e;
                          }),
                     A(12)));

    // A12: the primaries.
    const Parser<Expr> literalExpr =
        labelled("literal", orTry(booleanLiteral(), orTry(numberLiteral(), stringLiteral())));
    const Parser<Expr> variable =
        fmap([](std::string&& n) { return Expr(Var{std::move(n)}); }, variableSymb());
    const Parser<std::u32string> openParen = stringP(openParenText);
    const Parser<std::u32string> openBracket = stringP(openBracketText);
    const Parser<Expr> bracketedExprBody = thenSkip(A(0), stringP(closeParenText));
    const Parser<std::vector<Expr>> elements = sepBy(expr0Ref(), stringP(commaText));
    const auto listOf = [](std::vector<Expr>&& xs) { return Expr(ListE{std::move(xs)}); };
    const Parser<Expr> bracketListBody =
        thenSkip(fmap(listOf, elements), stringP(closeBracketText));
    const Parser<Expr> parenListBody = thenSkip(fmap(listOf, elements), stringP(closeParenText));
    const Parser<Expr> listGenBody =
        thenSkip(fmap(joined(listGenText), sepBy(expr0Ref(), stringP(colonText))),
                 stringP(closeBracketText));
    const Parser<Expr> bracketed =
        labelled("bracketed expression", then(openParen, bracketedExprBody));
    const Parser<Expr> vectorList = labelled(
        "vector/list", orTry(then(openBracket, bracketListBody), then(openParen, parenListBody)));
    const Parser<Expr> generator =
        labelled("vector/list generator", then(openBracket, listGenBody));
    define(12, orTry(literalExpr, orTry(variable, orTry(bracketed, orTry(vectorList, generator)))));
  }

  const Parser<Expr>& at(int i) const { return at_[i]; }

 private:
  void define(int i, Parser<Expr> body) { levels_[i].define(memo(i, std::move(body))); }
  Parser<Expr> expr0Ref() const { return at_[0]; }

  Recursive<Expr> levels_[13];
  Parser<Expr> at_[13];
};

const Grammar& grammar() {
  static const Grammar g;
  return g;
}

}  // namespace

Expr foldSubtraction(const std::vector<Expr>& xs) { return foldLeft("-", xs); }
Expr foldDivision(const std::vector<Expr>& xs) { return foldLeft("/", xs); }
Expr foldModulo(const std::vector<Expr>& xs) { return foldLeft("%", xs); }

Parser<Expr> exprAt(ExprIdx level) { return grammar().at(static_cast<int>(level)); }
Parser<Expr> expr0() { return exprAt(ExprIdx::A0); }

}  // namespace sorvane::parser
