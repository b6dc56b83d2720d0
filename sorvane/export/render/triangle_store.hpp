// The mesher's triangle store: each tile of the grid keeps the triangles it makes in lists of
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

// Blocks of huge pages shared by the triangle lists of the tiles one worker runs one after
// another: a list that runs out of room takes the rest of a block that a finished list left,
// or a fresh block. So only a worker's last block is left part unused, and every tile can keep
// huge pages, which fault, and go back, hundreds of times cheaper than small ones. A block is
// unmapped once every list in it has been copied. Used on one thread at a time.
class TriangleArena {
 public:
  explicit TriangleArena(std::size_t blockBytes)
      : bytes_(blockBytes), cap_(blockBytes / sizeof(Triangle)) {}
  TriangleArena(const TriangleArena&) = delete;
  TriangleArena& operator=(const TriangleArena&) = delete;
  ~TriangleArena();

  // Room for at least one triangle, which the caller holds until it leaves the block.
  struct Room {
    Triangle* begin;
    std::size_t count;
    std::uint32_t block;
  };
  Room take();
  // The unused end of a held room, for a later take.
  void giveBack(const Room& rest);
  // Ends a hold on a block; the last one unmaps it.
  void leave(std::uint32_t block);
  // No more takes: the rests given back are let go.
  void close();

 private:
  struct Block {
    void* base;
    std::size_t holds;  // rooms taken from it and rests kept, not yet left
  };
  std::size_t bytes_, cap_;  // of every block
  std::vector<Block> blocks_;
  std::vector<Room> rests_;
};

// Triangles appended in order into rooms of an arena.
class TriangleBlocks {
 public:
  TriangleBlocks() = default;
  TriangleBlocks(const TriangleBlocks&) = delete;
  TriangleBlocks& operator=(const TriangleBlocks&) = delete;

  // The arena new room comes from; set before the first push.
  void use(TriangleArena& a) { arena_ = &a; }
  void push(const Triangle& t) {
    if (at_ == end_) grow();
    std::memcpy(static_cast<void*>(at_++), &t, sizeof t);
    ++size_;
  }
  std::size_t size() const { return size_; }
  // Gives the room after the last triangle back to the arena: no more pushes.
  void finish();

  // Calls fn(span, end) for the triangles [b, e), one span per room they cross; end is the
  // index after the span's last triangle.
  template <class Fn>
  void forSpans(std::size_t b, std::size_t e, Fn fn) const {
    if (b >= e) return;
    auto r = std::upper_bound(rooms_.begin(), rooms_.end(), b,
                              [](std::size_t i, const Room& q) { return i < q.first; }) -
             1;
    for (; b < e; ++r) {
      std::size_t off = b - r->first, m = std::min(r->count - off, e - b);
      fn(std::span<const Triangle>(r->begin + off, m), b + m);
      b += m;
    }
  }
  // Leaves the rooms whose triangles all lie below triangle n: they have been copied.
  void releaseBelow(std::size_t n) {
    for (; released_ < rooms_.size() &&
           rooms_[released_].first +
                   std::min(rooms_[released_].count, size_ - rooms_[released_].first) <=
               n;
         ++released_)
      arena_->leave(rooms_[released_].block);
  }

 private:
  struct Room {
    Triangle* begin;
    std::size_t first, count;  // index of the first triangle, and the room's size
    std::uint32_t block;
  };
  void grow();
  TriangleArena* arena_ = nullptr;
  std::vector<Room> rooms_;
  Triangle* at_ = nullptr;
  Triangle* end_ = nullptr;
  std::size_t size_ = 0;
  std::size_t released_ = 0;  // rooms below this one are left
};

// A run of the final list: triangles [begin, end) of one tile's blocks.
struct TrianglePiece {
  TriangleBlocks* from;
  std::size_t begin, end;
};

// The triangles of the pieces in order, without the fin pairs among them, as one list. Each
// list leaves its rooms once they are copied, so the blocks and the whole list are never held
// at once.
TriangleMesh joinPieces(const std::vector<TrianglePiece>& pieces);

}  // namespace sorvane::detail
