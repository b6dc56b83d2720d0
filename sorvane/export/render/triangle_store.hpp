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
      : bytes_(blockBytes), cap_(blockBytes / sizeof(Triangle)), hugePages_(hugePages) {}
  TriangleBlocks(const TriangleBlocks&) = delete;
  TriangleBlocks& operator=(const TriangleBlocks&) = delete;
  ~TriangleBlocks() {
    for (Triangle*& b : blocks_) free(b);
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
    while (b < e) {
      std::size_t off = b % cap_, m = std::min(cap_ - off, e - b);
      fn(std::span<const Triangle>(blocks_[b / cap_] + off, m), b + m);
      b += m;
    }
  }
  // Frees the blocks whose triangles all lie below triangle n: they have been copied.
  void releaseBelow(std::size_t n) {
    for (; released_ < blocks_.size() && std::min((released_ + 1) * cap_, size_) <= n; ++released_)
      free(blocks_[released_]);
  }

 private:
  void grow();
  void free(Triangle*& block);
  bool huge() const;
  std::size_t bytes_, cap_;  // of every block
  bool hugePages_;
  std::vector<Triangle*> blocks_;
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
