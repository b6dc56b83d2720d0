/// @file
/// TextBuilder: text described as a concatenation of literal elements, characters,
/// number texts, ready-made texts and writer elements, run by toLazyText into a
/// ChunkedText with the library's chunk sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sorvane/definitions.hpp"
#include "sorvane/export/chunked_text.hpp"
#include "sorvane/number_styles.hpp"

namespace sorvane {

class TextBuilder;

/// Where a running builder appends its characters. It keeps the chunk rule: a
/// first buffer of 16368 positions, later ones of 112; before each character,
/// if fewer than 2 positions are free, the filled part becomes a chunk and a new
/// buffer starts. A ready-made text ends the current chunk, its own chunks
/// follow unchanged, and building goes on in the free rest of the buffer.
/// Number texts are appended as runs; the rule is applied to each character of
/// a run all the same, so the boundaries are those of character-wise appending.
class TextSink {
 public:
  /// The positions of the first buffer.
  static constexpr std::size_t kFirstBuffer = 16368;
  /// The positions of every later buffer.
  static constexpr std::size_t kLaterBuffer = 112;

  /// A sink appending to `store`.
  explicit TextSink(ChunkStore& store) : store_(store) {}

  /// Appends one character.
  void append(char c) {
    *store_.reserve(1) = c;
    store_.commit(1);
    advance(1);
  }
  /// Appends the characters of s.
  void append(std::string_view s) {
    if (s.empty()) return;
    std::memcpy(store_.reserve(s.size()), s.data(), s.size());
    store_.commit(s.size());
    advance(s.size());
  }
  /// Appends x in shortest exponent form, as writeBf.
  void appendBf(R x) {
    char* p = store_.reserve(kMaxBfChars);
    commitRun(static_cast<std::size_t>(writeBf(p, x) - p));
  }
  /// Appends x with four fixed decimals, as writeTruncFloat.
  void appendTruncFloat(R x) {
    char* p = store_.reserve(kMaxTruncFloatChars);
    commitRun(static_cast<std::size_t>(writeTruncFloat(p, x) - p));
  }
  /// Appends the decimal integer n.
  void appendInt(std::int64_t n) {
    char* p = store_.reserve(kMaxIntChars);
    commitRun(static_cast<std::size_t>(writeInt(p, n) - p));
  }
  /// Direct writing, for formatters: room for up to n characters at the
  /// returned pointer, of which endRun(k) keeps the first k. The chunk rule
  /// applies to them character by character all the same.
  char* beginRun(std::size_t n) { return store_.reserve(n); }
  /// Keeps the first k characters written since beginRun.
  void endRun(std::size_t k) { commitRun(k); }
  /// Ends the current chunk and appends the chunks of t unchanged.
  void appendReadyMade(const ChunkedText& t);
  /// Runs the builder into this sink.
  void appendBuilder(const TextBuilder& b);

  /// The end of the text: the filled part becomes the last chunk.
  void finish() { store_.closeChunk(); }

 private:
  void commitRun(std::size_t n) {
    store_.commit(n);
    advance(n);
  }
  /// Accounts for the n characters just stored.
  void advance(std::size_t n) {
    if (n < free_) {
      free_ -= n;
      return;
    }
    advanceSlow(n);
  }
  void advanceSlow(std::size_t n);

  ChunkStore& store_;
  std::size_t free_ = kFirstBuffer;  // positions free in the current buffer
};

/// A description of text; nothing is produced until it is run. `+` is the
/// concatenation (associative, the empty builder its identity).
class TextBuilder {
 public:
  /// The empty text.
  TextBuilder() = default;
  /// A literal text.
  /// @{
  TextBuilder(const char* s) : TextBuilder(std::string(s)) {}       // NOLINT: a literal text
  TextBuilder(std::string s);                                       // NOLINT: a literal text
  TextBuilder(std::string_view s) : TextBuilder(std::string(s)) {}  // NOLINT

  /// @}
  /// Appends the elements of b.
  /// @{
  TextBuilder& operator+=(const TextBuilder& b);
  TextBuilder& operator+=(TextBuilder&& b);

  /// @}
  /// Whether the builder has no element.
  bool empty() const { return elements_.empty(); }
  /// Appends the elements in order.
  void runInto(TextSink& sink) const;

 private:
  friend TextBuilder character(char c);
  friend TextBuilder bf(R x);
  friend TextBuilder buildTruncFloat(R x);
  friend TextBuilder buildInt(std::int64_t n);
  friend TextBuilder readyMade(ChunkedText t);
  friend TextBuilder writerText(std::function<void(TextSink&)> write);

  struct Bf {
    R x;
  };
  struct TruncFloat {
    R x;
  };
  struct Int {
    std::int64_t n;
  };
  using Writer = std::function<void(TextSink&)>;
  using Element = std::variant<std::string, char, Bf, TruncFloat, Int, ChunkedText, Writer>;

  explicit TextBuilder(Element p) { elements_.push_back(std::move(p)); }

  std::vector<Element> elements_;
};

/// The concatenation of a and b.
/// @{
TextBuilder operator+(TextBuilder a, const TextBuilder& b);
TextBuilder operator+(TextBuilder a, TextBuilder&& b);

/// @}
/// One character.
TextBuilder character(char c);
/// Shortest digits in exponent form: 1 -> "1.0e0".
TextBuilder bf(R x);
/// Fixed notation with four decimals: 1.5 -> "1.5000".
TextBuilder buildTruncFloat(R x);
/// Decimal integer.
TextBuilder buildInt(std::int64_t n);
/// A ready-made text: ends the current chunk, its chunks follow unchanged.
TextBuilder readyMade(ChunkedText t);
/// An element that writes straight into the sink when the builder runs, such as a
/// formatter looping over a mesh; an error it raises fails the chunk it is in.
TextBuilder writerText(std::function<void(TextSink&)> write);

/// Runs the builder, on demand, into chunks.
ChunkedText toLazyText(TextBuilder b);

}  // namespace sorvane
