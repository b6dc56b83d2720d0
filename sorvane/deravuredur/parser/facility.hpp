// The parser facility: parsers over code points with the four outcomes
// (consumed or not, success or failure), ordered choice, backtracking,
// labels, errors merged by furthest position, repetition and positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "sorvane/deravuredur/definitions.hpp"
#include "sorvane/deravuredur/parse_error.hpp"

namespace sorvane {
namespace parser {

// A position: code point offset, then line and column, both from 1.
struct Pos {
  std::uint32_t offset = 0;
  int line = 1;
  int column = 1;
};

// Text that lives as long as the program: labels and token descriptions.
const std::string* intern(std::string_view s);

// One item of an error. A character item (text == nullptr) shows the
// character quoted, or "end of input" for kEndOfInput.
struct ErrItem {
  enum Kind : std::uint8_t { kUnexpected, kExpected, kMessage };
  Kind kind;
  char32_t ch;
  const std::string* text;
  bool operator==(const ErrItem& o) const { return kind == o.kind && ch == o.ch && text == o.text; }
};
inline constexpr char32_t kEndOfInput = 0xFFFFFFFF;

class Ctx;
struct ErrNode;
template <class R>
struct Packed;

// An error value: a position and its items (none: an empty error). Up to two
// items are held inline; longer lists are nodes in the run's arena, built by
// merging and relabelling without copying items. Repeated items are dropped
// only when the list is read, which leaves the first of each in place.
class Err {
 public:
  Err() = default;
  explicit Err(Pos p) : pos_(p) {}
  Err(Pos p, std::initializer_list<ErrItem> items);  // at most two items
  Err(Pos p, const ErrNode* node) : pos_(p), node_(node) {}
  const Pos& pos() const { return pos_; }
  // The items' node when they are not held inline.
  const ErrNode* node() const { return node_; }
  bool empty() const { return n_ == 0 && node_ == nullptr; }
  // The items in order, each once.
  std::vector<ErrItem> items() const;
  // The same error with every expected item replaced by `label`.
  Err relabelled(Ctx& c, const std::string* label) const;
  // The same error with its items in one node, for keeping.
  Err packed(Ctx& c) const { return Err(pos_, asNode(c)); }
  friend Err merge(Ctx& c, const Err& a, const Err& b);

 private:
  const ErrNode* asNode(Ctx& c) const;
  Pos pos_;
  std::uint8_t n_ = 0;
  ErrItem inline_[2] = {};
  const ErrNode* node_ = nullptr;
};
// The further error wins; at equal positions a's items, then b's.
Err merge(Ctx& c, const Err& a, const Err& b);

// A list of items in the arena. kSeq: a's items, its own, then b's;
// kRelabel: a's items but the expected ones, then its own (the label).
// Build one as ErrNode{}: the arena leaves its nodes uninitialised.
struct ErrNode {
  enum Op : std::uint8_t { kSeq, kRelabel };
  Op op;
  std::uint8_t n;
  ErrItem items[2];
  const ErrNode* a;
  const ErrNode* b;
};

ParseError toParseError(const Err& e);

// Thrown when nesting passes the limit; the run turns it into a parse error.
struct NestingTooDeep {
  Pos pos;
};
inline constexpr int kMaxNesting = 1000;

// The state of one run: the text, the nesting depth, the error arena and the
// caches. Parsers are pure functions of the position, so results may be
// cached by it.
class Ctx {
 public:
  explicit Ctx(std::u32string_view text) : text_(text) {}
  std::u32string_view text() const { return text_; }
  bool atEnd(const Pos& p) const { return p.offset >= text_.size(); }
  char32_t at(const Pos& p) const { return atEnd(p) ? kEndOfInput : text_[p.offset]; }
  static Pos advance(Pos p, char32_t c) {
    ++p.offset;
    if (c == U'\n') {
      ++p.line;
      p.column = 1;
    } else {
      ++p.column;  // a tab too
    }
    return p;
  }

  // Entering a nested construct; throws NestingTooDeep past the limit.
  void enter(const Pos& p) {
    ++entered_;
    if (++depth_ > kMaxNesting) throw NestingTooDeep{p};
  }
  void leave() { --depth_; }

  // A node of the run's error arena. Nodes are kept once per content: the
  // same errors are built again and again along a script (after every list
  // element, every statement), and each copy would live until the run ends.
  const ErrNode* newErrNode(const ErrNode& n);

  // The nodes in the error arena.
  std::size_t errNodeCount() const { return nodeCount_; }

  // Nested constructs entered so far: a measure of the work done.
  std::uint64_t entered() const { return entered_; }

  // A table of replies by offset, one per id from newMemoId(). Only replies
  // that would cost more than a little to compute again are kept: keeping
  // every one holds a reply per list element or statement to the end.
  template <class R>
  class MemoTable {
   public:
    std::optional<R> find(std::uint32_t offset) const {
      if (slots_.empty()) return std::nullopt;
      const std::size_t mask = slots_.size() - 1;
      for (std::size_t i = slotHash(offset) & mask; slots_[i].key; i = (i + 1) & mask) {
        if (slots_[i].key != offset + 1) continue;
        return kept_[slots_[i].index].unpacked();
      }
      return std::nullopt;
    }
    // r is the reply from `start`, computed after `enteredBefore` entries.
    void put(Ctx& c, const Pos& start, std::uint64_t enteredBefore, const R& r) {
      if (!c.worthKeeping(start, enteredBefore, r)) return;
      if (2 * (kept_.size() + 1) > slots_.size()) grow();
      const std::size_t mask = slots_.size() - 1;
      std::size_t i = slotHash(start.offset) & mask;
      while (slots_[i].key && slots_[i].key != start.offset + 1) i = (i + 1) & mask;
      slots_[i] = {start.offset + 1, static_cast<std::uint32_t>(kept_.size())};
      kept_.push_back(Packed<R>::of(c, r));
    }

   private:
    // Offset + 1 (0: free) and the index of its reply: few replies are kept,
    // so they are found by hashing rather than in a slot per position.
    struct Slot {
      std::uint32_t key = 0;
      std::uint32_t index = 0;
    };
    static std::size_t slotHash(std::uint32_t offset) {
      return static_cast<std::size_t>((std::uint64_t(offset) * 0x9E3779B97F4A7C15ull) >> 32);
    }
    void grow() {
      std::vector<Slot> old = std::move(slots_);
      slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
      const std::size_t mask = slots_.size() - 1;
      for (const Slot& s : old) {
        if (!s.key) continue;
        std::size_t i = slotHash(s.key - 1) & mask;
        while (slots_[i].key) i = (i + 1) & mask;
        slots_[i] = s;
      }
    }
    std::vector<Slot> slots_;
    std::deque<Packed<R>> kept_;
  };
  static int newMemoId();
  // Whether reply r from `start` is worth keeping: it entered more than a
  // few nested constructs or read more than a few characters. Near the
  // nesting limit every reply is kept, so that reading the text again at
  // another depth cannot end where the first reading did not.
  template <class R>
  bool worthKeeping(const Pos& start, std::uint64_t enteredBefore, const R& r) const {
    std::uint32_t reach = r.err.pos().offset;
    if (r.ok && r.pos.offset > reach) reach = r.pos.offset;
    return entered_ - enteredBefore > kCheapEntries || reach > start.offset + kCheapSpan ||
           depth_ + kNestingSlack >= kMaxNesting;
  }
  template <class R>
  MemoTable<R>& memo(int id) {
    if (memos_.size() <= static_cast<std::size_t>(id)) memos_.resize(id + 1);
    auto& slot = memos_[id];
    if (!slot) slot = std::make_unique<Holder<R>>();
    return static_cast<Holder<R>*>(slot.get())->table;
  }

 private:
  struct HolderBase {
    virtual ~HolderBase() = default;
  };
  template <class R>
  struct Holder : HolderBase {
    MemoTable<R> table;
  };

  static constexpr std::uint64_t kCheapEntries = 4;
  static constexpr std::uint32_t kCheapSpan = 16;
  static constexpr int kNestingSlack = 64;

  std::u32string_view text_;
  int depth_ = 0;
  std::uint64_t entered_ = 0;
  std::vector<std::unique_ptr<HolderBase>> memos_;
  static constexpr std::size_t kArenaBlock = 512;
  std::vector<std::unique_ptr<ErrNode[]>> arena_;
  std::size_t arenaUsed_ = 0;
  // The arena's nodes by content: open addressing, at most half full.
  std::vector<const ErrNode*> nodeSet_;
  std::size_t nodeCount_ = 0;
};

// The outcome of a parser run.
template <class T>
struct Reply {
  using value_type = T;
  bool ok = false;
  bool consumed = false;
  T value{};
  Pos pos;  // where the parse goes on (after a success)
  Err err;
};

// A reply held for later, its error's items in one node: half the room.
template <class R>
struct Packed {
  typename R::value_type value;
  Pos pos;
  Pos errPos;
  const ErrNode* node;
  bool ok;
  bool consumed;
  static Packed of(Ctx& c, const R& r) {
    const Err e = r.err.packed(c);
    return {r.value, r.pos, e.pos(), e.node(), r.ok, r.consumed};
  }
  R unpacked() const { return R{ok, consumed, value, pos, Err(errPos, node)}; }
};

template <class T>
Reply<T> okReply(bool consumed, T value, Pos pos, Err err) {
  return {true, consumed, std::move(value), pos, std::move(err)};
}
template <class T>
Reply<T> failReply(bool consumed, Err err) {
  Reply<T> r;
  r.consumed = consumed;
  r.err = std::move(err);
  return r;
}

// The second step of a sequence, after a first step that succeeded: it has
// consumed when either step did; a second step that consumed nothing merges
// its error with the one the first step carried.
template <class A, class B>
Reply<B> continueAfter(Ctx& c, const Reply<A>& r1, Reply<B> r2) {
  if (r2.consumed) return r2;
  r2.consumed = r1.consumed;
  r2.err = merge(c, r1.err, r2.err);
  return r2;
}

// A failed reply taken over to another value type.
template <class T, class A>
Reply<T> failedAs(const Reply<A>& r) {
  return failReply<T>(r.consumed, r.err);
}

// The facility's rules over plain callables (Ctx&, const Pos&) -> Reply<T>,
// composed at compile time. The Parser combinators below are these rules
// behind a shared handle; hot grammars use them directly.
namespace direct {

template <class P>
using ValueOf = typename std::invoke_result_t<const P&, Ctx&, const Pos&>::value_type;

template <class T>
auto pure(T x) {
  return [x](Ctx&, const Pos& p) { return okReply(false, x, p, Err(p)); };
}

// The facility's label: expected items replaced when nothing was consumed.
template <class T>
void relabel(Ctx& c, Reply<T>& r, const std::string* l) {
  if (!r.consumed && (!r.ok || !r.err.empty())) r.err = r.err.relabelled(c, l);
}
template <class P>
auto label(P p, const std::string* l) {
  return [p, l](Ctx& c, const Pos& s) {
    auto r = p(c, s);
    relabel(c, r, l);
    return r;
  };
}

// try: a failure after consuming becomes one without consuming.
template <class P>
auto tryP(P p) {
  return [p](Ctx& c, const Pos& s) {
    auto r = p(c, s);
    if (!r.ok) r.consumed = false;
    return r;
  };
}

// The choice step after a first alternative r1 that failed: the second
// alternative's reply r2 stands alone when it consumed, else the errors merge.
template <class T>
Reply<T> otherwise(Ctx& c, const Reply<T>& r1, Reply<T> r2) {
  if (r2.consumed) return r2;
  r2.err = merge(c, r1.err, r2.err);
  return r2;
}

// Ordered choice: q runs only when p failed without consuming.
template <class P, class Q>
auto orElse(P p, Q q) {
  return [p, q](Ctx& c, const Pos& s) {
    auto r1 = p(c, s);
    if (r1.ok || r1.consumed) return r1;
    return otherwise(c, r1, q(c, s));
  };
}

// `*<|>`: a, and when a fails, consumed or not, b from the same start.
template <class P, class Q>
auto orTry(P a, Q b) {
  return [a, b](Ctx& c, const Pos& s) {
    auto r1 = a(c, s);
    if (r1.ok) return r1;
    return otherwise(c, r1, b(c, s));
  };
}

// Sequence with a combining function of both values.
template <class P, class Q, class F>
auto seq2(P p, Q q, F f) {
  using C = std::decay_t<std::invoke_result_t<F&, ValueOf<P>&&, ValueOf<Q>&&>>;
  return [p, q, f](Ctx& c, const Pos& s) {
    auto r1 = p(c, s);
    if (!r1.ok) return failedAs<C>(r1);
    auto r2 = continueAfter(c, r1, q(c, r1.pos));
    Reply<C> out;
    out.ok = r2.ok;
    out.consumed = r2.consumed;
    out.pos = r2.pos;
    out.err = r2.err;
    if (r2.ok) out.value = f(std::move(r1.value), std::move(r2.value));
    return out;
  };
}

// p, then q; q's value.
template <class P, class Q>
auto then(P p, Q q) {
  return [p, q](Ctx& c, const Pos& s) {
    auto r1 = p(c, s);
    using B = ValueOf<Q>;
    if (!r1.ok) return failedAs<B>(r1);
    return continueAfter(c, r1, q(c, r1.pos));
  };
}
// p, then q; p's value.
template <class P, class Q>
auto thenSkip(P p, Q q) {
  return [p, q](Ctx& c, const Pos& s) {
    auto r1 = p(c, s);
    if (!r1.ok) return r1;
    auto r2 = continueAfter(c, r1, q(c, r1.pos));
    if (!r2.ok) return failedAs<ValueOf<P>>(r2);
    r1.consumed = r2.consumed;
    r1.pos = r2.pos;
    r1.err = r2.err;
    return r1;
  };
}

template <class F, class P>
auto fmap(F f, P p) {
  using B = std::decay_t<std::invoke_result_t<F&, ValueOf<P>&&>>;
  return [f, p](Ctx& c, const Pos& s) {
    auto r = p(c, s);
    Reply<B> out;
    out.ok = r.ok;
    out.consumed = r.consumed;
    out.pos = r.pos;
    out.err = r.err;
    if (r.ok) out.value = f(std::move(r.value));
    return out;
  };
}

// Zero or more p from `at`, each value folded into `acc` by step(acc, value), until p fails
// without consuming; the success carries that last failure's error. p must consume whenever
// it succeeds.
template <class P, class A, class Step>
Reply<A> manyFold(Ctx& c, const P& p, Pos at, A acc, const Step& step) {
  bool any = false;
  for (;;) {
    auto r = p(c, at);
    if (r.ok) {
      if (!r.consumed) throw std::logic_error("many: the item parser accepted empty input");
      step(acc, std::move(r.value));
      at = r.pos;
      any = true;
      continue;
    }
    if (r.consumed) return failReply<A>(true, r.err);
    return okReply(any, std::move(acc), at, r.err);
  }
}

// Zero or more p after the values already in `acc`, as manyFold collects them.
template <class P, class T>
Reply<std::vector<T>> manyFrom(Ctx& c, const P& p, Pos at, std::vector<T> acc) {
  return manyFold(c, p, at, std::move(acc),
                  [](std::vector<T>& a, T&& v) { a.push_back(std::move(v)); });
}
template <class P>
auto many(P p) {
  return [p](Ctx& c, const Pos& s) { return manyFrom(c, p, s, std::vector<ValueOf<P>>{}); };
}

// `first`, then zero or more `rest`; yields all the values in order.
template <class P, class Q>
auto many1Sep(P first, Q rest) {
  return [first, rest](Ctx& c, const Pos& s) {
    using T = ValueOf<P>;
    auto r1 = first(c, s);
    if (!r1.ok) return failedAs<std::vector<T>>(r1);
    std::vector<T> acc;
    acc.push_back(std::move(r1.value));
    return continueAfter(c, r1, manyFrom(c, rest, r1.pos, std::move(acc)));
  };
}
template <class P>
auto many1(P p) {
  return direct::many1Sep(p, p);
}
template <class P, class S>
auto sepBy1(P p, S sep) {
  return direct::many1Sep(p, direct::then(sep, p));
}
template <class P, class S>
auto sepBy(P p, S sep) {
  return direct::orElse(direct::sepBy1(p, sep), direct::pure(std::vector<ValueOf<P>>{}));
}

// p repeated until `end` succeeds; `end` runs first at every step, plainly.
template <class P, class E>
auto manyTill(P p, E end) {
  return [p, end](Ctx& c, const Pos& s) {
    using T = ValueOf<P>;
    std::vector<T> acc;
    Pos at = s;
    std::optional<Err> prevErr;  // what the last item carried
    for (;;) {
      auto re = end(c, at);
      if (re.ok) {
        if (re.consumed) return okReply(true, std::move(acc), re.pos, re.err);
        Err e = prevErr ? merge(c, *prevErr, re.err) : re.err;
        return okReply(prevErr.has_value(), std::move(acc), re.pos, e);
      }
      if (re.consumed) return failReply<std::vector<T>>(true, re.err);
      auto rp = p(c, at);
      if (!rp.ok) {
        if (rp.consumed) return failReply<std::vector<T>>(true, rp.err);
        Err e = merge(c, re.err, rp.err);
        if (prevErr) return failReply<std::vector<T>>(true, merge(c, *prevErr, e));
        return failReply<std::vector<T>>(false, e);
      }
      if (!rp.consumed) throw std::logic_error("manyTill: the item parser accepted empty input");
      acc.push_back(std::move(rp.value));
      at = rp.pos;
      prevErr = rp.err;
    }
  };
}

// A reply computed once per position of the run, in table `memoId`.
template <class P>
auto memo(P p) {
  const int memoId = Ctx::newMemoId();
  return [p, memoId](Ctx& c, const Pos& s) {
    auto& table = c.memo<Reply<ValueOf<P>>>(memoId);
    if (auto hit = table.find(s.offset)) return std::move(*hit);
    const std::uint64_t before = c.entered();
    auto r = p(c, s);
    table.put(c, s, before, r);
    return r;
  };
}

// Counts one level of nesting around p.
template <class P>
auto nested(P p) {
  return [p](Ctx& c, const Pos& s) {
    c.enter(s);
    auto r = p(c, s);
    c.leave();
    return r;
  };
}

}  // namespace direct

// A parser: an immutable, shareable function from a position to a reply.
template <class T>
class Parser {
 public:
  using Value = T;
  using Fn = std::function<Reply<T>(Ctx&, const Pos&)>;
  Parser() = default;
  template <class F,
            class = std::enable_if_t<std::is_invocable_r_v<Reply<T>, F&, Ctx&, const Pos&> &&
                                     !std::is_same_v<std::decay_t<F>, Parser>>>
  explicit Parser(F f) : fn_(std::make_shared<const Fn>(std::move(f))) {}
  Reply<T> operator()(Ctx& c, const Pos& p) const { return (*fn_)(c, p); }

 private:
  std::shared_ptr<const Fn> fn_;
};

// A parser defined later, for recursive grammars.
template <class T>
class Recursive {
 public:
  Recursive() : target_(std::make_shared<Parser<T>>()) {}
  Parser<T> parser() const {
    return Parser<T>([t = target_](Ctx& c, const Pos& p) { return (*t)(c, p); });
  }
  void define(Parser<T> p) { *target_ = std::move(p); }

 private:
  std::shared_ptr<Parser<T>> target_;
};

// ---- Primitives ---------------------------------------------------------------

template <class T>
Parser<T> pure(T x) {
  return Parser<T>(direct::pure(std::move(x)));
}

// One character satisfying `pred`; the error shows the character found.
template <class Pred>
Parser<char32_t> satisfy(Pred pred) {
  return Parser<char32_t>([pred](Ctx& c, const Pos& p) {
    const char32_t ch = c.at(p);
    if (ch != kEndOfInput && pred(ch)) {
      const Pos next = Ctx::advance(p, ch);
      return okReply(true, ch, next, Err(next));
    }
    return failReply<char32_t>(false, Err(p, {{ErrItem::kUnexpected, ch, nullptr}}));
  });
}
// One or more characters satisfying `pred`, as many(satisfy) would read
// them, labelled when `labelText` is given; yields them as a string.
Parser<std::u32string> many1Chars(bool (*pred)(char32_t), const char* labelText);
// Zero or more such characters.
Parser<std::u32string> manyChars(bool (*pred)(char32_t), const char* labelText);
// The same as a reply, without a parser value around it.
Reply<std::u32string> charsWhile(Ctx& c, const Pos& s, bool (*pred)(char32_t),
                                 const std::string* labelText, bool atLeastOne);
Parser<char32_t> anyChar();
// The given character; its expected item is the character in quotes.
Parser<char32_t> charP(char32_t ch);
Reply<char32_t> charAt(Ctx& c, const Pos& p, char32_t ch);
Parser<char32_t> oneOf(std::u32string set);
Parser<char32_t> noneOf(std::u32string set);
// The whole string; a mismatch after a matched prefix fails after consuming,
// with the error at the start of the match.
Parser<std::u32string> stringP(std::u32string s);
// The same without a value: `expected` is the string's quoted text.
Reply<std::monostate> stringAt(Ctx& c, const Pos& start, std::u32string_view s,
                               const std::string* expected);
// Succeeds at the end of the input; otherwise expects "end of input".
Parser<std::monostate> eof();
Parser<Pos> position();

template <class T>
Parser<T> label(Parser<T> p, const std::string& text) {
  return Parser<T>(direct::label(std::move(p), intern(text)));
}

template <class T>
Parser<T> tryP(Parser<T> p) {
  return Parser<T>(direct::tryP(std::move(p)));
}

template <class T>
Parser<T> orElse(Parser<T> p, Parser<T> q) {
  return Parser<T>(direct::orElse(std::move(p), std::move(q)));
}

template <class A, class B, class F>
auto seq2(Parser<A> p, Parser<B> q, F f)
    -> Parser<std::decay_t<std::invoke_result_t<F&, A&&, B&&>>> {
  using C = std::decay_t<std::invoke_result_t<F&, A&&, B&&>>;
  return Parser<C>(direct::seq2(std::move(p), std::move(q), std::move(f)));
}

template <class A, class B>
Parser<B> then(Parser<A> p, Parser<B> q) {
  return Parser<B>(direct::then(std::move(p), std::move(q)));
}
template <class A, class B>
Parser<A> thenSkip(Parser<A> p, Parser<B> q) {
  return Parser<A>(direct::thenSkip(std::move(p), std::move(q)));
}

// Sequence with a second step chosen from the first step's value.
template <class A, class F>
auto bind(Parser<A> p, F f) -> std::invoke_result_t<F&, A&&> {
  using PB = std::invoke_result_t<F&, A&&>;
  using B = typename PB::Value;
  return PB([p, f](Ctx& c, const Pos& s) {
    Reply<A> r1 = p(c, s);
    if (!r1.ok) return failedAs<B>(r1);
    const Pos next = r1.pos;
    PB q = f(std::move(r1.value));
    return continueAfter(c, r1, q(c, next));
  });
}

template <class A, class F>
auto fmap(F f, Parser<A> p) -> Parser<std::decay_t<std::invoke_result_t<F&, A&&>>> {
  using B = std::decay_t<std::invoke_result_t<F&, A&&>>;
  return Parser<B>(direct::fmap(std::move(f), std::move(p)));
}

template <class T>
Parser<std::vector<T>> many(Parser<T> p) {
  return Parser<std::vector<T>>(direct::many(std::move(p)));
}
template <class T>
Parser<std::vector<T>> many1(Parser<T> p) {
  return Parser<std::vector<T>>(direct::many1(std::move(p)));
}
template <class T>
Parser<std::vector<T>> many1Sep(Parser<T> first, Parser<T> rest) {
  return Parser<std::vector<T>>(direct::many1Sep(std::move(first), std::move(rest)));
}
template <class T, class S>
Parser<std::vector<T>> sepBy1(Parser<T> p, Parser<S> sep) {
  return Parser<std::vector<T>>(direct::sepBy1(std::move(p), std::move(sep)));
}
template <class T, class S>
Parser<std::vector<T>> sepBy(Parser<T> p, Parser<S> sep) {
  return Parser<std::vector<T>>(direct::sepBy(std::move(p), std::move(sep)));
}
template <class T, class E>
Parser<std::vector<T>> manyTill(Parser<T> p, Parser<E> end) {
  return Parser<std::vector<T>>(direct::manyTill(std::move(p), std::move(end)));
}

// Runs p over the whole of `text` (UTF-8): invalid UTF-8, nesting past the
// limit, or p's failure give the parse error.
template <class T>
std::variant<ParseError, T> runParser(const Parser<T>& p, std::string_view text);

// Runs `work` on a thread with a stack large enough for the nesting limit.
void runWithLargeStack(const std::function<void()>& work);
// Whether the caller's stack is enough for `text`: every level of nesting
// opens with one of "([{?%*", and a few levels fit in 2 MB of stack.
bool fitsCallerStack(std::u32string_view text);
// Decodes `text`; when invalid, the parse error at the first invalid byte.
std::variant<ParseError, std::u32string> decodeScript(std::string_view text);

template <class T>
std::variant<ParseError, T> runParser(const Parser<T>& p, std::string_view text) {
  auto decoded = decodeScript(text);
  if (auto* e = std::get_if<ParseError>(&decoded)) return std::move(*e);
  const std::u32string& code = std::get<std::u32string>(decoded);
  std::optional<std::variant<ParseError, T>> result;
  std::exception_ptr failure;
  const auto work = [&] {
    try {
      Ctx ctx(code);
      Reply<T> r = p(ctx, Pos{});
      if (r.ok) {
        result.emplace(std::move(r.value));
      } else {
        result.emplace(toParseError(r.err));
      }
    } catch (const NestingTooDeep& deep) {
      ParseError e;
      e.line = deep.pos.line;
      e.column = deep.pos.column;
      e.messages.push_back("nesting deeper than " + std::to_string(kMaxNesting) + " levels");
      result.emplace(std::move(e));
    } catch (...) {
      failure = std::current_exception();
    }
  };
  if (fitsCallerStack(code)) {
    work();
  } else {
    runWithLargeStack(work);
  }
  if (failure) std::rethrow_exception(failure);
  return std::move(*result);
}

}  // namespace parser
}  // namespace sorvane
