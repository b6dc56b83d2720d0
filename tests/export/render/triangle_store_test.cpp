// Tests of the mesher's triangle store: lists sharing an arena's blocks, and their join.
#include "sorvane/export/render/triangle_store.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace sorvane::detail {
namespace {

Triangle tri(std::size_t list, std::size_t i) {
  const R a = static_cast<R>(list), b = static_cast<R>(i);
  return {{a, b, 0}, {a, b, 1}, {a, b + 0.5, 2}};
}

bool same(const Triangle& s, const Triangle& t) { return s.a == t.a && s.b == t.b && s.c == t.c; }

// Lists filled one after another from one arena, as a worker's tiles fill them, each taking
// the room the one before left; blocks hold a few hundred triangles, so lists cross them.
TEST(TriangleStore, ListsSharingBlocksJoinInOrderAndGiveTheirBlocksBack) {
  TriangleArena arena(300 * sizeof(Triangle));
  const std::size_t sizes[] = {70, 1, 0, 650, 229, 300, 64, 5};
  std::vector<std::unique_ptr<TriangleBlocks>> lists;
  for (std::size_t l = 0; l < std::size(sizes); ++l) {
    lists.push_back(std::make_unique<TriangleBlocks>());
    lists.back()->use(arena);
    for (std::size_t i = 0; i < sizes[l]; ++i) lists.back()->push(tri(l, i));
    lists.back()->finish();
    ASSERT_EQ(lists.back()->size(), sizes[l]);
  }
  arena.close();
  // Pieces in an order that is not the order of filling, each list split in two.
  std::vector<TrianglePiece> pieces;
  std::vector<Triangle> want;
  for (std::size_t l : {3, 0, 7, 5, 1, 2, 6, 4}) {
    const std::size_t half = sizes[l] / 2;
    for (auto [b, e] : {std::pair{std::size_t{0}, half}, std::pair{half, sizes[l]}}) {
      if (e > b) pieces.push_back({lists[l].get(), b, e});
      for (std::size_t i = b; i < e; ++i) want.push_back(tri(l, i));
    }
  }
  // A list's blocks go while others in them are still to be read: a miscounted block would
  // be unmapped under them, and reading it would fault.
  const TriangleMesh got = joinPieces(pieces);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) ASSERT_TRUE(same(got[i], want[i])) << i;
}

}  // namespace
}  // namespace sorvane::detail
