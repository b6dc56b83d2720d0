// The mesher's triangle store: triangles kept in large blocks while meshing, and copied into the
// final list without the ones a mask drops.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "sorvane/definitions.hpp"
#include "sorvane/export/render/pages.hpp"

namespace sorvane::detail {

// Triangles kept in large blocks while meshing, so the final list is allocated once. Room
// is handed out in order and filled later, from any thread.
class TriangleStore {
 public:
  static constexpr std::size_t kBits = 18;
  static constexpr std::size_t kBlock = std::size_t{1} << kBits;

  // Where n triangles go, one span per block they cross.
  class Range {
   public:
    // Writes the triangles after what was written before.
    void put(const std::vector<Triangle>& ts) {
      for (std::size_t i = 0; i < ts.size();) {
        while (spans_[k_].empty()) ++k_;
        std::span<Triangle>& sp = spans_[k_];
        std::size_t m = std::min(sp.size(), ts.size() - i);
        std::uninitialized_copy_n(ts.data() + i, m, sp.data());
        sp = sp.subspan(m);
        i += m;
      }
    }

   private:
    friend class TriangleStore;
    std::vector<std::span<Triangle>> spans_;
    std::size_t k_ = 0;
  };

  // Makes room for n more triangles, not yet written.
  Range grow(std::size_t n) {
    Range r;
    std::size_t at = size_;
    size_ += n;
    // The first block stays in small pages: a small mesh then touches a few of them
    // rather than clearing a 2 MB page in every list.
    while (blocks_.size() * kBlock < size_)
      blocks_.push_back(std::make_unique<Block>(!blocks_.empty()));
    while (at < size_) {
      std::size_t b = at >> kBits, off = at & (kBlock - 1);
      std::size_t m = std::min(kBlock - off, size_ - at);
      r.spans_.emplace_back(blocks_[b]->data() + off, m);
      at += m;
    }
    return r;
  }
  std::size_t size() const { return size_; }
  std::size_t blocks() const { return blocks_.size(); }
  const Triangle* block(std::size_t b) const { return blocks_[b]->data(); }
  std::size_t blockSize(std::size_t b) const { return std::min(kBlock, size_ - b * kBlock); }
  const Triangle& operator[](std::size_t i) const {
    return blocks_[i >> kBits]->data()[i & (kBlock - 1)];
  }
  void release(std::size_t b) { blocks_[b].reset(); }
  void clear() {
    blocks_.clear();
    size_ = 0;
  }

 private:
  // Raw storage: the triangles are created by put, so nothing touches the memory before.
  struct Block {
    static constexpr std::size_t kBytes = kBlock * sizeof(Triangle);
    explicit Block(bool hugePages)
        : p(static_cast<Triangle*>(::operator new (kBytes, std::align_val_t{kHugePage}))) {
      if (hugePages) adviseHugePages(p, kBytes);
    }
    ~Block() { ::operator delete (p, std::align_val_t{kHugePage}); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    Triangle* data() const { return p; }
    Triangle* p;
  };
  std::vector<std::unique_ptr<Block>> blocks_;
  std::size_t size_ = 0;
};

// Appends the triangles of t[0..m) not marked in skip, in runs.
void appendKept(const Triangle* t, const std::uint8_t* skip, std::size_t m, TriangleMesh& out);

// appendKept in pieces on all threads. The list grows by one block at a time (its room is
// reserved), so the blocks not yet copied and the whole list are never held at once.
void appendKeptParallel(const Triangle* t, const std::uint8_t* skip, std::size_t m,
                        TriangleMesh& out);

}  // namespace sorvane::detail
