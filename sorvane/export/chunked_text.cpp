// ChunkedText and its chunk store.
#include "sorvane/export/chunked_text.hpp"

#include <cstring>
#include <utility>

namespace sorvane {

// Producers write into one growing buffer through reserve and commit and mark chunk ends; the
// store passes finished chunks to a consumer in batches. forEachBatch creates a store, runs the
// producer and flushes what remains, while produceInto runs it in a store already in use, so its
// text continues the open chunk there. The store keeps only a reference to the consumer, which
// must outlive it.
ChunkStore::ChunkStore(const ChunkConsumer& consume) : consume_(consume) {
  sizes_.reserve(kDrainBytes / 64);
}

// Moves the text to a larger buffer, so a pointer from an earlier reserve is dead afterwards.
void ChunkStore::grow(std::size_t n) {
  std::size_t want = cap_ == 0 ? kDrainBytes + 32768 : 2 * cap_;
  while (want - used_ < n) want *= 2;
  std::unique_ptr<char[]> bigger(new char[want]);
  if (used_ != 0) std::memcpy(bigger.get(), data_.get(), used_);
  data_ = std::move(bigger);
  cap_ = want;
}

void ChunkStore::drain() {
  if (start_ == 0) return;
  ChunkBatch batch{std::string_view(data_.get(), start_), sizes_};
  try {
    consume_(batch);
  } catch (...) {
    consumerFailed_ = true;
    throw;
  }
  // The open chunk slides to the front; the two ranges may overlap, hence memmove.
  std::memmove(data_.get(), data_.get() + start_, used_ - start_);
  used_ -= start_;
  start_ = 0;
  sizes_.clear();
}

void ChunkStore::drainAfterFailure() {
  // If the consumer threw, its batch is still in the buffer, and draining again would hand it over
  // twice.
  if (!consumerFailed_) drain();
}

ChunkedText::ChunkedText(Producer produce)
    : produce_(std::make_shared<const Producer>(std::move(produce))) {}

ChunkedText ChunkedText::fromChunks(std::vector<std::string> chunks) {
  return ChunkedText([chunks = std::move(chunks)](ChunkStore& store) {
    for (const std::string& c : chunks) {
      std::memcpy(store.reserve(c.size()), c.data(), c.size());
      store.commit(c.size());
      store.closeChunk();
      store.maybeDrain();
    }
  });
}

void ChunkedText::produceInto(ChunkStore& store) const {
  if (produce_) (*produce_)(store);
}

void ChunkedText::forEachBatch(const ChunkConsumer& consume) const {
  if (!produce_) return;
  ChunkStore store(consume);
  try {
    (*produce_)(store);
  } catch (...) {
    // The open chunk is not closed first, so its unfinished text is never handed out.
    store.drainAfterFailure();
    throw;
  }
  store.closeChunk();
  store.drain();
}

std::vector<std::string> chunksOf(const ChunkedText& t) {
  std::vector<std::string> out;
  t.forEachBatch([&](const ChunkBatch& b) {
    std::size_t at = 0;
    for (std::size_t n : b.sizes) {
      out.emplace_back(b.text.substr(at, n));
      at += n;
    }
  });
  return out;
}

std::string textOf(const ChunkedText& t) {
  std::string out;
  t.forEachBatch([&](const ChunkBatch& b) { out.append(b.text); });
  return out;
}

}  // namespace sorvane
