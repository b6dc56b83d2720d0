// Tests of the mesher's triangle store: lists sharing an arena's blocks, and their join.
#include "sorvane/export/render/triangle_store.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "sorvane/export/render/mesh_filter.hpp"

namespace sorvane::detail {
namespace {

Triangle tri(std::size_t list, std::size_t i) {
  const R a = static_cast<R>(list), b = static_cast<R>(i);
  return {{a, b, 0}, {a, b, 1}, {a, b + 0.5, 2}};
}

bool same(const Triangle& s, const Triangle& t) { return s.a == t.a && s.b == t.b && s.c == t.c; }

// The lists of a tile, filled one after another from one arena as a worker's tiles fill
// them, each taking the room the one before left; blocks hold a few hundred triangles, the
// first fewer, so lists cross them, and the keys share the blocks.
TEST(TriangleStore, ListsSharingBlocksJoinInOrderAndGiveTheirBlocksBack) {
  TriangleArena arena(300 * sizeof(Triangle), 100 * sizeof(Triangle));
  const std::size_t sizes[] = {70, 1, 0, 650, 229, 300, 64, 5};
  // Triangle 7 of list 4 is the opposite of triangle 100 of list 3: a fin pair, both dropped.
  auto made = [&](std::size_t l, std::size_t i) {
    if (l == 4 && i == 7) {
      Triangle t = tri(3, 100);
      return Triangle{t.a, t.c, t.b};
    }
    return tri(l, i);
  };
  std::vector<std::unique_ptr<TriangleBlocks>> lists;
  std::vector<std::unique_ptr<KeyBlocks>> keys;
  for (std::size_t l = 0; l < std::size(sizes); ++l) {
    lists.push_back(std::make_unique<TriangleBlocks>());
    keys.push_back(std::make_unique<KeyBlocks>());
    lists.back()->use(arena);
    keys.back()->use(arena);
    for (std::size_t i = 0; i < sizes[l]; ++i) {
      lists.back()->push(made(l, i));
      keys.back()->push(finKey(made(l, i)));
    }
    lists.back()->finish();
    keys.back()->finish();
    ASSERT_EQ(lists.back()->size(), sizes[l]);
  }
  arena.close();
  // Pieces in an order that is not the order of filling, each list split in two.
  std::vector<TrianglePiece> pieces;
  std::vector<Triangle> want;
  for (std::size_t l : {3, 0, 7, 5, 1, 2, 6, 4}) {
    const std::size_t half = sizes[l] / 2;
    for (auto [b, e] : {std::pair{std::size_t{0}, half}, std::pair{half, sizes[l]}}) {
      if (e > b) pieces.push_back({lists[l].get(), keys[l].get(), b, e});
      for (std::size_t i = b; i < e; ++i) {
        if (!(l == 3 && i == 100) && !(l == 4 && i == 7)) want.push_back(tri(l, i));
      }
    }
  }
  // Blocks go while other lists in them are still to be read: a block miscounted would be
  // unmapped under them.
  const TriangleMesh got = joinPieces(pieces);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) ASSERT_TRUE(same(got[i], want[i])) << i;
}

}  // namespace
}  // namespace sorvane::detail
