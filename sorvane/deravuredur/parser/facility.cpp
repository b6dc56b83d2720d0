// The parser facility: error values, primitives and the run entry.
#include "sorvane/deravuredur/parser/facility.hpp"

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <set>
#include <unordered_set>

#include "sorvane/deravuredur/utf8.hpp"
#include "sorvane/deravuredur/util/stack_guard.hpp"

namespace sorvane {

namespace {

// The separator depends on the place: " or " before the last item and ", " before the others, so
// three items read "a, b or c", one stands alone and none gives an empty string.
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

// The pointers stay valid because a std::set does not move its elements and nothing is erased.
// Equal text gives the same pointer, which is why ErrItem can compare texts by address. The lock
// is needed because the table is shared by all threads.
const std::string* intern(std::string_view s) {
  static std::mutex mu;
  static std::set<std::string, std::less<>> table;
  std::lock_guard<std::mutex> lock(mu);
  auto it = table.find(s);
  if (it == table.end()) it = table.emplace(s).first;
  return &*it;
}

Err::Err(Pos p, std::initializer_list<ErrItem> items) : pos_(p) {
  // Checked before copying, since inline_ has just two slots.
  if (items.size() > 2) throw std::logic_error("Err: more than two items");
  for (const ErrItem& it : items) inline_[n_++] = it;
}

// An Err holds its items either inline or in a node, not both. An empty error gives null, so it
// stays empty when packed.
const ErrNode* Err::asNode(Ctx& c) const {
  if (node_ || n_ == 0) return node_;
  ErrNode n{};
  n.n = n_;
  n.items[0] = inline_[0];
  n.items[1] = inline_[1];
  return c.newErrNode(n);
}

// Inline case: {unexpected "x", expected ")"} becomes {unexpected "x", label}. The label is added
// even when there was no expected item to replace.
Err Err::relabelled(Ctx& c, const std::string* label) const {
  const ErrItem l{ErrItem::kExpected, 0, label};
  Err out(pos_);
  if (!node_) {
    for (std::uint8_t i = 0; i < n_; ++i) {
      if (inline_[i].kind != ErrItem::kExpected) out.inline_[out.n_++] = inline_[i];
    }
    if (out.n_ < 2) {
      out.inline_[out.n_++] = l;
      return out;
    }
    // Both inline items were kept, so the label has no room. The copies are dropped here because
    // the node below takes its items from this error, not from out.
    out.n_ = 0;
  }
  ErrNode n{};
  n.op = ErrNode::kRelabel;
  n.n = 1;
  n.items[0] = l;
  // The child keeps its expected items; items() leaves them out when it reads a kRelabel node.
  n.a = asNode(c);
  out.node_ = c.newErrNode(n);
  return out;
}

Err merge(Ctx& c, const Err& a, const Err& b) {
  // An empty error gives way whatever its position: a with items at offset 5 beats an empty b at
  // offset 9. Offsets decide only when both have items or both are empty.
  if (b.empty() && !a.empty()) return a;
  if (a.empty() && !b.empty()) return b;
  if (a.pos_.offset > b.pos_.offset) return a;
  if (b.pos_.offset > a.pos_.offset) return b;
  if (b.empty()) return a;
  // Equal positions: a's items, then b's. The same items meet often along
  // alternatives; they are passed on as they are.
  if (a.node_ == b.node_ && a.n_ == b.n_) {
    bool same = true;
    for (std::uint8_t i = 0; i < a.n_; ++i) same = same && a.inline_[i] == b.inline_[i];
    if (same) return a;
  }
  ErrNode n{};
  Err out(a.pos_);
  if (!b.node_) {
    // b's inline items not yet in a's inline ones.
    ErrItem extra[2];
    // With a = {unexpected "x", expected ","} and b = {unexpected "x", expected ")"}, only
    // expected ")" is extra. Since 2 + 1 items do not fit inline, a becomes the child of a new
    // node that holds the extra one. When a is already a node its items are not searched, and
    // items() drops the repeats.
    std::uint8_t added = 0;
    for (std::uint8_t i = 0; i < b.n_; ++i) {
      bool seen = false;
      if (!a.node_)
        for (std::uint8_t j = 0; j < a.n_; ++j) seen = seen || a.inline_[j] == b.inline_[i];
      if (!seen) extra[added++] = b.inline_[i];
    }
    if (added == 0) return a;
    if (!a.node_ && a.n_ + added <= 2) {
      out = a;
      for (std::uint8_t i = 0; i < added; ++i) out.inline_[out.n_++] = extra[i];
      return out;
    }
    n.a = a.asNode(c);
    n.n = added;
    n.items[0] = extra[0];
    n.items[1] = extra[1];
  } else if (!a.node_) {
    // A kSeq node lists its own items before those of b, so a's inline items can sit in the node
    // itself and still come first.
    n.n = a.n_;
    n.items[0] = a.inline_[0];
    n.items[1] = a.inline_[1];
    n.b = b.node_;
  } else {
    n.a = a.node_;
    n.b = b.node_;
  }
  out.node_ = c.newErrNode(n);
  return out;
}

std::vector<ErrItem> Err::items() const {
  std::vector<ErrItem> out;
  const auto put = [&](const ErrItem& it, bool expectedToo) {
    if (!expectedToo && it.kind == ErrItem::kExpected) return;
    for (const ErrItem& x : out)
      if (x == it) return;
    out.push_back(it);
  };
  for (std::uint8_t i = 0; i < n_; ++i) put(inline_[i], true);
  if (!node_) return out;
  // Depth first, left to right, without recursion. A node met again adds
  // nothing new, unless it was first read with its expected items dropped.
  struct Step {
    const ErrNode* node;
    const ErrItem* item;  // an item to put, when node is null
    bool expectedToo;
  };
  // Nodes are shared between errors, so the same one can be reached along many paths; without
  // these sets a walk could repeat whole subtrees again and again.
  std::unordered_set<const ErrNode*> seenAll, seenFiltered;
  std::vector<Step> todo{{node_, nullptr, true}};
  while (!todo.empty()) {
    const Step st = todo.back();
    todo.pop_back();
    if (!st.node) {
      if (st.item) put(*st.item, st.expectedToo);
      continue;
    }
    const ErrNode* n = st.node;
    if (seenAll.count(n) || (!st.expectedToo && seenFiltered.count(n))) continue;
    (st.expectedToo ? seenAll : seenFiltered).insert(n);
    if (n->op == ErrNode::kSeq) {
      // The last step pushed is read first, so b goes in first, then the items from last to first,
      // then a. They come out as a, items, b.
      if (n->b) todo.push_back({n->b, nullptr, st.expectedToo});
      for (std::uint8_t i = n->n; i-- > 0;) todo.push_back({nullptr, &n->items[i], st.expectedToo});
      if (n->a) todo.push_back({n->a, nullptr, st.expectedToo});
    } else {
      // The child without its expected items, then the label.
      todo.push_back({nullptr, &n->items[0], st.expectedToo});
      // The false is handed down to everything below, so a label inside a relabelled child is
      // dropped too, being an expected item itself.
      if (n->a) todo.push_back({n->a, nullptr, false});
    }
  }
  return out;
}

namespace {

std::string renderItem(const ErrItem& it) {
  if (it.text) return *it.text;
  if (it.ch == kEndOfInput) return "end of input";
  return quoted(std::u32string_view(&it.ch, 1));
}

}  // namespace

// Items that differ can still render alike: charP expects a character item and stringP an interned
// text, yet both show the same quoted character. That is why the rendered strings are compared
// once more here.
ParseError toParseError(const Err& e) {
  ParseError out;
  out.line = e.pos().line;
  out.column = e.pos().column;
  for (const ErrItem& it : e.items()) {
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

namespace {

// Only the items in use count: the others may hold anything.
bool sameNode(const ErrNode& x, const ErrNode& y) {
  // Comparing a and b by address is enough, because the arena keeps one node per content and
  // children are made before their parents.
  if (x.op != y.op || x.n != y.n || x.a != y.a || x.b != y.b) return false;
  for (std::uint8_t i = 0; i < x.n; ++i)
    if (!(x.items[i] == y.items[i])) return false;
  return true;
}

// Has to read the same fields as sameNode: hashing an unused item would give equal nodes different
// hashes, and they would be stored twice. Addresses may differ between runs, which matters little
// as the hash serves only for lookup.
std::size_t nodeHash(const ErrNode& n) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ (std::uint64_t(n.op) << 8 | n.n);
  const auto mix = [&h](std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  };
  for (std::uint8_t i = 0; i < n.n && i < 2; ++i) {
    mix(std::uint64_t(n.items[i].kind) << 32 | n.items[i].ch);
    mix(reinterpret_cast<std::uintptr_t>(n.items[i].text));
  }
  mix(reinterpret_cast<std::uintptr_t>(n.a));
  mix(reinterpret_cast<std::uintptr_t>(n.b));
  return static_cast<std::size_t>(h);
}

}  // namespace

const ErrNode* Ctx::newErrNode(const ErrNode& n) {
  // Growing comes before the search, so there is always a free slot to end the probing. The table
  // starts at 1024 slots and doubles when a call finds 512 nodes stored, since 2 * 513 > 1024.
  if (2 * (nodeCount_ + 1) > nodeSet_.size()) {
    std::vector<const ErrNode*> grown(nodeSet_.empty() ? 1024 : 2 * nodeSet_.size(), nullptr);
    // The size is a power of two, so the mask acts as the remainder; any other size would leave
    // slots out of reach.
    const std::size_t mask = grown.size() - 1;
    for (const ErrNode* x : nodeSet_) {
      if (!x) continue;
      std::size_t i = nodeHash(*x) & mask;
      while (grown[i]) i = (i + 1) & mask;
      grown[i] = x;
    }
    nodeSet_ = std::move(grown);
  }
  const std::size_t mask = nodeSet_.size() - 1;
  // The search ends at an equal node, which is returned, or at a free slot i, where the new node
  // is entered below.
  std::size_t i = nodeHash(n) & mask;
  for (; nodeSet_[i]; i = (i + 1) & mask)
    if (sameNode(*nodeSet_[i], n)) return nodeSet_[i];
  // Each block is allocated separately and not resized, so pointers to earlier nodes hold while
  // arena_ grows. The empty() test covers the first call, when arenaUsed_ is still 0.
  if (arenaUsed_ == kArenaBlock || arena_.empty()) {
    arena_.push_back(std::make_unique_for_overwrite<ErrNode[]>(kArenaBlock));
    arenaUsed_ = 0;
  }
  ErrNode* out = &arena_.back()[arenaUsed_++];
  *out = n;
  nodeSet_[i] = out;
  ++nodeCount_;
  return out;
}

int Ctx::newMemoId() {
  // One counter for the whole process, since an id indexes the memo tables of every Ctx; atomic so
  // that grammars built on several threads get different ids.
  static std::atomic<int> next{0};
  return next++;
}

Reply<std::u32string> charsWhile(Ctx& c, const Pos& s, bool (*pred)(char32_t),
                                 const std::string* labelText, bool atLeastOne) {
  Pos p = s;
  std::u32string out;
  // The end is tested before pred, so pred is not handed kEndOfInput.
  for (char32_t ch = c.at(p); ch != kEndOfInput && pred(ch); ch = c.at(p)) {
    out.push_back(ch);
    p = Ctx::advance(p, ch);
  }
  // The failed attempt at the stop: what was found, and the label.
  Err e =
      labelText
          ? Err(p, {{ErrItem::kUnexpected, c.at(p), nullptr}, {ErrItem::kExpected, 0, labelText}})
          : Err(p, {{ErrItem::kUnexpected, c.at(p), nullptr}});
  // A failure here has read nothing, so orElse can go on to its second alternative. A success
  // carries the error of the stop, which a next step that consumes nothing merges with its own.
  const bool consumed = !out.empty();
  if (!consumed && atLeastOne) return failReply<std::u32string>(false, e);
  return okReply(consumed, std::move(out), p, e);
}

Parser<std::u32string> many1Chars(bool (*pred)(char32_t), const char* labelText) {
  // Interned once when the parser is built, so a run only passes a pointer.
  const std::string* l = labelText ? intern(labelText) : nullptr;
  return Parser<std::u32string>(
      [pred, l](Ctx& c, const Pos& s) { return charsWhile(c, s, pred, l, true); });
}

// Succeeds on no characters at all, so it cannot be the item of many or manyTill, which throw on
// an item that accepts empty input.
Parser<std::u32string> manyChars(bool (*pred)(char32_t), const char* labelText) {
  const std::string* l = labelText ? intern(labelText) : nullptr;
  return Parser<std::u32string>(
      [pred, l](Ctx& c, const Pos& s) { return charsWhile(c, s, pred, l, false); });
}

Parser<char32_t> anyChar() {
  return satisfy([](char32_t) { return true; });
}

Reply<char32_t> charAt(Ctx& c, const Pos& p, char32_t ch) {
  const char32_t found = c.at(p);
  if (found == ch) {
    const Pos next = Ctx::advance(p, ch);
    // The empty error gives way in merge to one that has items.
    return okReply(true, ch, next, Err(next));
  }
  return failReply<char32_t>(
      false, Err(p, {{ErrItem::kUnexpected, found, nullptr}, {ErrItem::kExpected, ch, nullptr}}));
}

Parser<char32_t> charP(char32_t ch) {
  return Parser<char32_t>([ch](Ctx& c, const Pos& p) { return charAt(c, p, ch); });
}

// The set is captured by value, so the parser owns it. An empty set accepts nothing here and every
// character in noneOf. A failure names just the character found; use label to say what was
// expected.
Parser<char32_t> oneOf(std::u32string set) {
  return satisfy([set](char32_t c) { return set.find(c) != std::u32string::npos; });
}

Parser<char32_t> noneOf(std::u32string set) {
  return satisfy([set](char32_t c) { return set.find(c) == std::u32string::npos; });
}

Reply<std::monostate> stringAt(Ctx& c, const Pos& start, std::u32string_view s,
                               const std::string* expected) {
  Pos p = start;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char32_t found = c.at(p);
    if (found != s[i]) {
      // Reading "lex" for "let" fails at i = 2: it reports the unexpected "x" at the position of
      // the "l" and counts as consumed. orElse then skips its second alternative unless tryP is
      // put around this parser.
      return failReply<std::monostate>(i > 0, Err(start, {{ErrItem::kUnexpected, found, nullptr},
                                                          {ErrItem::kExpected, 0, expected}}));
    }
    p = Ctx::advance(p, found);
  }
  return okReply(!s.empty(), std::monostate{}, p, Err(p));
}

Parser<std::u32string> stringP(std::u32string s) {
  const std::string* expected = intern(quoted(s));
  return Parser<std::u32string>([s, expected](Ctx& c, const Pos& start) {
    auto r = stringAt(c, start, s, expected);
    Reply<std::u32string> out{r.ok, r.consumed, {}, r.pos, r.err};
    if (r.ok) out.value = s;
    return out;
  });
}

// Success consumes nothing.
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
  // Advancing over the decoded characters turns them into the line and column to report.
  for (char32_t c : d.text) p = Ctx::advance(p, c);
  ParseError e;
  e.line = p.line;
  e.column = p.column;
  static const char* hex = "0123456789ABCDEF";
  // Unsigned, so that both halves index hex within 0 to 15; a negative char would index before the
  // table.
  const auto byte = static_cast<unsigned char>(text[d.byteOffset]);
  e.unexpected.push_back(std::string("byte 0x") + hex[byte >> 4] + hex[byte & 15]);
  e.messages.push_back("invalid UTF-8");
  return e;
}

namespace {

// The thread's entry. arg points to the caller's function object, which outlives the thread
// because runWithLargeStack joins before it returns. An exception leaving this function would end
// the program, so work has to catch its own, as runParser's does.
void* runWork(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}

}  // namespace

bool fitsCallerStack(std::u32string_view text) {
  // A level takes some 13 KB of stack, 45 KB under the sanitizers; the
  // caller may be deep in a run of its own.
  constexpr int kCallerLevels = 16;
  if (stackNearlyExhausted(std::size_t(2) << 20)) return false;
  // Counts the opening marks in total and does not subtract closed ones: 17 pairs of "()" side by
  // side already go to the large stack. The count may exceed the real depth, which costs only a
  // thread. Sixteen levels at 45 KB take 720 KB, well within the 2 MB asked for above.
  int marks = 0;
  for (const char32_t c : text) {
    if (c == U'(' || c == U'[' || c == U'{' || c == U'?' || c == U'%' || c == U'*') {
      if (++marks > kCallerLevels) return false;
    }
  }
  return true;
}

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
  // Thrown before the join, as there is no thread to wait for.
  if (!started) throw Error("cannot start the parser thread");
  // Waiting keeps work and all it refers to alive, and makes the results it wrote visible to the
  // caller.
  pthread_join(thread, nullptr);
}

}  // namespace parser
}  // namespace sorvane
