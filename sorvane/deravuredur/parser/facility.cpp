// The parser facility: error values, primitives and the run entry.
#include "sorvane/deravuredur/parser/facility.hpp"

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <set>
#include <unordered_set>

#include "sorvane/deravuredur/utf8.hpp"

namespace sorvane {

namespace {

std::string joinOr(const std::vector<std::string>& xs) {
  std::string out;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (i) out += i + 1 == xs.size() ? " or " : ", ";
    out += xs[i];
  }
  return out;
}

}  // namespace

std::string ParseError::text() const {
  std::string out;
  if (!sourceName.empty()) out += "\"" + sourceName + "\" ";
  out += "(line " + std::to_string(line) + ", column " + std::to_string(column) + "):";
  std::vector<std::string> parts;
  if (!unexpected.empty()) parts.push_back("unexpected " + unexpected.front());
  if (!expected.empty()) parts.push_back("expecting " + joinOr(expected));
  for (const auto& m : messages) parts.push_back(m);
  if (parts.empty()) parts.push_back("unknown parse error");
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "; " : " ") + parts[i];
  return out;
}

namespace parser {

const std::string* intern(std::string_view s) {
  static std::mutex mu;
  static std::set<std::string, std::less<>> table;
  std::lock_guard<std::mutex> lock(mu);
  auto it = table.find(s);
  if (it == table.end()) it = table.emplace(s).first;
  return &*it;
}

void Err::assign(const ErrItem* first, std::size_t n) {
  if (n <= kInline) {
    n_ = static_cast<std::uint8_t>(n);
    for (std::size_t i = 0; i < n; ++i) inline_[i] = first[i];
  } else {
    heap_ = std::make_shared<const std::vector<ErrItem>>(first, first + n);
  }
}

Err::Err(Pos p, std::initializer_list<ErrItem> items) : pos_(p) {
  assign(items.begin(), items.size());
}

Err::Err(Pos p, std::vector<ErrItem> items) : pos_(p) { assign(items.data(), items.size()); }

Err Err::relabelled(const std::string* label) const {
  ErrItem buf[8];
  std::vector<ErrItem> big;
  std::size_t n = 0;
  const auto put = [&](const ErrItem& it) {
    if (n < 8) buf[n] = it;
    if (n == 8) big.assign(buf, buf + 8);
    if (n >= 8) big.push_back(it);
    ++n;
  };
  for (const ErrItem& it : *this)
    if (it.kind != ErrItem::kExpected) put(it);
  put({ErrItem::kExpected, 0, label});
  Err out(pos_);
  out.assign(n <= 8 ? buf : big.data(), n);
  return out;
}

Err merge(const Err& a, const Err& b) {
  if (b.empty() && !a.empty()) return a;
  if (a.empty() && !b.empty()) return b;
  if (a.pos_.offset > b.pos_.offset) return a;
  if (b.pos_.offset > a.pos_.offset) return b;
  if (b.empty()) return a;
  // Equal positions: a's items, then those of b not already there. Items
  // repeat often along alternatives, so an unchanged error is passed on.
  std::vector<ErrItem> added;
  for (const ErrItem& it : b) {
    bool seen = false;
    for (const ErrItem& x : a) seen = seen || x == it;
    for (const ErrItem& x : added) seen = seen || x == it;
    if (!seen) added.push_back(it);
  }
  if (added.empty()) return a;
  std::vector<ErrItem> all(a.begin(), a.end());
  all.insert(all.end(), added.begin(), added.end());
  return Err(a.pos_, std::move(all));
}

namespace {

std::string renderItem(const ErrItem& it) {
  if (it.text) return *it.text;
  if (it.ch == kEndOfInput) return "end of input";
  return quoted(std::u32string_view(&it.ch, 1));
}

}  // namespace

ParseError toParseError(const Err& e) {
  ParseError out;
  out.line = e.pos().line;
  out.column = e.pos().column;
  for (const ErrItem& it : e) {
    std::vector<std::string>* dst = it.kind == ErrItem::kUnexpected ? &out.unexpected
                                    : it.kind == ErrItem::kExpected ? &out.expected
                                                                    : &out.messages;
    std::string s = renderItem(it);
    bool seen = false;
    for (const auto& x : *dst) seen = seen || x == s;
    if (!seen) dst->push_back(std::move(s));
  }
  return out;
}

int Ctx::nextCacheId() {
  static std::atomic<int> next{0};
  return next++;
}

namespace {

Parser<std::u32string> charsWhile(bool (*pred)(char32_t), const char* labelText, bool atLeastOne) {
  const std::string* l = labelText ? intern(labelText) : nullptr;
  return Parser<std::u32string>([pred, l, atLeastOne](Ctx& c, const Pos& s) {
    Pos p = s;
    std::u32string out;
    for (char32_t ch = c.at(p); ch != kEndOfInput && pred(ch); ch = c.at(p)) {
      out.push_back(ch);
      p = Ctx::advance(p, ch);
    }
    // The failed attempt at the stop: what was found, and the label.
    Err e = l ? Err(p, {{ErrItem::kUnexpected, c.at(p), nullptr}, {ErrItem::kExpected, 0, l}})
              : Err(p, {{ErrItem::kUnexpected, c.at(p), nullptr}});
    const bool consumed = !out.empty();
    if (!consumed && atLeastOne) return failReply<std::u32string>(false, std::move(e));
    return okReply(consumed, std::move(out), p, std::move(e));
  });
}

}  // namespace

Parser<std::u32string> many1Chars(bool (*pred)(char32_t), const char* labelText) {
  return charsWhile(pred, labelText, true);
}

Parser<std::u32string> manyChars(bool (*pred)(char32_t), const char* labelText) {
  return charsWhile(pred, labelText, false);
}

Parser<char32_t> anyChar() {
  return satisfy([](char32_t) { return true; });
}

Parser<char32_t> charP(char32_t ch) {
  return Parser<char32_t>([ch](Ctx& c, const Pos& p) {
    const char32_t found = c.at(p);
    if (found == ch) {
      const Pos next = Ctx::advance(p, ch);
      return okReply(true, ch, next, Err(next));
    }
    return failReply<char32_t>(
        false, Err(p, {{ErrItem::kUnexpected, found, nullptr}, {ErrItem::kExpected, ch, nullptr}}));
  });
}

Parser<char32_t> oneOf(std::u32string set) {
  return satisfy([set](char32_t c) { return set.find(c) != std::u32string::npos; });
}

Parser<char32_t> noneOf(std::u32string set) {
  return satisfy([set](char32_t c) { return set.find(c) == std::u32string::npos; });
}

Parser<std::u32string> stringP(std::u32string s) {
  const std::string* expected = intern(quoted(s));
  return Parser<std::u32string>([s, expected](Ctx& c, const Pos& start) {
    Pos p = start;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const char32_t found = c.at(p);
      if (found != s[i]) {
        return failReply<std::u32string>(i > 0, Err(start, {{ErrItem::kUnexpected, found, nullptr},
                                                            {ErrItem::kExpected, 0, expected}}));
      }
      p = Ctx::advance(p, found);
    }
    return okReply(!s.empty(), s, p, Err(p));
  });
}

Parser<std::monostate> eof() {
  const std::string* label = intern("end of input");
  return Parser<std::monostate>([label](Ctx& c, const Pos& p) {
    if (c.atEnd(p)) return okReply(false, std::monostate{}, p, Err(p));
    return failReply<std::monostate>(
        false, Err(p, {{ErrItem::kUnexpected, c.at(p), nullptr}, {ErrItem::kExpected, 0, label}}));
  });
}

Parser<Pos> position() {
  return Parser<Pos>([](Ctx&, const Pos& p) { return okReply(false, p, p, Err(p)); });
}

std::variant<ParseError, std::u32string> decodeScript(std::string_view text) {
  Utf8Decoded d = decodeUtf8(text);
  if (d.valid) return std::move(d.text);
  Pos p;
  for (char32_t c : d.text) p = Ctx::advance(p, c);
  ParseError e;
  e.line = p.line;
  e.column = p.column;
  static const char* hex = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(text[d.byteOffset]);
  e.unexpected.push_back(std::string("byte 0x") + hex[byte >> 4] + hex[byte & 15]);
  e.messages.push_back("invalid UTF-8");
  return e;
}

namespace {

void* runWork(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}

}  // namespace

void runWithLargeStack(const std::function<void()>& work) {
  // Nesting up to the limit needs far more stack than a default thread has;
  // the pages are reserved, and only those touched are used.
  constexpr std::size_t kStackBytes = std::size_t(1) << 30;
  pthread_attr_t attr;
  pthread_t thread;
  bool started =
      pthread_attr_init(&attr) == 0 && pthread_attr_setstacksize(&attr, kStackBytes) == 0 &&
      pthread_create(&thread, &attr, runWork, const_cast<std::function<void()>*>(&work)) == 0;
  pthread_attr_destroy(&attr);
  if (!started) throw Error("cannot start the parser thread");
  pthread_join(thread, nullptr);
}

}  // namespace parser
}  // namespace sorvane
