// The parser facility: parsers over code points with the four outcomes
// (consumed or not, success or failure), ordered choice, backtracking,
// labels, errors merged by furthest position, repetition and positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "sorvane/deravuredur/definitions.hpp"

namespace sorvane {

// A failed parse: where, what was found, what would have been accepted.
struct ParseError {
  std::string sourceName;
  int line = 1;
  int column = 1;
  std::vector<std::string> unexpected;  // "\"x\"" for a character, or "end of input"
  std::vector<std::string> expected;    // labels, and characters or strings in quotes
  std::vector<std::string> messages;
  // One line: "(line 1, column 3): unexpected "2"; expecting "(" or " suite"".
  std::string text() const;
};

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

// An error value: a position and its items (none: an empty error). Most
// errors hold a few items, which are kept inline without allocation.
class Err {
 public:
  Err() = default;
  explicit Err(Pos p) : pos_(p) {}
  Err(Pos p, std::initializer_list<ErrItem> items);
  Err(Pos p, std::vector<ErrItem> items);
  const Pos& pos() const { return pos_; }
  bool empty() const { return size() == 0; }
  std::size_t size() const { return heap_ ? heap_->size() : n_; }
  const ErrItem* begin() const { return heap_ ? heap_->data() : inline_; }
  const ErrItem* end() const { return begin() + size(); }
  // The same error with every expected item replaced by `label`.
  Err relabelled(const std::string* label) const;
  friend Err merge(const Err& a, const Err& b);

 private:
  void assign(const ErrItem* first, std::size_t n);
  Pos pos_;
  static constexpr std::size_t kInline = 4;
  std::uint8_t n_ = 0;
  ErrItem inline_[kInline] = {};
  std::shared_ptr<const std::vector<ErrItem>> heap_;
};
// The further error wins; at equal positions a's items, then b's new ones.
Err merge(const Err& a, const Err& b);

ParseError toParseError(const Err& e);

// Thrown when nesting passes the limit; the run turns it into a parse error.
struct NestingTooDeep {
  Pos pos;
};
inline constexpr int kMaxNesting = 1000;

// The state of one run: the text, the nesting depth and the caches. Parsers
// are pure functions of the position, so results may be cached by it.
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
    if (++depth_ > kMaxNesting) throw NestingTooDeep{p};
  }
  void leave() { --depth_; }

  // Caches of replies by a key such as the offset; Tag tells them apart.
  template <class Tag, class R>
  std::unordered_map<std::uint64_t, R>& cache() {
    static const int id = nextCacheId();
    if (caches_.size() <= static_cast<std::size_t>(id)) caches_.resize(id + 1);
    auto& slot = caches_[id];
    if (!slot) slot = std::make_shared<Holder<R>>();
    return static_cast<Holder<R>*>(slot.get())->map;
  }

 private:
  struct HolderBase {
    virtual ~HolderBase() = default;
  };
  template <class R>
  struct Holder : HolderBase {
    std::unordered_map<std::uint64_t, R> map;
  };
  static int nextCacheId();

  std::u32string_view text_;
  int depth_ = 0;
  std::vector<std::shared_ptr<HolderBase>> caches_;
};

// The outcome of a parser run.
template <class T>
struct Reply {
  bool ok = false;
  bool consumed = false;
  T value{};
  Pos pos;  // where the parse goes on (after a success)
  Err err;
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
  return Parser<T>([x](Ctx&, const Pos& p) { return okReply(false, x, p, Err(p)); });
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
Parser<char32_t> anyChar();
// The given character; its expected item is the character in quotes.
Parser<char32_t> charP(char32_t ch);
Parser<char32_t> oneOf(std::u32string set);
Parser<char32_t> noneOf(std::u32string set);
// The whole string; a mismatch after a matched prefix fails after consuming,
// with the error at the start of the match.
Parser<std::u32string> stringP(std::u32string s);
// Succeeds at the end of the input; otherwise expects "end of input".
Parser<std::monostate> eof();
Parser<Pos> position();

// The facility's label: expected items replaced when nothing was consumed.
template <class T>
Parser<T> label(Parser<T> p, const std::string& text) {
  const std::string* l = intern(text);
  return Parser<T>([p, l](Ctx& c, const Pos& s) {
    Reply<T> r = p(c, s);
    if (!r.consumed && (!r.ok || !r.err.empty())) r.err = r.err.relabelled(l);
    return r;
  });
}

// try: a failure after consuming becomes one without consuming.
template <class T>
Parser<T> tryP(Parser<T> p) {
  return Parser<T>([p](Ctx& c, const Pos& s) {
    Reply<T> r = p(c, s);
    if (!r.ok) r.consumed = false;
    return r;
  });
}

// Ordered choice: q runs only when p failed without consuming.
template <class T>
Parser<T> orElse(Parser<T> p, Parser<T> q) {
  return Parser<T>([p, q](Ctx& c, const Pos& s) {
    Reply<T> r1 = p(c, s);
    if (r1.ok || r1.consumed) return r1;
    Reply<T> r2 = q(c, s);
    if (r2.consumed) return r2;
    r2.err = merge(r1.err, r2.err);
    return r2;
  });
}

// The second step of a sequence, after a first step that succeeded: it has
// consumed when either step did; a second step that consumed nothing merges
// its error with the one the first step carried.
template <class A, class B>
Reply<B> continueAfter(const Reply<A>& r1, Reply<B> r2) {
  if (r2.consumed) return r2;
  r2.consumed = r1.consumed;
  r2.err = merge(r1.err, r2.err);
  return r2;
}

// Sequence with a combining function of both values.
template <class A, class B, class F>
auto seq2(Parser<A> p, Parser<B> q, F f)
    -> Parser<std::decay_t<std::invoke_result_t<F&, A&&, B&&>>> {
  using C = std::decay_t<std::invoke_result_t<F&, A&&, B&&>>;
  return Parser<C>([p, q, f](Ctx& c, const Pos& s) {
    Reply<A> r1 = p(c, s);
    if (!r1.ok) return failReply<C>(r1.consumed, std::move(r1.err));
    Reply<B> r2 = q(c, r1.pos);
    Reply<C> out;
    out.ok = r2.ok;
    out.pos = r2.pos;
    if (r2.ok) out.value = f(std::move(r1.value), std::move(r2.value));
    out.consumed = r2.consumed;
    out.err = std::move(r2.err);
    if (!r2.consumed) {
      out.consumed = r1.consumed;
      out.err = merge(r1.err, out.err);
    }
    return out;
  });
}

// p, then q; q's value.
template <class A, class B>
Parser<B> then(Parser<A> p, Parser<B> q) {
  return seq2(std::move(p), std::move(q), [](A&&, B&& b) { return std::move(b); });
}
// p, then q; p's value.
template <class A, class B>
Parser<A> thenSkip(Parser<A> p, Parser<B> q) {
  return seq2(std::move(p), std::move(q), [](A&& a, B&&) { return std::move(a); });
}

// Sequence with a second step chosen from the first step's value.
template <class A, class F>
auto bind(Parser<A> p, F f) -> std::invoke_result_t<F&, A&&> {
  using PB = std::invoke_result_t<F&, A&&>;
  using B = typename PB::Value;
  return PB([p, f](Ctx& c, const Pos& s) {
    Reply<A> r1 = p(c, s);
    if (!r1.ok) return failReply<B>(r1.consumed, std::move(r1.err));
    const Pos next = r1.pos;
    PB q = f(std::move(r1.value));
    return continueAfter(r1, q(c, next));
  });
}

template <class A, class F>
auto fmap(F f, Parser<A> p) -> Parser<std::decay_t<std::invoke_result_t<F&, A&&>>> {
  using B = std::decay_t<std::invoke_result_t<F&, A&&>>;
  return Parser<B>([p, f](Ctx& c, const Pos& s) {
    Reply<A> r = p(c, s);
    Reply<B> out;
    out.ok = r.ok;
    out.consumed = r.consumed;
    out.pos = r.pos;
    out.err = std::move(r.err);
    if (r.ok) out.value = f(std::move(r.value));
    return out;
  });
}

// Zero or more p, until p fails without consuming; the success carries that
// last failure's error. p must consume whenever it succeeds.
template <class T>
Parser<std::vector<T>> many(Parser<T> p) {
  return Parser<std::vector<T>>([p](Ctx& c, const Pos& s) {
    std::vector<T> acc;
    Pos at = s;
    bool any = false;
    for (;;) {
      Reply<T> r = p(c, at);
      if (r.ok) {
        if (!r.consumed) throw std::logic_error("many: the item parser accepted empty input");
        acc.push_back(std::move(r.value));
        at = r.pos;
        any = true;
        continue;
      }
      if (r.consumed) return failReply<std::vector<T>>(true, std::move(r.err));
      return okReply(any, std::move(acc), at, std::move(r.err));
    }
  });
}

template <class T>
Parser<std::vector<T>> many1(Parser<T> p) {
  return seq2(p, many(p), [](T&& x, std::vector<T>&& xs) {
    xs.insert(xs.begin(), std::move(x));
    return std::move(xs);
  });
}

template <class T>
Parser<std::vector<T>> many1Sep(Parser<T> first, Parser<T> rest) {
  return seq2(first, many(rest), [](T&& x, std::vector<T>&& xs) {
    xs.insert(xs.begin(), std::move(x));
    return std::move(xs);
  });
}
template <class T, class S>
Parser<std::vector<T>> sepBy1(Parser<T> p, Parser<S> sep) {
  return many1Sep(p, then(sep, p));
}
template <class T, class S>
Parser<std::vector<T>> sepBy(Parser<T> p, Parser<S> sep) {
  return orElse(sepBy1(p, sep), parser::pure(std::vector<T>{}));
}

// p repeated until `end` succeeds; `end` runs first at every step, plainly.
template <class T, class E>
Parser<std::vector<T>> manyTill(Parser<T> p, Parser<E> end) {
  return Parser<std::vector<T>>([p, end](Ctx& c, const Pos& s) {
    std::vector<T> acc;
    Pos at = s;
    std::optional<Err> prevErr;  // what the last item carried
    for (;;) {
      Reply<E> re = end(c, at);
      if (re.ok) {
        if (re.consumed) return okReply(true, std::move(acc), re.pos, std::move(re.err));
        Err e = prevErr ? merge(*prevErr, re.err) : re.err;
        return okReply(prevErr.has_value(), std::move(acc), re.pos, std::move(e));
      }
      if (re.consumed) return failReply<std::vector<T>>(true, std::move(re.err));
      Reply<T> rp = p(c, at);
      if (!rp.ok) {
        if (rp.consumed) return failReply<std::vector<T>>(true, std::move(rp.err));
        Err e = merge(re.err, rp.err);
        if (prevErr) return failReply<std::vector<T>>(true, merge(*prevErr, e));
        return failReply<std::vector<T>>(false, std::move(e));
      }
      if (!rp.consumed) throw std::logic_error("manyTill: the item parser accepted empty input");
      acc.push_back(std::move(rp.value));
      at = rp.pos;
      prevErr = std::move(rp.err);
    }
  });
}

// Runs p over the whole of `text` (UTF-8): invalid UTF-8, nesting past the
// limit, or p's failure give the parse error.
template <class T>
std::variant<ParseError, T> runParser(const Parser<T>& p, std::string_view text);

// Runs `work` on a thread with a stack large enough for the nesting limit.
void runWithLargeStack(const std::function<void()>& work);
// Decodes `text`; when invalid, the parse error at the first invalid byte.
std::variant<ParseError, std::u32string> decodeScript(std::string_view text);

template <class T>
std::variant<ParseError, T> runParser(const Parser<T>& p, std::string_view text) {
  auto decoded = decodeScript(text);
  if (auto* e = std::get_if<ParseError>(&decoded)) return std::move(*e);
  const std::u32string& code = std::get<std::u32string>(decoded);
  std::optional<std::variant<ParseError, T>> result;
  std::exception_ptr failure;
  runWithLargeStack([&] {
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
  });
  if (failure) std::rethrow_exception(failure);
  return std::move(*result);
}

}  // namespace parser
}  // namespace sorvane
