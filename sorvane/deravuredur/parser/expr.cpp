// The expression grammar: thirteen precedence levels, postfix modifiers and
// the primaries.
//
// Each level is `label ?: (operand tail) *<|> operand`. The operand is read
// once and shared by both alternatives, which gives the replies of the plain
// grammar without its repeated work. Where a tail that fails cannot change
// the reply (the operand consumed, so it stands alone), the tail's errors are
// not built. Right-nested chains (?:, && and ||, ^) are read in a loop and
// folded from the right, so that only brackets and the middle branch of ?:
// count as nesting.
#include "sorvane/deravuredur/parser/expr.hpp"

#include <deque>
#include <map>
#include <mutex>

#include "sorvane/deravuredur/parser/lexer.hpp"
#include "sorvane/deravuredur/parser/literals.hpp"
#include "sorvane/deravuredur/parser/tokens.hpp"

namespace sorvane::parser {

Expr comparisonCall(const Expr& op, const Expr& a, const Expr& b) { return Apply{op, {a, b}}; }

namespace {

using R = Reply<Expr>;
using Unit = Reply<std::monostate>;

// One node per operator name, shared by all its calls: a long chain of
// indexes would otherwise hold a name per link.
const Expr& opVar(const char* name) {
  static std::mutex mu;
  static std::map<std::string, Expr, std::less<>> vars;
  std::lock_guard<std::mutex> lock(mu);
  auto it = vars.find(std::string_view(name));
  if (it == vars.end()) it = vars.emplace(name, Expr(Var{name})).first;
  return it->second;
}

Expr call(const char* name, std::vector<Expr> args) { return Apply{opVar(name), std::move(args)}; }

Expr foldLeft(const char* name, const std::vector<Expr>& xs) {
  Expr acc = xs.at(0);
  for (std::size_t i = 1; i < xs.size(); ++i) acc = call(name, {acc, xs[i]});
  return acc;
}

template <class T>
R withValue(const Reply<T>& r, Expr value) {
  R out{r.ok, r.consumed, {}, r.pos, r.err};
  if (r.ok) out.value = std::move(value);
  return out;
}

// The reply without its value.
template <class T>
Unit bare(const Reply<T>& r) {
  return {r.ok, r.consumed, {}, r.pos, r.err};
}

// The level's reply when its operand failed.
R levelFailed(Ctx& c, R r, const std::string* label) {
  if (r.consumed || !label) return r;
  R first = r;
  direct::relabel(c, first, label);
  return direct::otherwise(c, first, std::move(r));
}

// The level's reply when the operand r succeeded and its tail then failed:
// the operand alone, with the failure's error when r consumed nothing.
template <class T>
R tailFailed(Ctx& c, R r, const Reply<T>& tail, const std::string* label) {
  if (r.consumed) return r;
  R first = failedAs<Expr>(continueAfter(c, r, bare(tail)));
  if (label) direct::relabel(c, first, label);
  return direct::otherwise(c, first, std::move(r));
}

// The level's reply when the operand r and its tail succeeded.
template <class T>
R levelOk(Ctx& c, const R& r, const Reply<T>& tail, Expr value, const std::string* label) {
  R first = withValue(continueAfter(c, r, bare(tail)), std::move(value));
  if (label) direct::relabel(c, first, label);
  return first;
}

// Whether a padded token that starts with `ch` can match at p.
bool mayMatch(Ctx& c, const Pos& p, char32_t ch) { return c.at(spaceAt(c, p).pos) == ch; }

// Whether p starts with nothing a padded token could skip or match as `ch`.
bool plainAt(Ctx& c, const Pos& p, char32_t ch) {
  const char32_t x = c.at(p);
  return x != ch && x != U'/' && (x == kEndOfInput || !isBlankChar(x));
}

// A postfix modifier, applied later to the expression before it.
struct Modifier {
  enum Kind { kApply, kIndex, kSplice } kind = kApply;
  std::vector<Expr> args;    // the call's arguments
  std::optional<Expr> a, b;  // the index, or the splice bounds
  Expr applyTo(const Expr& e) const {
    switch (kind) {
      case kApply:
        return Apply{e, args};
      case kIndex:
        return call(indexText, {e, *a});
      case kSplice:
        if (!a && !b) return e;
        return call(spliceText,
                    {e, a ? *a : Expr(LitE{oNum(0)}), b ? *b : Expr(LitE{oUndefined()})});
    }
    return e;
  }
};
using M = Reply<Modifier>;

template <class T>
M withModifier(Reply<T> r, Modifier m) {
  M out{r.ok, r.consumed, {}, r.pos, r.err};
  if (r.ok) out.value = std::move(m);
  return out;
}

class Grammar {
 public:
  Grammar() {
    for (int i = 0; i < 13; ++i) {
      at_[i] = Parser<Expr>([this, i](Ctx& c, const Pos& p) { return level(i, c, p); });
    }
  }
  const Parser<Expr>& at(int i) const { return at_[i]; }

 private:
  R level(int i, Ctx& c, const Pos& p) const {
    switch (i) {
      case 0:
        return a0(c, p);
      case 1:
        return a1(c, p);
      case 2:
        return a2(c, p);
      case 3:
        return a3(c, p);
      case 4:
        return a4(c, p);
      case 5:
        return a5(c, p);
      case 6:
        return a6(c, p);
      case 7:
        return a7(c, p);
      case 8:
        return a8(c, p);
      case 9:
        return a9(c, p);
      case 10:
        return a10(c, p);
      case 11:
        return a11(c, p);
      default:
        return a12(c, p);
    }
  }

  // A0: the blanks and comments on both sides. Its reply is kept per
  // position: brackets, lists and arguments read the same text more than
  // once, and so does A0 itself after blanks when no expression follows
  // them (down to the next bracket, where the kept replies are found).
  R a0(Ctx& c, const Pos& s) const {
    auto& table = c.memo<R>(memo0_);
    if (auto hit = table.find(s.offset)) return std::move(*hit);
    const std::uint64_t before = c.entered();
    c.enter(s);
    const Unit g = spaceAt(c, s);
    R r = a1(c, g.pos);
    R out;
    if (r.ok) {
      const Unit inner = continueAfter(c, r, spaceAt(c, r.pos));
      out = withValue(continueAfter(c, g, inner), std::move(r.value));
    } else {
      out = failedAs<Expr>(continueAfter(c, g, bare(r)));
      out = direct::otherwise(c, out, g.consumed ? a1(c, s) : std::move(r));
    }
    c.leave();
    table.put(c, s, before, out);
    return out;
  }

  // A1: c ? a : b. The middle branch nests; a chain in the last branch is
  // read in a loop.
  R a1(Ctx& c, const Pos& s) const {
    // A link of the chain, held packed as the chain may be long. Its ":"
    // consumed, so the tail after it stands for the whole link: only the
    // colon's error is needed of the tokens.
    struct Link {
      Packed<R> cond;
      Expr middle;
      Pos colonErrPos;
      const ErrNode* colonErr;
    };
    std::deque<Link> chain;
    Pos at = s;
    R result;
    for (;;) {
      R r = a2(c, at);
      if (!r.ok) {
        result = levelFailed(c, std::move(r), ternary_);
        break;
      }
      if (r.consumed && !mayMatch(c, r.pos, U'?')) {
        result = std::move(r);
        break;
      }
      const Unit q = padAt(c, r.pos, question_);
      if (!q.ok) {
        result = tailFailed(c, std::move(r), q, ternary_);
        break;
      }
      R m = nestedAt(c, q.pos, &Grammar::a1);
      if (!m.ok) {
        result = tailFailed(c, std::move(r), continueAfter(c, q, bare(m)), ternary_);
        break;
      }
      const Unit col = padAt(c, m.pos, colon_);
      if (!col.ok) {
        result =
            tailFailed(c, std::move(r), continueAfter(c, q, continueAfter(c, m, col)), ternary_);
        break;
      }
      at = col.pos;
      const Err colErr = col.err.packed(c);
      chain.push_back({Packed<R>::of(c, r), std::move(m.value), colErr.pos(), colErr.node()});
    }
    for (std::size_t i = chain.size(); i-- > 0;) {
      Link& l = chain[i];
      const Unit colon{true, true, {}, Pos{}, Err(l.colonErrPos, l.colonErr)};
      const Unit tail = continueAfter(c, colon, bare(result));
      R cond = l.cond.unpacked();
      if (!tail.ok) {
        result = tailFailed(c, std::move(cond), tail, ternary_);
      } else {
        Expr e = call("?", {cond.value, std::move(l.middle), result.value});
        result = levelOk(c, cond, tail, std::move(e), ternary_);
      }
    }
    return result;
  }

  // A2: && and || share the level and nest to the right.
  R a2(Ctx& c, const Pos& s) const {
    struct Link {
      R left;
      Unit op;
      const char* name;
    };
    std::deque<Link> chain;
    Pos at = s;
    R result;
    for (;;) {
      R r = a3(c, at);
      if (!r.ok) {
        result = levelFailed(c, std::move(r), logical_);
        break;
      }
      if (r.consumed && !mayMatch(c, r.pos, U'&') && !mayMatch(c, r.pos, U'|')) {
        result = std::move(r);
        break;
      }
      Unit op = padAt(c, r.pos, and_);
      const char* name = "&&";
      if (!op.ok) {
        op = direct::otherwise(c, op, padAt(c, r.pos, or_));
        name = "||";
      }
      if (!op.ok) {
        result = tailFailed(c, std::move(r), op, logical_);
        break;
      }
      at = op.pos;
      chain.push_back({std::move(r), op, name});
    }
    for (std::size_t i = chain.size(); i-- > 0;) {
      Link& l = chain[i];
      const Unit tail = continueAfter(c, l.op, bare(result));
      if (!tail.ok) {
        result = tailFailed(c, std::move(l.left), tail, logical_);
      } else {
        Expr e = Apply{opVar(l.name), {l.left.value, result.value}};
        result = levelOk(c, l.left, tail, std::move(e), logical_);
      }
    }
    return result;
  }

  // A level read one nesting deeper.
  R nestedAt(Ctx& c, const Pos& p, R (Grammar::*level)(Ctx&, const Pos&) const) const {
    c.enter(p);
    R r = (this->*level)(c, p);
    c.leave();
    return r;
  }

  // A3: ! takes a whole comparison chain.
  R a3(Ctx& c, const Pos& s) const {
    if (plainAt(c, s, U'!')) {
      R b = a4(c, s);
      if (b.consumed) return b;
      R first = failedAs<Expr>(padAt(c, s, not_));
      direct::relabel(c, first, notLabel_);
      return direct::otherwise(c, first, std::move(b));
    }
    const Unit t = padAt(c, s, not_);
    R first = failedAs<Expr>(t);
    if (t.ok) {
      R e = a4(c, t.pos);
      first =
          withValue(continueAfter(c, t, bare(e)), e.ok ? call("!", {std::move(e.value)}) : Expr());
    }
    direct::relabel(c, first, notLabel_);
    if (first.ok) return first;
    return direct::otherwise(c, first, a4(c, s));
  }

  // A4: zero or more comparison steps after the first operand.
  R a4(Ctx& c, const Pos& s) const {
    R r = a5(c, s);
    if (!r.ok) return r;
    using Step = std::pair<const char*, Expr>;
    const auto step = [this](Ctx& c, const Pos& p) {
      Unit op;
      const char* name = nullptr;
      for (std::size_t k = 0; k < 6; ++k) {
        Unit t = padAt(c, p, compare_[k]);
        if (t.ok) {
          op = t;
          name = kCompareNames[k];
          break;
        }
        t.consumed = false;
        op = k == 0 ? t : direct::otherwise(c, op, t);
      }
      Reply<Step> out = failedAs<Step>(op);
      if (!op.ok) return out;
      R e = a5(c, op.pos);
      const Unit tail = continueAfter(c, op, bare(e));
      out = {tail.ok, tail.consumed, {}, tail.pos, tail.err};
      if (tail.ok) out.value = {name, std::move(e.value)};
      return out;
    };
    const auto steps = continueAfter(c, r, direct::manyFrom(c, step, r.pos, std::vector<Step>{}));
    if (!steps.ok) return direct::otherwise(c, failedAs<Expr>(steps), std::move(r));
    const auto& xs = steps.value;
    if (xs.empty()) return withValue(steps, std::move(r.value));
    Expr e;
    if (xs.size() == 1) {
      e = comparisonCall(opVar(xs[0].first), r.value, xs[0].second);
    } else {
      std::vector<Expr> calls;
      Expr left = r.value;
      for (const auto& [op, x] : xs) {
        calls.push_back(comparisonCall(opVar(op), left, x));
        left = x;
      }
      e = collector(allText, std::move(calls));
    }
    return withValue(steps, std::move(e));
  }

  // One or more operands separated by the token `sep` (tried with
  // backtracking), the first one already read as r; folded by `fold`.
  template <class Item, class Fold>
  R sepChain(Ctx& c, R r, const Token& sep, const Item& item, const Fold& fold) const {
    if (!r.ok) return r;
    std::vector<Expr> rest;
    Pos at = r.pos;
    bool any = false;
    Unit end;
    for (;;) {
      Unit sp = padAt(c, at, sep);
      if (!sp.ok) {
        sp.consumed = false;
        end = okReply(any, std::monostate{}, at, sp.err);
        break;
      }
      R x = item(c, sp.pos);
      const Unit xr = continueAfter(c, sp, bare(x));
      if (!xr.ok) {
        end = failReply<std::monostate>(true, xr.err);
        break;
      }
      rest.push_back(std::move(x.value));
      at = xr.pos;
      any = true;
    }
    const Unit out = continueAfter(c, r, end);
    if (!out.ok) return failedAs<Expr>(out);
    if (rest.empty()) return withValue(out, std::move(r.value));
    rest.insert(rest.begin(), std::move(r.value));
    return withValue(out, fold(std::move(rest)));
  }

  // A5: "+" joins the "-" folds of its operands.
  R subtractionOperand(Ctx& c, R r) const {
    return sepChain(
        c, std::move(r), minus_, [this](Ctx& c, const Pos& p) { return a6(c, p); },
        [](std::vector<Expr>&& xs) { return foldSubtraction(xs); });
  }
  R a5(Ctx& c, const Pos& s) const {
    R r = a6(c, s);
    R first = sepChain(
        c, subtractionOperand(c, r), plus_,
        [this](Ctx& c, const Pos& p) { return subtractionOperand(c, a6(c, p)); },
        [](std::vector<Expr>&& xs) { return collector("+", std::move(xs)); });
    return levelFrom(c, std::move(first), r, addition_);
  }

  R a6(Ctx& c, const Pos& s) const {
    R r = a7(c, s);
    R first = sepChain(
        c, r, append_, [this](Ctx& c, const Pos& p) { return a7(c, p); },
        [](std::vector<Expr>&& xs) { return collector("++", std::move(xs)); });
    return levelFrom(c, std::move(first), r, appendLabel_);
  }

  R a7(Ctx& c, const Pos& s) const {
    R r = a8(c, s);
    R first = sepChain(
        c, r, modulo_, [this](Ctx& c, const Pos& p) { return a8(c, p); },
        [](std::vector<Expr>&& xs) { return foldModulo(xs); });
    return levelFrom(c, std::move(first), r, moduloLabel_);
  }

  R divisionOperand(Ctx& c, R r) const {
    return sepChain(
        c, std::move(r), divide_, [this](Ctx& c, const Pos& p) { return a9(c, p); },
        [](std::vector<Expr>&& xs) { return foldDivision(xs); });
  }
  R a8(Ctx& c, const Pos& s) const {
    R r = a9(c, s);
    R first = sepChain(
        c, divisionOperand(c, r), times_,
        [this](Ctx& c, const Pos& p) { return divisionOperand(c, a9(c, p)); },
        [](std::vector<Expr>&& xs) { return collector("*", std::move(xs)); });
    return levelFrom(c, std::move(first), r, multiplication_);
  }

  // The level's reply from its first alternative and its operand.
  static R levelFrom(Ctx& c, R first, R& operand, const std::string* label) {
    direct::relabel(c, first, label);
    if (first.ok) return first;
    return direct::otherwise(c, first, std::move(operand));
  }

  // A9: ^ nests to the right.
  R a9(Ctx& c, const Pos& s) const {
    struct Link {
      R base;
      Unit caret;
    };
    std::deque<Link> chain;
    Pos at = s;
    R result;
    for (;;) {
      R r = a10(c, at);
      if (!r.ok) {
        result = levelFailed(c, std::move(r), exponentiation_);
        break;
      }
      if (r.consumed && !mayMatch(c, r.pos, U'^')) {
        result = std::move(r);
        break;
      }
      const Unit t = padAt(c, r.pos, caret_);
      if (!t.ok) {
        result = tailFailed(c, std::move(r), t, exponentiation_);
        break;
      }
      at = t.pos;
      chain.push_back({std::move(r), t});
    }
    for (std::size_t i = chain.size(); i-- > 0;) {
      Link& l = chain[i];
      const Unit tail = continueAfter(c, l.caret, bare(result));
      if (!tail.ok) {
        result = tailFailed(c, std::move(l.base), tail, exponentiation_);
      } else {
        Expr e = call("^", {l.base.value, result.value});
        result = levelOk(c, l.base, tail, std::move(e), exponentiation_);
      }
    }
    return result;
  }

  // A10: a sign applies to a postfix expression; unary plus leaves no trace.
  R a10(Ctx& c, const Pos& s) const {
    if (plainAt(c, s, U'-') && plainAt(c, s, U'+')) {
      R b = a11(c, s);
      if (b.consumed) return b;
      return signs(c, s, std::move(b));
    }
    return signs(c, s, std::nullopt);
  }
  R signs(Ctx& c, const Pos& s, std::optional<R> plain) const {
    const Unit n = padAt(c, s, minus_);
    R first = failedAs<Expr>(n);
    if (n.ok) {
      R e = a11(c, n.pos);
      first = withValue(continueAfter(c, n, bare(e)),
                        e.ok ? call(negateText, {std::move(e.value)}) : Expr());
    }
    direct::relabel(c, first, negation_);
    if (first.ok) return first;
    const Unit pl = padAt(c, s, plus_);
    R x = failedAs<Expr>(pl);
    if (pl.ok) {
      R e = a11(c, pl.pos);
      x = withValue(continueAfter(c, pl, bare(e)), std::move(e.value));
    }
    if (!x.ok) x = direct::otherwise(c, x, plain ? std::move(*plain) : a11(c, s));
    return direct::otherwise(c, first, std::move(x));
  }

  // A11: calls, indexing and splicing after a primary.
  R a11(Ctx& c, const Pos& s) const {
    R r = a12(c, s);
    if (!r.ok) return r;
    const Unit g = spaceAt(c, r.pos);
    const char32_t next = c.at(g.pos);
    if (r.consumed && next != U'(' && next != U'[') return r;
    const auto modifier = [this](Ctx& c, const Pos& p) {
      M m = application(c, p);
      if (m.ok) return m;
      M n = indexing(c, p);
      if (!n.ok) n = direct::otherwise(c, n, splicing(c, p));
      return direct::otherwise(c, m, std::move(n));
    };
    M first = modifier(c, g.pos);
    if (!first.ok) return tailFailed(c, std::move(r), continueAfter(c, g, bare(first)), nullptr);
    // The rest as many(modifier) reads them, each applied as it is read:
    // a list of them would outweigh the expression of a long chain.
    Reply<Expr> rest = direct::manyFold(c, modifier, first.pos, first.value.applyTo(r.value),
                                        [](Expr& e, auto&& m) { e = m.applyTo(e); });
    const Unit ms = continueAfter(c, g, continueAfter(c, first, bare(rest)));
    if (!ms.ok) return tailFailed(c, std::move(r), ms, nullptr);
    return levelOk(c, r, ms, std::move(rest.value), nullptr);
  }

  // Zero or more A0 expressions separated by `sep`, as sepBy reads them.
  template <class Sep>
  Reply<std::vector<Expr>> expressions(Ctx& c, const Pos& s, const Sep& sep) const {
    using V = Reply<std::vector<Expr>>;
    R e = a0(c, s);
    if (!e.ok) {
      if (e.consumed) return failedAs<std::vector<Expr>>(e);
      return {true, false, {}, s, merge(c, e.err, Err(s))};
    }
    std::vector<Expr> xs;
    xs.push_back(std::move(e.value));
    Pos at = e.pos;
    bool any = false;
    V end;
    for (;;) {
      const auto sp = sep(c, at);
      if (!sp.ok) {
        end = sp.consumed ? failedAs<std::vector<Expr>>(sp) : V{true, any, {}, at, sp.err};
        break;
      }
      R x = a0(c, sp.pos);
      const Unit xr = continueAfter(c, sp, bare(x));
      if (!xr.ok) {
        end = failReply<std::vector<Expr>>(true, xr.err);
        break;
      }
      xs.push_back(std::move(x.value));
      at = xr.pos;
      any = true;
    }
    V out = continueAfter(c, bare(e), std::move(end));
    if (out.ok) out.value = std::move(xs);
    return out;
  }

  // An optional A0 expression: absent when none starts here.
  Reply<std::optional<Expr>> optionalExpr(Ctx& c, const Pos& s) const {
    R e = a0(c, s);
    if (e.ok) return {true, e.consumed, std::move(e.value), e.pos, e.err};
    if (e.consumed) return failedAs<std::optional<Expr>>(e);
    return {true, false, std::nullopt, s, merge(c, e.err, Err(s))};
  }

  // f(a, b): the arguments.
  M application(Ctx& c, const Pos& p) const {
    const Unit o = padAt(c, p, openParen_);
    M out = failedAs<Modifier>(o);
    if (o.ok) {
      auto args =
          expressions(c, o.pos, [this](Ctx& c, const Pos& q) { return padAt(c, q, comma_); });
      auto x = failedAs<std::monostate>(args);
      if (args.ok) x = continueAfter(c, args, padAt(c, args.pos, closeParen_));
      Modifier m;
      if (args.ok) m.args = std::move(args.value);
      out = withModifier(continueAfter(c, o, x), std::move(m));
    }
    direct::relabel(c, out, application_);
    return out;
  }

  // l[i].
  M indexing(Ctx& c, const Pos& p) const {
    const Unit o = padAt(c, p, openBracket_);
    M out = failedAs<Modifier>(o);
    if (o.ok) {
      R i = a0(c, o.pos);
      auto x = failedAs<std::monostate>(i);
      if (i.ok) x = continueAfter(c, i, padAt(c, i.pos, closeBracket_));
      Modifier m;
      m.kind = Modifier::kIndex;
      m.a = std::move(i.value);
      out = withModifier(continueAfter(c, o, x), std::move(m));
    }
    direct::relabel(c, out, indexing_);
    return out;
  }

  // l[s:e], either bound optional.
  M splicing(Ctx& c, const Pos& p) const {
    const Unit o = padAt(c, p, openBracket_);
    M out = failedAs<Modifier>(o);
    if (o.ok) {
      auto from = optionalExpr(c, o.pos);
      Unit x = failedAs<std::monostate>(from);
      std::optional<Expr> to;
      if (from.ok) {
        const Unit col = padAt(c, from.pos, colon_);
        Unit z = col;
        if (col.ok) {
          auto e = optionalExpr(c, col.pos);
          Unit w = failedAs<std::monostate>(e);
          if (e.ok) {
            w = continueAfter(c, e, padAt(c, e.pos, closeBracket_));
            to = std::move(e.value);
          }
          z = continueAfter(c, col, w);
        }
        x = continueAfter(c, from, z);
      }
      Modifier m;
      m.kind = Modifier::kSplice;
      if (from.ok) m.a = std::move(from.value);
      m.b = std::move(to);
      out = withModifier(continueAfter(c, o, x), std::move(m));
    }
    direct::relabel(c, out, splicing_);
    return out;
  }

  // A12: the primaries. A digit starts a number and another identifier
  // character a name (or true and false); the other alternatives then fail
  // without consuming, and the one that consumed stands alone.
  R a12(Ctx& c, const Pos& s) const {
    const char32_t ch = c.at(s);
    if (ch >= U'0' && ch <= U'9') return numberAt(c, s);
    if (ch != kEndOfInput && isIdentifierChar(ch)) {
      if (ch == U't' || ch == U'f') {
        const bool t = ch == U't';
        const auto word = stringAt(c, s, t ? U"true" : U"false", literal_);
        if (word.ok) return withValue(word, LitE{oBool(t)});
      }
      auto v = variableAt(c, s);
      return withValue(v, v.ok ? Expr(Var{std::move(v.value)}) : Expr());
    }
    // What the literal and variable alternatives expect here.
    R literal = ch == U'"' ? stringLiteral()(c, s) : literalFailure(c, s);
    if (literal.ok) return literal;
    const R variable = failReply<Expr>(
        false, Err(s, {{ErrItem::kUnexpected, ch, nullptr}, {ErrItem::kExpected, 0, variable_}}));
    R b = bracketed(c, s);
    if (!b.ok) {
      R v = vectorList(c, s);
      if (!v.ok) v = direct::otherwise(c, v, generator(c, s));
      b = direct::otherwise(c, b, std::move(v));
    }
    return direct::otherwise(c, literal, direct::otherwise(c, variable, std::move(b)));
  }
  // Booleans, numbers and strings all fail at once here.
  R literalFailure(Ctx& c, const Pos& s) const {
    return failReply<Expr>(false, Err(s, {{ErrItem::kUnexpected, c.at(s), nullptr},
                                          {ErrItem::kExpected, 0, literal_}}));
  }

  // "(" A0 ")".
  R bracketed(Ctx& c, const Pos& s) const {
    const auto o = stringAt(c, s, openParenText, openParenQuoted_);
    R out = failedAs<Expr>(o);
    if (o.ok) {
      R e = a0(c, o.pos);
      if (e.ok) {
        const auto close = stringAt(c, e.pos, closeParenText, closeParenQuoted_);
        e = withValue(continueAfter(c, bare(e), close), std::move(e.value));
      }
      out = continueAfter(c, o, std::move(e));
    }
    direct::relabel(c, out, bracketedLabel_);
    return out;
  }

  // An opening bracket, expressions separated by `sep`, the closing one.
  R bracketList(Ctx& c, const Pos& s, const char32_t* open, const std::string* openQ,
                const char32_t* sep, const std::string* sepQ, const char32_t* close,
                const std::string* closeQ, bool generatorForm) const {
    const auto o = stringAt(c, s, open, openQ);
    if (!o.ok) return failedAs<Expr>(o);
    auto xs = expressions(c, o.pos,
                          [sep, sepQ](Ctx& c, const Pos& q) { return stringAt(c, q, sep, sepQ); });
    R x = failedAs<Expr>(xs);
    if (xs.ok) {
      Expr e = generatorForm ? collector(listGenText, std::move(xs.value))
                             : Expr(ListE{std::move(xs.value)});
      x = withValue(continueAfter(c, bare(xs), stringAt(c, xs.pos, close, closeQ)), std::move(e));
    }
    return continueAfter(c, o, x);
  }
  R vectorList(Ctx& c, const Pos& s) const {
    R out = bracketList(c, s, openBracketText, openBracketQuoted_, commaText, commaQuoted_,
                        closeBracketText, closeBracketQuoted_, false);
    if (!out.ok) {
      out = direct::otherwise(c, out,
                              bracketList(c, s, openParenText, openParenQuoted_, commaText,
                                          commaQuoted_, closeParenText, closeParenQuoted_, false));
    }
    direct::relabel(c, out, vectorLabel_);
    return out;
  }
  R generator(Ctx& c, const Pos& s) const {
    R out = bracketList(c, s, openBracketText, openBracketQuoted_, colonText, colonQuoted_,
                        closeBracketText, closeBracketQuoted_, true);
    direct::relabel(c, out, generatorLabel_);
    return out;
  }

  static constexpr const char* kCompareNames[6] = {"==", "!=", ">=", "<=", ">", "<"};

  Parser<Expr> at_[13];
  const int memo0_ = Ctx::newMemoId();

  const Token question_ = token(questionText), colon_ = token(colonText);
  const Token and_ = token(andText), or_ = token(orText), not_ = token(notText);
  const Token compare_[6] = {token(equalText),     token(notEqualText), token(greaterEqualText),
                             token(lessEqualText), token(greaterText),  token(lessText)};
  const Token minus_ = token(minusText), plus_ = token(plusText), append_ = token(appendText);
  const Token modulo_ = token(moduloText), divide_ = token(divideText), times_ = token(timesText);
  const Token caret_ = token(caretText), comma_ = token(commaText);
  const Token openParen_ = token(openParenText), closeParen_ = token(closeParenText);
  const Token openBracket_ = token(openBracketText), closeBracket_ = token(closeBracketText);
  const std::string* openParenQuoted_ = openParen_.expected;
  const std::string* closeParenQuoted_ = closeParen_.expected;
  const std::string* openBracketQuoted_ = openBracket_.expected;
  const std::string* closeBracketQuoted_ = closeBracket_.expected;
  const std::string* commaQuoted_ = comma_.expected;
  const std::string* colonQuoted_ = colon_.expected;

  const std::string* ternary_ = intern(ternaryLabel);
  const std::string* logical_ = intern(logicalLabel);
  const std::string* notLabel_ = intern(::sorvane::parser::notLabel);
  const std::string* addition_ = intern(additionLabel);
  const std::string* appendLabel_ = intern(::sorvane::parser::appendLabel);
  const std::string* moduloLabel_ = intern(::sorvane::parser::moduloLabel);
  const std::string* multiplication_ = intern(multiplicationLabel);
  const std::string* exponentiation_ = intern(exponentiationLabel);
  const std::string* negation_ = intern(negationLabel);
  const std::string* application_ = intern(applicationLabel);
  const std::string* indexing_ = intern(indexingLabel);
  const std::string* splicing_ = intern(splicingLabel);
  const std::string* literal_ = intern("literal");
  const std::string* variable_ = intern(variableSymb_msg);
  const std::string* bracketedLabel_ = intern("bracketed expression");
  const std::string* vectorLabel_ = intern("vector/list");
  const std::string* generatorLabel_ = intern("vector/list generator");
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
