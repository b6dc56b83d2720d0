// Storage of the nodes that a region field prunes: bump allocation from large blocks that go
// back to the system whole when the region field goes.
//
// While an ArenaScope is alive on a thread, the nodes that pruning builds there, and their
// lists, are placed in its arena and referred to by pointers that count nothing: the region
// field holds the arena and the tree it pruned, and every node a prune builds refers only to
// nodes of the one or the other, so nothing it refers to goes before it. Their destructors never
// run; what they would free is the arena's. Outside a scope the same calls use the heap as
// make_shared and std::allocator do. Trees built on the side, in an arena of one thread that is
// reset soon, are copied into the region's arena where a PromoteScope names them, as they are
// kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace sorvane::detail {

class NodeArena {
 public:
  // A local arena takes allocations from one thread at a time, and may be reset.
  explicit NodeArena(bool local = false);
  ~NodeArena();
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;

  // The arena of the innermost live scope on this thread, or null.
  static NodeArena* active() { return slot(); }

  // Room for `bytes` bytes aligned to `align` (a power of two, at most 64), from this thread's
  // block: several threads may allocate at once. Throws std::bad_alloc.
  void* allocate(std::size_t bytes, std::size_t align) {
    Cursor& c = local_ ? own_ : cursor();
    if (c.owner == id_) {
      auto at = (reinterpret_cast<std::uintptr_t>(c.at) + (align - 1)) & ~(align - 1);
      if (at <= c.end && bytes <= c.end - at) {
        c.at = at + bytes;
        return reinterpret_cast<void*>(at);
      }
    }
    return refill(bytes);
  }

  // The bytes of all blocks taken from the system so far.
  std::size_t mapped() const;

  // Of a local arena: whether p lies in one of its blocks.
  bool holds(const void* p) const {
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    for (const Block& b : blocks_) {
      const auto lo = reinterpret_cast<std::uintptr_t>(b.p);
      if (a - lo < b.bytes) return true;
    }
    return false;
  }
  // Of a local arena: drops everything allocated, and gives back all blocks but the first.
  void reset();

 private:
  friend class ArenaScope;
  // A thread's block of the arena with id `owner`: [at, end). Arena ids are never reused, so a
  // cursor left by an arena that is gone is never taken for a live one's.
  struct Cursor {
    std::uint64_t owner = 0;
    std::uintptr_t at = 0, end = 0;
  };
  struct Block {
    void* p;
    std::size_t bytes;
  };
  static NodeArena*& slot() {
    thread_local NodeArena* a = nullptr;
    return a;
  }
  static Cursor& cursor() {
    thread_local Cursor c;
    return c;
  }
  void* refill(std::size_t bytes);

  const std::uint64_t id_;
  const bool local_;
  Cursor own_;  // a local arena's
  mutable std::mutex m_;
  std::vector<Block> blocks_;
  std::size_t mapped_ = 0;
};

// Makes `a` the arena of the nodes built on this thread while alive (none for null); scopes nest.
class ArenaScope {
 public:
  explicit ArenaScope(NodeArena* a) : prev_(NodeArena::slot()) { NodeArena::slot() = a; }
  ~ArenaScope() { NodeArena::slot() = prev_; }
  ArenaScope(const ArenaScope&) = delete;
  ArenaScope& operator=(const ArenaScope&) = delete;

 private:
  NodeArena* prev_;
};

// While alive on a thread, what refer takes from `from`, a local arena, it copies into the
// arena in force: a node built on the side that is kept.
class PromoteScope {
 public:
  explicit PromoteScope(const NodeArena* from) : prev_(slot()) { slot() = from; }
  ~PromoteScope() { slot() = prev_; }
  PromoteScope(const PromoteScope&) = delete;
  PromoteScope& operator=(const PromoteScope&) = delete;
  static const NodeArena* from() { return slot(); }

 private:
  static const NodeArena*& slot() {
    thread_local const NodeArena* a = nullptr;
    return a;
  }
  const NodeArena* prev_;
};

// The allocator of a node's lists: the arena in force where the list is made, else the heap. A
// copy of a list takes the arena in force where it is made.
template <class T>
struct NodeAlloc {
  using value_type = T;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;

  NodeArena* arena = NodeArena::active();

  NodeAlloc() = default;
  template <class U>
  NodeAlloc(const NodeAlloc<U>& o) noexcept : arena(o.arena) {}  // NOLINT: rebinding

  T* allocate(std::size_t n) {
    if (!arena) return std::allocator<T>{}.allocate(n);
    if (n > static_cast<std::size_t>(-1) / 2 / sizeof(T)) throw std::bad_array_new_length();
    constexpr std::size_t align = alignof(T) < 64 ? alignof(T) : 64;
    static_assert(alignof(T) <= 64);
    return static_cast<T*>(arena->allocate(n * sizeof(T), align));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (!arena) std::allocator<T>{}.deallocate(p, n);
  }
  NodeAlloc select_on_container_copy_construction() const { return {}; }
  template <class U>
  bool operator==(const NodeAlloc<U>& o) const noexcept {
    return arena == o.arena;
  }
};

template <class T>
using NodeVector = std::vector<T, NodeAlloc<T>>;

// A shared T made as make_shared makes it, or, in an arena, placed there and counting nothing.
template <class T, class... A>
std::shared_ptr<const T> makeShared(A&&... a) {
  if (NodeArena* arena = NodeArena::active()) {
    static_assert(alignof(T) <= 64);
    void* m = arena->allocate(sizeof(T), alignof(T));
    const T* p = ::new (m) T(std::forward<A>(a)...);
    return std::shared_ptr<const T>(std::shared_ptr<const T>(), p);
  }
  return std::make_shared<const T>(std::forward<A>(a)...);
}

// A pointer to p's object for use within a prune: in an arena, one that counts nothing (and
// takes no atomic step on a counter other threads share), else a copy of p.
template <class T>
std::shared_ptr<T> alias(const std::shared_ptr<T>& p) {
  if (NodeArena::active()) return std::shared_ptr<T>(std::shared_ptr<T>(), p.get());
  return p;
}

// The copy of an object of a side arena in the arena in force; nodes say how they copy.
template <class T>
struct ArenaCopy {
  static std::shared_ptr<T> copy(const std::shared_ptr<T>& p) {
    return makeShared<std::remove_const_t<T>>(*p);
  }
};

// A reference to p's object for a node being built: as alias gives it, or a copy of it in the
// arena in force where a PromoteScope names the arena it lies in.
template <class T>
std::shared_ptr<T> refer(const std::shared_ptr<T>& p) {
  if (!NodeArena::active()) return p;
  const NodeArena* from = PromoteScope::from();
  if (from && from->holds(p.get())) return ArenaCopy<T>::copy(p);
  return std::shared_ptr<T>(std::shared_ptr<T>(), p.get());
}
template <class T>
std::shared_ptr<T> refer(std::shared_ptr<T>&& p) {
  if (!NodeArena::active()) return std::move(p);
  return refer(static_cast<const std::shared_ptr<T>&>(p));
}

}  // namespace sorvane::detail
