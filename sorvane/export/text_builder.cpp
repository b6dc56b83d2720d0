// TextBuilder, its sink and toLazyText.
#include "sorvane/export/text_builder.hpp"

#include <utility>

namespace sorvane {

// Turns a list of text elements into chunks whose boundaries fall where character-by-character
// appending would put them. toLazyText wraps a builder in a producer; running it visits the
// elements in order, and they all write through one sink, so the count of free buffer positions
// carries over from one element to the next. Characters are already in the store when advanceSlow
// runs, which only decides where to cut them.
void TextSink::advanceSlow(std::size_t n) {
  std::size_t at = store_.size() - n;  // buffer offset of the run's first character
  while (n > 0) {
    // A full chunk is closed only once another character needs room. A run of 20000 on a fresh
    // sink is cut after 16367 characters and then after every 111, because one position of each
    // buffer stays unused.
    if (free_ < 2) {
      store_.closeChunkAt(at);
      free_ = kLaterBuffer;
    }
    std::size_t take = free_ - 1 < n ? free_ - 1 : n;
    free_ -= take;
    at += take;
    n -= take;
  }
  store_.maybeDrain();
}

void TextSink::appendReadyMade(const ChunkedText& t) {
  // free_ is left as it is, so later characters use up the rest of the buffer that was open before
  // t.
  store_.closeChunk();
  t.produceInto(store_);
  store_.maybeDrain();
}

void TextSink::appendBuilder(const TextBuilder& b) { b.runInto(*this); }

TextBuilder::TextBuilder(std::string s) {
  // An empty string adds no element, so empty() holds and toLazyText takes its short way.
  if (!s.empty()) elements_.emplace_back(std::move(s));
}

TextBuilder& TextBuilder::operator+=(const TextBuilder& b) {
  elements_.insert(elements_.end(), b.elements_.begin(), b.elements_.end());
  return *this;
}

TextBuilder& TextBuilder::operator+=(TextBuilder&& b) {
  // An empty left side takes over the whole vector instead of moving element by element.
  if (elements_.empty()) {
    elements_ = std::move(b.elements_);
  } else {
    elements_.insert(elements_.end(), std::make_move_iterator(b.elements_.begin()),
                     std::make_move_iterator(b.elements_.end()));
  }
  return *this;
}

void TextBuilder::runInto(TextSink& sink) const {
  struct Run {
    TextSink& sink;
    void operator()(const std::string& s) const { sink.append(std::string_view(s)); }
    void operator()(char c) const { sink.append(c); }
    void operator()(const Bf& p) const { sink.appendBf(p.x); }
    void operator()(const TruncFloat& p) const { sink.appendTruncFloat(p.x); }
    void operator()(const Int& p) const { sink.appendInt(p.n); }
    void operator()(const ChunkedText& t) const { sink.appendReadyMade(t); }
    void operator()(const Writer& w) const { w(sink); }
  };
  for (const Element& p : elements_) std::visit(Run{sink}, p);
}

TextBuilder operator+(TextBuilder a, const TextBuilder& b) {
  a += b;
  return a;
}

TextBuilder operator+(TextBuilder a, TextBuilder&& b) {
  a += std::move(b);
  return a;
}

TextBuilder character(char c) { return TextBuilder(TextBuilder::Element(c)); }
TextBuilder bf(R x) { return TextBuilder(TextBuilder::Element(TextBuilder::Bf{x})); }
TextBuilder buildTruncFloat(R x) {
  return TextBuilder(TextBuilder::Element(TextBuilder::TruncFloat{x}));
}
TextBuilder buildInt(std::int64_t n) {
  return TextBuilder(TextBuilder::Element(TextBuilder::Int{n}));
}
TextBuilder readyMade(ChunkedText t) { return TextBuilder(TextBuilder::Element(std::move(t))); }
TextBuilder writerText(std::function<void(TextSink&)> write) {
  return TextBuilder(TextBuilder::Element(std::move(write)));
}

ChunkedText toLazyText(TextBuilder b) {
  if (b.empty()) return ChunkedText();
  return ChunkedText([b = std::move(b)](ChunkStore& store) {
    // A new sink for each run, so the count starts again at a full first buffer.
    TextSink sink(store);
    b.runInto(sink);
    sink.finish();
  });
}

}  // namespace sorvane
