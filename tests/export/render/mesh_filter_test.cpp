// Tests of the degenerate filter and fin-pair removal.
#include "sorvane/export/render/mesh_filter.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace sorvane {
namespace {

TEST(NonDegenerateTriangle, SinglePrecisionCorners) {
  const R nan = std::nan("");
  struct Case {
    Triangle t;
    bool keep;
  };
  const Case cases[] = {
      {{{1, 0, 0}, {1 + std::ldexp(1.0, -40), 0, 0}, {0, 1, 0}}, false},
      {{{0, 0, 0}, {1e-9, 0, 0}, {0, 1, 0}}, true},
      {{{nan, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true},
      {{{nan, 0, 0}, {1, 0, 0}, {1, 0, 0}}, false},
      {{{nan, 0, 0}, {nan, 0, 0}, {0, 1, 0}}, true},
      {{{1e39, 0, 0}, {2e39, 0, 0}, {0, 1, 0}}, false},
      {{{-1e39, 0, 0}, {1e39, 0, 0}, {0, 1, 0}}, true},
      {{{-0.0, 0, 0}, {0, 0, 0}, {0, 1, 0}}, false},
      {{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, false},
      // Each pair of corners, and each coordinate on its own.
      {{{0, 1, 0}, {1, 0, 0}, {1, 0, 0}}, false},
      {{{0, 1, 2}, {5, 5, 5}, {0, 1, 2}}, false},
      {{{0, 1, 2}, {5, 5, 5}, {0, 1.5, 2}}, true},
      {{{0, 1, 2}, {0, 1, 3}, {0, 1, 2 + 1e-12}}, false},
      {{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}, true},
      {{{7, 1, 1}, {0, 1, 1}, {0, 2, 1}}, true},
      // Just below half-way past the largest float rounds down to it; half-way rounds up.
      {{{0x1.fffffefffffffp127, 0, 0}, {1e39, 0, 0}, {0, 1, 0}}, true},
      {{{0x1.ffffffp127, 0, 0}, {1e39, 0, 0}, {0, 1, 0}}, false},
      {{{0x1.fffffefffffffp127, 0, 0}, {0x1.fffffep127, 0, 0}, {0, 1, 0}}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(nonDegenerateTriangle(c.t), c.keep) << c.t.a.x;
}

TEST(RemoveFinPairs, DropsOppositePairsKeepsOrder) {
  R3 a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0}, d{0, 0, 1}, e{1, 1, 1};
  TriangleMesh m = {
      {a, b, c},             // paired with the rotation of its reverse below
      {a, b, d},             // same orientation twice: kept
      {b, c, e}, {c, b, a},  // reverse of the first (as (a, c, b) rotated)
      {a, b, d}, {e, c, b},  // reverse of (b, c, e)
      {a, c, b},             // third copy of the first corner set: its partner is gone, kept
  };
  removeFinPairs(m);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_TRUE(m[0].c == d);
  EXPECT_TRUE(m[1].c == d);
  EXPECT_TRUE(m[2].a == a && m[2].b == c && m[2].c == b);
}

TEST(RemoveFinPairs, SignedZeroMatchesNaNNever) {
  R nan = std::nan("");
  R3 a{-0.0, 0, 0}, a2{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0}, n{nan, 0, 0};
  TriangleMesh m = {{a, b, c}, {a2, c, b}, {n, b, c}, {n, c, b}};
  removeFinPairs(m);
  EXPECT_EQ(m.size(), 2u);
  EXPECT_TRUE(std::isnan(m[0].a.x));
}

}  // namespace
}  // namespace sorvane
