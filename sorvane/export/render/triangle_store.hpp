// The mesher's triangle store: each tile of the grid keeps the triangles it makes in blocks of
// its own, and the final list is put together from them in grid order, without the ones a mask
// drops.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "sorvane/definitions.hpp"

namespace sorvane::detail {

// Triangles appended in order into blocks of pages mapped for them: a page is first touched
// when written, and goes back to the system when its block is freed, so the room a block leaves
// unused costs nothing, and what is freed while the final list grows is given back at once.
// Blocks lie in 2 MB pages where asked.
class TriangleBlocks {
 public:
  TriangleBlocks(std::size_t blockBytes, bool hugePages)
      : blockBytes_(blockBytes), hugePages_(hugePages) {}
  TriangleBlocks(const TriangleBlocks&) = delete;
  TriangleBlocks& operator=(const TriangleBlocks&) = delete;
  ~TriangleBlocks() {
    for (Block& b : blocks_) free(b);
  }

  void push(const Triangle& t) {
    if (at_ == end_) grow();
    std::memcpy(static_cast<void*>(at_++), &t, sizeof t);
    ++size_;
  }
  std::size_t size() const { return size_; }

  // Calls fn(span, end) for the triangles [b, e), one span per block they cross; end is the
  // index after the span's last triangle.
  template <class Fn>
  void forSpans(std::size_t b, std::size_t e, Fn fn) const {
    std::size_t k = blockOf(b);
    while (b < e) {
      const Block& blk = blocks_[k++];
      std::size_t off = b - blk.start, m = std::min(blk.cap - off, e - b);
      fn(std::span<const Triangle>(blk.p + off, m), b + m);
      b += m;
    }
  }
  // Frees the blocks whose triangles all lie below triangle n: they have been copied.
  void releaseBelow(std::size_t n) {
    for (; released_ < blocks_.size(); ++released_) {
      Block& b = blocks_[released_];
      if (std::min(b.start + b.cap, size_) > n) break;
      free(b);
    }
  }

 private:
  struct Block {
    Triangle* p;
    std::size_t start, cap, bytes;
  };
  void grow();
  void free(Block& b);
  std::size_t blockOf(std::size_t i) const {
    std::size_t lo = 0, hi = blocks_.size();
    while (hi - lo > 1) {
      std::size_t mid = (lo + hi) / 2;
      (blocks_[mid].start <= i ? lo : hi) = mid;
    }
    return lo;
  }
  std::size_t blockBytes_;
  bool hugePages_;
  std::vector<Block> blocks_;
  Triangle* at_ = nullptr;
  Triangle* end_ = nullptr;
  std::size_t size_ = 0;
  std::size_t released_ = 0;  // blocks below this one are freed
};

// A run of the final list: triangles [begin, end) of one tile's blocks.
struct TrianglePiece {
  TriangleBlocks* from;
  std::size_t begin, end;
};

// The triangles of the pieces in order, without the fin pairs among them, as one list. Each
// block goes back once copied, so the blocks and the whole list are never held at once.
TriangleMesh joinPieces(const std::vector<TrianglePiece>& pieces);

}  // namespace sorvane::detail
