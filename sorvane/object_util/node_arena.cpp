// Storage of the nodes that a region field prunes.
#include "sorvane/object_util/node_arena.hpp"

#include <algorithm>
#include <atomic>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace sorvane::detail {

namespace {

// A thread's block: large enough that taking one is rare, small enough that the part left over
// on each thread at the end costs little.
constexpr std::size_t kBlock = std::size_t{256} << 10;

std::atomic<std::uint64_t> nextArena{1};

// Fresh pages from the system, faulted in at once: a block is filled from end to end.
void* mapBlock(std::size_t bytes) {
#if defined(__linux__)
  void* m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE,
                 -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  return m;
#else
  return ::operator new (bytes, std::align_val_t{64});
#endif
}

void unmapBlock(void* p, std::size_t bytes) {
#if defined(__linux__)
  munmap(p, bytes);
#else
  (void)bytes;
  ::operator delete (p, std::align_val_t{64});
#endif
}

}  // namespace

NodeArena::NodeArena(bool local)
    : id_(nextArena.fetch_add(1, std::memory_order_relaxed)), local_(local) {}

NodeArena::~NodeArena() {
  for (const Block& b : blocks_) unmapBlock(b.p, b.bytes);
}

void NodeArena::reset() {
  // A large block of its own is not kept.
  if (blocks_.empty() || blocks_[0].bytes != kBlock) {
    for (const Block& b : blocks_) unmapBlock(b.p, b.bytes);
    blocks_.clear();
    mapped_ = 0;
    own_ = {};
    return;
  }
  for (std::size_t i = 1; i < blocks_.size(); ++i) unmapBlock(blocks_[i].p, blocks_[i].bytes);
  blocks_.resize(1);
  mapped_ = blocks_[0].bytes;
  const auto at = reinterpret_cast<std::uintptr_t>(blocks_[0].p);
  own_ = {id_, at, at + blocks_[0].bytes};
}

std::size_t NodeArena::mapped() const {
  std::lock_guard<std::mutex> lock(m_);
  return mapped_;
}

void* NodeArena::refill(std::size_t bytes) {
  if (bytes > (std::size_t{1} << 62)) throw std::bad_alloc();
  // A large request takes a block of its own, and the thread goes on with the one it has.
  const bool own = bytes > kBlock / 4;
  const std::size_t size = own ? (bytes + 4095) & ~std::size_t{4095} : kBlock;
  void* p = mapBlock(size);
  try {
    std::lock_guard<std::mutex> lock(m_);
    blocks_.push_back({p, size});
    mapped_ += size;
  } catch (...) {
    unmapBlock(p, size);
    throw;
  }
  // Blocks are at least 64-byte aligned, which covers every alignment asked for.
  auto at = reinterpret_cast<std::uintptr_t>(p);
  if (!own) (local_ ? own_ : cursor()) = {id_, at + bytes, at + size};
  return p;
}

}  // namespace sorvane::detail
