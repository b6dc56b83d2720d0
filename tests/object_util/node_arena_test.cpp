// Tests of the arenas of pruned nodes: aligned room that no two allocations share, from several
// threads at once; shared pointers that count nothing inside a scope and copies outside; and
// copies into the arena in force of what a side arena holds.
#include "sorvane/object_util/node_arena.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace sorvane::detail {
namespace {

TEST(NodeArena, AllocationsAreAlignedAndApartOnEveryThread) {
  struct Case {
    std::size_t bytes, align;
  } cases[] = {{1, 1}, {7, 8}, {24, 8}, {72, 16}, {200, 64}, {4096, 8}, {100000, 16}};
  NodeArena arena;
  struct Piece {
    unsigned char* p;
    std::size_t bytes;
    unsigned char mark;
  };
  std::vector<std::vector<Piece>> pieces(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < pieces.size(); ++t) {
    threads.emplace_back([&, t] {
      ArenaScope scope(&arena);
      for (int round = 0; round < 200; ++round) {
        for (const Case& c : cases) {
          auto* p = static_cast<unsigned char*>(NodeArena::active()->allocate(c.bytes, c.align));
          EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % c.align, 0u);
          const auto mark = static_cast<unsigned char>(t * 64 + pieces[t].size() % 61 + 1);
          std::memset(p, mark, c.bytes);
          pieces[t].push_back({p, c.bytes, mark});
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  // Every piece still holds its own mark: no other allocation wrote over it.
  for (const auto& ps : pieces) {
    for (const Piece& q : ps) {
      for (std::size_t i = 0; i < q.bytes; i += 97) ASSERT_EQ(q.p[i], q.mark);
      ASSERT_EQ(q.p[q.bytes - 1], q.mark);
    }
  }
  EXPECT_GT(arena.mapped(), 4u * 200 * 100000);
  EXPECT_EQ(NodeArena::active(), nullptr);
}

TEST(NodeArena, InAScopeSharedPointersCountNothing) {
  const auto outside = makeShared<std::vector<int>>(3, 7);
  EXPECT_EQ(outside.use_count(), 1);
  EXPECT_EQ(refer(outside).use_count(), 2);
  EXPECT_EQ(alias(outside).use_count(), 2);
  NodeArena local(true);
  {
    ArenaScope scope(&local);
    const auto inside = makeShared<NodeVector<int>>(std::size_t{5}, 9);
    EXPECT_EQ(inside.use_count(), 0);
    EXPECT_TRUE(local.holds(inside.get()));
    EXPECT_TRUE(local.holds(inside->data()));
    EXPECT_EQ((*inside)[4], 9);
    // References to what the region holds count nothing, and leave its counts as they were.
    for (const auto& r : {refer(outside), alias(outside)}) {
      EXPECT_EQ(r.get(), outside.get());
      EXPECT_EQ(r.use_count(), 0);
    }
    EXPECT_EQ(outside.use_count(), 1);
  }
  // Lists made outside a scope are the heap's.
  NodeVector<int> heap(4, 1);
  EXPECT_FALSE(local.holds(heap.data()));
}

TEST(NodeArena, KeptObjectsOfASideArenaAreCopied) {
  NodeArena region, side(true);
  std::shared_ptr<const NodeVector<int>> built;
  {
    ArenaScope scope(&side);
    built = makeShared<NodeVector<int>>(std::size_t{3}, 4);
  }
  const auto other = std::make_shared<const NodeVector<int>>(std::size_t{2}, 5);
  ArenaScope scope(&region);
  {
    PromoteScope promote(&side);
    const auto kept = refer(built);
    EXPECT_NE(kept.get(), built.get());
    EXPECT_FALSE(side.holds(kept.get()));
    EXPECT_FALSE(side.holds(kept->data()));
    EXPECT_EQ(*kept, *built);
    // Only what lies in the side arena is copied; alias never copies.
    EXPECT_EQ(refer(other).get(), other.get());
    EXPECT_EQ(alias(built).get(), built.get());
  }
  EXPECT_EQ(refer(built).get(), built.get());
  // A reset side arena starts again in its first block.
  const std::size_t first = side.mapped();
  side.reset();
  EXPECT_EQ(side.mapped(), first);
  ArenaScope again(&side);
  const auto next = makeShared<NodeVector<int>>(std::size_t{1}, 6);
  EXPECT_TRUE(side.holds(next.get()));
}

}  // namespace
}  // namespace sorvane::detail
