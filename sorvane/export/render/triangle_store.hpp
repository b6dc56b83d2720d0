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

// Triangles appended in order into blocks of raw storage, which is first touched when written.
class TriangleBlocks {
 public:
  static constexpr std::size_t kBits = 12;
  static constexpr std::size_t kBlock = std::size_t{1} << kBits;

  void push(const Triangle& t) {
    if (size_ == blocks_.size() * kBlock)
      blocks_.emplace_back(static_cast<Triangle*>(::operator new(kBlock * sizeof(Triangle))));
    std::memcpy(blocks_[size_ >> kBits].get() + (size_ & (kBlock - 1)), &t, sizeof t);
    ++size_;
  }
  std::size_t size() const { return size_; }

  // Calls fn(span, end) for the triangles [b, e), one span per block they cross; end is the
  // index after the span's last triangle.
  template <class Fn>
  void forSpans(std::size_t b, std::size_t e, Fn fn) const {
    while (b < e) {
      std::size_t off = b & (kBlock - 1), m = std::min(kBlock - off, e - b);
      fn(std::span<const Triangle>(blocks_[b >> kBits].get() + off, m), b + m);
      b += m;
    }
  }
  // Frees the blocks that lie wholly below triangle n: they have been copied.
  void releaseBelow(std::size_t n) {
    for (; released_ < blocks_.size() && (released_ + 1) * kBlock <= n; ++released_)
      blocks_[released_].reset();
  }

 private:
  struct Free {
    void operator()(Triangle* p) const { ::operator delete(p); }
  };
  std::vector<std::unique_ptr<Triangle, Free>> blocks_;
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
