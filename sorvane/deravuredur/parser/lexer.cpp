// The lexical layer of the script parser.
#include "sorvane/deravuredur/parser/lexer.hpp"

#include <map>
#include <mutex>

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

struct SpaceTexts {
  const std::string* lineOpen = intern(quoted(U"//"));
  const std::string* blockOpen = intern(quoted(U"/*"));
  const std::string* blockClose = intern(quoted(U"*/"));
};
const SpaceTexts& spaceTexts() {
  static const SpaceTexts t;
  return t;
}

// Where the block comment opened at `p` ends, after its "*/"; none when it
// is never closed.
std::optional<Pos> blockCommentEnd(const Ctx& c, Pos p) {
  p = Ctx::advance(Ctx::advance(p, U'/'), U'*');
  for (;;) {
    const char32_t ch = c.at(p);
    if (ch == kEndOfInput) return std::nullopt;
    const Pos next = Ctx::advance(p, ch);
    if (ch == U'*' && c.at(next) == U'/') return Ctx::advance(next, U'/');
    p = next;
  }
}

// The error of the units at a character that starts none: the character,
// then the two comment openers.
ErrNode stopNode(char32_t ch, const ErrNode* tail) {
  ErrNode n{};
  n.n = 2;
  n.items[0] = {ErrItem::kUnexpected, ch, nullptr};
  n.items[1] = {ErrItem::kExpected, 0, spaceTexts().lineOpen};
  n.b = tail;
  return n;
}
const ErrNode* blockOpenNode() {
  static const ErrNode n = [] {
    ErrNode x{};
    x.n = 1;
    x.items[0] = {ErrItem::kExpected, 0, spaceTexts().blockOpen};
    return x;
  }();
  return &n;
}

// Units of blanks and comments from `s`, as many(unit) reads them: the
// success carries the error of the unit that could not start. That unit
// tried a blank, then "//", then "/*", each from the same place; a block
// comment that is never closed fails at the end of the input.
Reply<std::monostate> scanSpace(Ctx& c, const Pos& s, std::u32string* text) {
  const SpaceTexts& t = spaceTexts();
  Pos p = s;
  for (;;) {
    const char32_t ch = c.at(p);
    if (ch != kEndOfInput && isBlankChar(ch)) {
      if (text) text->push_back(ch);
      p = Ctx::advance(p, ch);
      continue;
    }
    Pos after = p;
    if (ch == U'/') after = Ctx::advance(p, ch);
    const char32_t next = ch == U'/' ? c.at(after) : kEndOfInput;
    if (ch == U'/' && next == U'/') {
      for (char32_t x = c.at(p); x != kEndOfInput && x != U'\n'; x = c.at(p)) {
        p = Ctx::advance(p, x);
      }
      if (text) text->push_back(U' ');
      continue;
    }
    Err e;
    if (ch == U'/' && next == U'*') {
      if (const auto end = blockCommentEnd(c, p)) {
        p = *end;
        if (text) text->push_back(U' ');
        continue;
      }
      Pos last = p;
      while (!c.atEnd(last)) last = Ctx::advance(last, c.at(last));
      e = Err(last, {{ErrItem::kUnexpected, kEndOfInput, nullptr},
                     {ErrItem::kExpected, 0, t.blockClose}});
    } else if (ch == U'/') {
      // A lone "/" is matched in part by both openers, which then report the
      // character after it.
      ErrNode tail{};
      tail.n = 2;
      tail.items[0] = {ErrItem::kExpected, 0, t.lineOpen};
      tail.items[1] = {ErrItem::kExpected, 0, t.blockOpen};
      ErrNode n{};
      n.n = 2;
      n.items[0] = {ErrItem::kUnexpected, ch, nullptr};
      n.items[1] = {ErrItem::kUnexpected, next, nullptr};
      n.b = c.newErrNode(tail);
      e = Err(p, c.newErrNode(n));
    } else if (ch < 128) {
      e = Err(p, &spaceStopNodes()[plainIndex(ch)]);
    } else {
      e = Err(p, c.newErrNode(stopNode(ch, blockOpenNode())));
    }
    return okReply(p.offset != s.offset, std::monostate{}, p, e);
  }
}

// The text genSpace yields for the units from s up to e.
std::u32string spaceText(const Ctx& c, Pos s, const Pos& e) {
  std::u32string out;
  while (s.offset < e.offset) {
    const char32_t ch = c.at(s);
    if (isBlankChar(ch)) {
      out.push_back(ch);
      s = Ctx::advance(s, ch);
    } else if (c.at(Ctx::advance(s, ch)) == U'/') {
      for (char32_t x = c.at(s); s.offset < e.offset && x != U'\n'; x = c.at(s)) {
        s = Ctx::advance(s, x);
      }
      out.push_back(U' ');
    } else {
      s = *blockCommentEnd(c, s);
      out.push_back(U' ');
    }
  }
  return out;
}

}  // namespace

const ErrNode* spaceStopNodes() {
  static const std::vector<ErrNode> nodes = [] {
    std::vector<ErrNode> out;
    for (char32_t x = 0; x < 128; ++x) out.push_back(stopNode(x, blockOpenNode()));
    out.push_back(stopNode(kEndOfInput, blockOpenNode()));
    return out;
  }();
  return nodes.data();
}

Reply<std::monostate> spaceAtSlow(Ctx& c, const Pos& p) {
  // Blanks and comments are read once per position.
  static const int memoId = Ctx::newMemoId();
  auto& table = c.memo<Reply<std::monostate>>(memoId);
  if (auto hit = table.find(p.offset)) return std::move(*hit);
  auto r = scanSpace(c, p, nullptr);
  table.put(c, p, c.entered(), r);
  return r;
}

Token token(std::u32string_view text) {
  static std::mutex mu;
  static std::map<std::u32string, std::pair<const std::string*, std::vector<ErrNode>>, std::less<>>
      tokens;
  std::lock_guard<std::mutex> lock(mu);
  auto it = tokens.find(text);
  if (it == tokens.end()) {
    const std::string* expected = intern(quoted(text));
    // A mismatch at a plain character: the units' error there, then the
    // character found and the token expected.
    std::vector<ErrNode> mismatch;
    for (std::size_t i = 0; i <= 128; ++i) {
      ErrNode n{};
      n.a = &spaceStopNodes()[i];
      n.n = 2;
      n.items[0] = {ErrItem::kUnexpected, i == 128 ? kEndOfInput : char32_t(i), nullptr};
      n.items[1] = {ErrItem::kExpected, 0, expected};
      mismatch.push_back(n);
    }
    it = tokens.emplace(std::u32string(text), std::make_pair(expected, std::move(mismatch))).first;
  }
  return {it->first, it->second.first, it->second.second.data()};
}

Parser<std::u32string> genSpace() {
  static const Parser<std::u32string> p([](Ctx& c, const Pos& s) {
    auto r = spaceAt(c, s);
    return okReply(r.consumed, spaceText(c, s, r.pos), r.pos, r.err);
  });
  return p;
}

Reply<std::monostate> padAtSlow(Ctx& c, const Pos& p, const Token& t) {
  const auto g = spaceAt(c, p);
  const auto m = stringAt(c, g.pos, t.text, t.expected);
  if (!m.ok) return continueAfter(c, g, m);
  return continueAfter(c, g, continueAfter(c, m, spaceAt(c, m.pos)));
}

namespace {

// The steps of a template in sequence; `text` gathers what they matched.
Reply<std::monostate> templateReply(Ctx& c, const Pos& s, std::u32string_view tmpl,
                                    std::u32string* text) {
  Reply<std::monostate> acc = okReply(false, std::monostate{}, s, Err(s));
  for (const char32_t ch : tmpl) {
    Reply<std::monostate> step;
    if (ch == U' ') {
      step = spaceAt(c, acc.pos);
      if (text) *text += spaceText(c, acc.pos, step.pos);
    } else {
      const auto r = charAt(c, acc.pos, ch);
      step = {r.ok, r.consumed, {}, r.pos, r.err};
      if (r.ok && text) text->push_back(ch);
    }
    acc = continueAfter(c, acc, step);
    if (!acc.ok) return acc;
  }
  // returnEmptyText ends the match.
  return continueAfter(c, acc, okReply(false, std::monostate{}, acc.pos, Err(acc.pos)));
}

}  // namespace

Reply<std::monostate> templateAt(Ctx& c, const Pos& p, std::u32string_view tmpl) {
  return templateReply(c, p, tmpl, nullptr);
}

Parser<std::u32string> stringGS(const std::u32string& tmpl) {
  return Parser<std::u32string>([tmpl](Ctx& c, const Pos& s) {
    std::u32string text;
    auto r = templateReply(c, s, tmpl, &text);
    Reply<std::u32string> out{r.ok, r.consumed, {}, r.pos, r.err};
    if (r.ok) out.value = std::move(text);
    return out;
  });
}

Parser<std::u32string> padString(const std::u32string& tokenText) {
  return Parser<std::u32string>([tokenText, t = token(tokenText)](Ctx& c, const Pos& s) {
    auto r = padAt(c, s, t);
    Reply<std::u32string> out{r.ok, r.consumed, {}, r.pos, r.err};
    if (r.ok) out.value = tokenText;
    return out;
  });
}

Parser<std::u32string> tryPadString(const std::u32string& token) { return tryP(padString(token)); }

Reply<std::string> variableAt(Ctx& c, const Pos& s) {
  static const std::string* const label = intern(variableSymb_msg);
  Pos p = s;
  std::string name;
  for (char32_t ch = c.at(p); ch != kEndOfInput && isIdentifierChar(ch); ch = c.at(p)) {
    appendUtf8(name, ch);
    p = Ctx::advance(p, ch);
  }
  const Err e(p, {{ErrItem::kUnexpected, c.at(p), nullptr}});
  if (p.offset == s.offset) return failReply<std::string>(false, e.relabelled(c, label));
  return okReply(true, std::move(name), p, e);
}

Parser<std::string> variableSymb() {
  static const Parser<std::string> p(variableAt);
  return p;
}

}  // namespace sorvane::parser
