// The mesher's triangle store: each tile of the grid keeps the triangles it makes in lists of
// its own, and the final list is put together from them in grid order, without the ones a mask
// drops.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <type_traits>
#include <vector>

#include "sorvane/definitions.hpp"
#include "sorvane/export/render/pages.hpp"

namespace sorvane::detail {

// Blocks of huge pages shared by lists that are copied at about the same time, such as those
// of one run of slabs. A list that runs out of room takes a room about as large as itself from
// the rest of the blocks: the end of the block in use, or what a finished list left unused. So
// every list can keep huge pages, which fault, and go back, hundreds of times cheaper than
// small ones, and yet only the last block is left part unused. The first block is of small
// pages, and may be smaller, so that an arena that holds little touches little and one that
// holds much soon has huge pages. A block goes back once every list in it has been copied
// (its huge pages to the pool, to back the joined list), so lists copied far apart would hold
// each other's blocks. Lists on several threads may take
// and give back rooms at once.
class TriangleArena {
 public:
  // Blocks of huge pages go to the pool once every list in them has been copied.
  TriangleArena(std::size_t blockBytes, std::size_t firstBytes, PagePool& pool)
      : bytes_(std::max(blockBytes, kLeastRest)),
        firstBytes_(std::clamp(firstBytes, kLeastRest, bytes_)),
        pool_(pool) {}
  TriangleArena(const TriangleArena&) = delete;
  TriangleArena& operator=(const TriangleArena&) = delete;
  ~TriangleArena();

  // Bytes [begin, end) of a block, which the taker holds until it leaves the block.
  struct Room {
    std::byte* begin;
    std::byte* end;
    std::uint32_t block;
  };
  // Room of about `want` bytes (at least kLeastRest, at most a block).
  Room take(std::size_t want);
  static constexpr std::size_t kLeastRest = 4096;
  // The unused end of a held room, for a later take.
  void giveBack(const Room& rest);
  std::size_t blockBytes() const { return bytes_; }
  // Ends a hold on a block; the last one gives its pages back.
  void leave(std::uint32_t block);
  // No more takes: the rests given back are let go.
  void close();

 private:
  struct Block {
    void* base;         // null once given to the pool
    std::size_t holds;  // rooms taken from it and rests kept, not yet left
  };
  // Block i's pages: the first's are small.
  static bool huge(std::size_t i) { return i > 0; }
  std::size_t bytesOf(std::size_t i) const { return huge(i) ? bytes_ : firstBytes_; }
  std::size_t bytes_;       // of every block but the first
  std::size_t firstBytes_;  // of the first
  PagePool& pool_;
  std::vector<Block> blocks_;
  std::vector<Room> rests_;
  std::mutex m_;
};

// Values of a trivially copyable T appended in order into rooms of an arena.
template <class T>
class BlockList {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= TriangleArena::kLeastRest / 2);

 public:
  BlockList() = default;
  BlockList(const BlockList&) = delete;
  BlockList& operator=(const BlockList&) = delete;

  // The arena new room comes from; set before the first push.
  void use(TriangleArena& a) { arena_ = &a; }
  void push(const T& t) {
    if (at_ == end_) grow();
    std::memcpy(static_cast<void*>(at_++), &t, sizeof t);
    ++size_;
  }
  std::size_t size() const { return size_; }
  // Gives the room after the last value back to the arena: no more pushes.
  void finish() {
    if (rooms_.empty() || !roomEnd_) return;
    Room& last = rooms_.back();
    last.count = static_cast<std::size_t>(at_ - last.begin);
    arena_->giveBack({reinterpret_cast<std::byte*>(at_), roomEnd_, last.block});
    end_ = at_;
    roomEnd_ = nullptr;
  }

  // Calls fn(span, end) for the values [b, e), one span per room they cross; end is the index
  // after the span's last value.
  template <class Fn>
  void forSpans(std::size_t b, std::size_t e, Fn fn) const {
    if (b >= e) return;
    auto r = std::upper_bound(rooms_.begin(), rooms_.end(), b,
                              [](std::size_t i, const Room& q) { return i < q.first; }) -
             1;
    for (; b < e; ++r) {
      std::size_t off = b - r->first, m = std::min(r->count - off, e - b);
      fn(std::span<const T>(r->begin + off, m), b + m);
      b += m;
    }
  }
  // Leaves the rooms whose values all lie below value n: they have been copied.
  void releaseBelow(std::size_t n) {
    for (; released_ < rooms_.size() && endOf(rooms_[released_]) <= n; ++released_)
      arena_->leave(rooms_[released_].block);
  }

 private:
  struct Room {
    T* begin;
    std::size_t first, count;  // index of the first value, and the room's size
    std::uint32_t block;
  };
  std::size_t endOf(const Room& r) const { return r.first + std::min(r.count, size_ - r.first); }
  void grow() {
    if (rooms_.size() == rooms_.capacity()) rooms_.reserve(2 * rooms_.size() + 4);
    // A list's rooms grow with it, so that a small list touches few pages and a large one
    // takes few rooms.
    TriangleArena::Room r =
        arena_->take(std::min(std::max(size_ * sizeof(T), kFirstRoom), arena_->blockBytes()));
    // A rest another list left may start off T's alignment.
    auto a = reinterpret_cast<std::uintptr_t>(r.begin);
    std::byte* begin = r.begin + ((alignof(T) - a % alignof(T)) % alignof(T));
    const std::size_t count = static_cast<std::size_t>(r.end - begin) / sizeof(T);
    T* p = std::launder(reinterpret_cast<T*>(begin));
    rooms_.push_back({p, size_, count, r.block});
    at_ = p;
    end_ = p + count;
    roomEnd_ = r.end;
  }
  static constexpr std::size_t kFirstRoom = std::size_t{64} << 10;
  TriangleArena* arena_ = nullptr;
  std::vector<Room> rooms_;
  T* at_ = nullptr;
  T* end_ = nullptr;
  std::byte* roomEnd_ = nullptr;  // of the last room, until finished
  std::size_t size_ = 0;
  std::size_t released_ = 0;  // rooms below this one are left
};

// The corners of a parallelogram loop, whose two triangles loopCornerTriangles makes: two thirds
// of their room. A quad keeps both places in the final list, and a degenerate triangle of it is
// left out there.
struct Quad {
  R3 a0, a1, a2, a3;
};

using TriangleBlocks = BlockList<Triangle>;
using QuadBlocks = BlockList<Quad>;

// A run of the final list: triangles [begin, end) of one tile's list, or with from null, the
// triangles of quads [begin, end) of a list of quads.
struct TrianglePiece {
  TriangleBlocks* from;
  std::size_t begin, end;
  QuadBlocks* quads = nullptr;
};

// The triangles of the pieces in order, without the fin pairs among them, as one list. Each
// list leaves its rooms once they are copied, so the blocks and the whole list are never held
// at once; the pages of the blocks left, which the lists' arenas give to the pool, back the
// list as it grows.
TriangleMesh joinPieces(const std::vector<TrianglePiece>& pieces, PagePool& pool);

// The same triangles handed out instead: count gets their number, then each gets them in
// order, a run at a time. Each list leaves its rooms once they are handed out, and the pool
// gives their pages back to the system, so the blocks shrink as the triangles go.
void streamPieces(const std::vector<TrianglePiece>& pieces, PagePool& pool,
                  const std::function<void(std::size_t)>& count,
                  const std::function<void(std::span<const Triangle>)>& each);

}  // namespace sorvane::detail
