/// @file
/// ChunkedText: text as an ordered sequence of non-empty chunks, produced on
/// demand, and the store that a running producer fills.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

/// A run of finished chunks, one after the other in `text`.
struct ChunkBatch {
  std::string_view text;               ///< The chunks' characters, back to back.
  std::span<const std::size_t> sizes;  ///< each > 0, summing to text.size()
};

/// What receives the finished chunks of a text, batch by batch.
using ChunkConsumer = std::function<void(const ChunkBatch&)>;

/// One large buffer holding the text being produced, with its chunk boundaries, for code that
/// writes a text of its own. Finished chunks go to the consumer in large batches; the open chunk
/// stays.
class ChunkStore {
 public:
  /// A store that hands finished chunks to `consume`, which must outlive it.
  explicit ChunkStore(const ChunkConsumer& consume);
  ChunkStore(const ChunkStore&) = delete;
  ChunkStore& operator=(const ChunkStore&) = delete;

  /// Room for n more characters at the end; commit(k) keeps k of them.
  char* reserve(std::size_t n) {
    if (cap_ - used_ < n) grow(n);
    return data_.get() + used_;
  }
  /// Keeps n of the characters written at reserve's pointer.
  void commit(std::size_t n) { used_ += n; }
  /// The characters in the buffer.
  std::size_t size() const { return used_; }

  /// Ends a chunk at buffer offset `end`; nothing happens if it would be empty.
  void closeChunkAt(std::size_t end) {
    if (end > start_) {
      sizes_.push_back(end - start_);
      start_ = end;
    }
  }
  /// Ends a chunk at the end of the buffer; nothing happens if it would be empty.
  void closeChunk() { closeChunkAt(used_); }

  /// Hands the finished chunks over once enough of them have piled up. Buffer
  /// offsets change when it does.
  void maybeDrain() {
    if (start_ >= kDrainBytes) drain();
  }
  /// Hands all finished chunks to the consumer now.
  void drain();
  /// After a failure: the finished chunks, unless the consumer itself failed.
  void drainAfterFailure();

  /// The amount of finished text, in bytes, that maybeDrain hands over at once.
  static constexpr std::size_t kDrainBytes = std::size_t{1} << 20;

 private:
  void grow(std::size_t n);

  const ChunkConsumer& consume_;
  std::unique_ptr<char[]> data_;
  std::size_t cap_ = 0;
  std::size_t used_ = 0;
  std::size_t start_ = 0;  // offset of the open chunk
  std::vector<std::size_t> sizes_;
  bool consumerFailed_ = false;
};

/// Text as non-empty chunks. A value describing a computation: the chunks are produced when it
/// is run, and producing them may raise that computation's error. Runs hand out finished chunks
/// in order and in large batches; on a failure the chunks finished before it are handed out,
/// then the error goes on. Copies share the computation.
class ChunkedText {
 public:
  /// The computation: writes the text into a store.
  using Producer = std::function<void(ChunkStore&)>;

  ChunkedText() = default;  ///< no chunk at all
  /// A text produced by `produce` each time it is run.
  explicit ChunkedText(Producer produce);
  /// Ready-made chunks; empty texts among them are dropped.
  static ChunkedText fromChunks(std::vector<std::string> chunks);

  /// Runs the computation, handing the finished chunks to `consume`.
  void forEachBatch(const ChunkConsumer& consume) const;
  /// Runs the computation into a store another producer is filling.
  void produceInto(ChunkStore& store) const;

 private:
  std::shared_ptr<const Producer> produce_;
};

/// All chunks, or the error of the computation.
std::vector<std::string> chunksOf(const ChunkedText& t);
/// The whole text, or the error of the computation.
std::string textOf(const ChunkedText& t);

}  // namespace sorvane
