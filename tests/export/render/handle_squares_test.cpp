// Tests of rectangle pieces and their flattening.
#include "sorvane/export/render/handle_squares.hpp"

#include <gtest/gtest.h>

namespace sorvane {
namespace {

// Checks how rectangle pieces become triangles. mergedSquareTris puts the triangles of the Tris
// pieces first and then two for each square, and sqTriangles gives the pair for one square.
// Corners are compared with exact equality, so a square made from a loop must return the loop's
// own points, not points recomputed from its frame.
bool same(R3 a, R3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool sameTri(const Triangle& s, const Triangle& t) {
  return same(s.a, t.a) && same(s.b, t.b) && same(s.c, t.c);
}

// Sets no corners, so the triangles have to come from basis, z and the ranges.
Sq frameSq(R z) {
  Sq s;
  s.basis = {R3{1, 0, 0}, R3{0, 1, 0}, R3{0, 0, 1}};
  s.z = z;
  s.xRange = {0, 1};
  s.yRange = {0, 3};
  return s;
}

TEST(MergedSquareTris, TrisFirstThenSquares) {
  Triangle t1{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, t2{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}},
      t3{{3, 0, 0}, {0, 3, 0}, {0, 0, 3}};
  std::vector<TriSquare> pieces = {frameSq(2), Tris{{t1, t2}}, frameSq(5), Tris{{t3}}};
  auto out = mergedSquareTris(pieces);
  // Three loose triangles plus two for each of the two squares: 3 + 2 * 2 = 7.
  ASSERT_EQ(out.size(), 7u);
  EXPECT_TRUE(sameTri(out[0], t1));
  EXPECT_TRUE(sameTri(out[1], t2));
  EXPECT_TRUE(sameTri(out[2], t3));
  EXPECT_TRUE(sameTri(out[3], {{0, 0, 2}, {1, 0, 2}, {0, 3, 2}}));
  EXPECT_TRUE(sameTri(out[4], {{0, 3, 2}, {1, 0, 2}, {1, 3, 2}}));
  EXPECT_TRUE(sameTri(out[5], {{0, 0, 5}, {1, 0, 5}, {0, 3, 5}}));
  EXPECT_TRUE(mergedSquareTris({}).empty());
}

TEST(MergedSquareTris, LoopSquaresUseTheLoopCorners) {
  // A parallelogram that is not a rectangle: the frame would put the corners off the loop.
  R3 a0{0, 0, 0}, a1{1, 0, 0}, a2{1.5, 1, 0}, a3{0.5, 1, 0};
  auto out = mergedSquareTris({sqFromLoopCorners(a0, a1, a2, a3)});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(sameTri(out[0], {a0, a1, a3}));
  EXPECT_TRUE(sameTri(out[1], {a3, a1, a2}));
  // A rectangle whose rebuilt corners differ from its own in the last bits.
  R3 b0{0.1, 0.7, 0.1}, b1{0.1, 0.1, 0.1}, b2{0.1, 0.1, 0.3}, b3{0.1, 0.7, 0.3};
  Sq sq = sqFromLoopCorners(b0, b1, b2, b3);
  auto own = sqTriangles(sq);
  EXPECT_TRUE(sameTri(own[0], {b0, b1, b3}));
  // With the stored corners gone, sqTriangles falls back to the frame, where rounding shows.
  sq.corners.reset();
  auto rebuilt = sqTriangles(sq);
  bool differs = !sameTri(rebuilt[0], own[0]) || !sameTri(rebuilt[1], own[1]);
  EXPECT_TRUE(differs);
  EXPECT_NEAR(rebuilt[0].a.z, b0.z, 1e-12);
}

TEST(MergedSquareTris, FlatSquareGivesDegenerateTriangles) {
  Sq s = frameSq(0);
  // Both x ends are 1, so the first two corners coincide at (1, 0, 0).
  s.xRange = {1, 1};
  auto two = sqTriangles(s);
  EXPECT_TRUE(same(two[0].a, two[0].b));
}

}  // namespace
}  // namespace sorvane
