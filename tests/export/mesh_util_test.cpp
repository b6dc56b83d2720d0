// Tests of the mesh point utilities.
#include "sorvane/export/mesh_util.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace sorvane {
namespace {

// Checks the point helpers on inputs whose results can be worked out by hand: averages of points,
// the normal a distance field gives at a point, and a triangle with its corners moved and normed.
// The unit sphere serves as the curved field, next to a constant and a linear one.
R sphere(R3 p) { return std::sqrt((p.x * p.x + p.y * p.y) + p.z * p.z) - 1; }

TEST(Centroid, ScalesByTheReciprocal) {
  R2 one = centroid(std::vector<R2>{{3, 4}});
  EXPECT_EQ(one.x, 3);
  EXPECT_EQ(one.y, 4);
  R2 two = centroid(std::vector<R2>{{0, 0}, {2, 4}});
  EXPECT_EQ(two.x, 1);
  EXPECT_EQ(two.y, 2);
  // Three points: times the double nearest 1/3, which differs from a division here.
  R3 a{0.1, 0, 0}, b{0.2, 0, 0}, c{0.4, 0, 0};
  R3 m = centroid(std::vector<R3>{a, b, c});
  R sum = (0.1 + 0.2) + 0.4;
  EXPECT_EQ(m.x, (1.0 / 3) * sum);
  EXPECT_NE(m.x, sum / 3);
  R3 m3 = centroid3(a, b, c);
  EXPECT_EQ(m3.x, m.x);
  EXPECT_TRUE(std::isnan(centroid(std::vector<R2>{}).x));
}

TEST(NormVertex, SphereAndFlatField) {
  auto [p, n] = normVertex(0.1, Field3(sphere), R3{1, 0, 0});
  EXPECT_EQ(p.x, 1);
  EXPECT_NEAR(n.x, 1, 1e-9);
  EXPECT_NEAR(n.y, 0, 1e-9);
  EXPECT_NEAR(n.z, 0, 1e-9);
  auto [q, flat] = normVertex(0.1, Field3([](R3) { return 2.0; }), R3{1, 2, 3});
  EXPECT_EQ(q.z, 3);
  // A constant field has no slope and so no direction; the normal is NaN while the point comes
  // back unchanged.
  EXPECT_TRUE(std::isnan(flat.x) && std::isnan(flat.y) && std::isnan(flat.z));
}

TEST(NormTriangle, PullsCornersInward) {
  // This is 1 / 1.02: each corner counts once and the other two 0.01 each. The first corner thus
  // moves from (0, 0) to (0.01 / 1.02, 0.01 / 1.02), and b.x becomes 1 / 1.02.
  const R k = 0.9803921568627451;
  NormedTriangle t = normTriangle(0.1, Field3([](R3 p) { return p.z; }),
                                  Triangle{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  EXPECT_EQ(t.a.first.x, 0.01 * k);
  EXPECT_EQ(t.a.first.y, 0.01 * k);
  EXPECT_EQ(t.b.first.x, k);
  EXPECT_EQ(t.b.first.y, 0.01 * k);
  EXPECT_EQ(t.c.first.x, 0.01 * k);
  EXPECT_EQ(t.c.first.y, k);
  EXPECT_NEAR(t.c.second.z, 1, 1e-12);
}

}  // namespace
}  // namespace sorvane
