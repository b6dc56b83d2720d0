// Tests of the rounded extrema and distance tests.
#include "sorvane/math_util.hpp"

#include <vector>

#include "test_util.hpp"

namespace sorvane {
namespace {

using testing::kNaN;
using testing::same;

struct PairCase {
  R r, x, y, max, min;
};

TEST(MathUtil, RoundedPairs) {
  const PairCase cases[] = {
      {1, 0, 0, 0.29289321881345254, -0.29289321881345254},
      {1, 2, 1, 2, 1},  // |x - y| = r is outside the band
      {1, 1, 2, 2, 1},
      {0, 3, -4, 3, -4},          // radius 0: plain extrema
      {0, 0.0, -0.0, -0.0, 0.0},  // equal values: max gives y, min gives x
      {0, -0.0, 0.0, 0.0, -0.0},
      {-1, 0, 0.5, 0.5, 0},  // a negative radius never enters the band
      {kNaN, 1, 2, 2, 1},
      {1, kNaN, 3, kNaN, 3},
      {1, 3, kNaN, 3, kNaN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "r=" << c.r << " x=" << c.x << " y=" << c.y);
    EXPECT_TRUE(same(c.max, rmax(c.r, c.x, c.y)));
    EXPECT_TRUE(same(c.min, rmin(c.r, c.x, c.y)));
  }
}

TEST(MathUtil, RoundedBlendMeetsPlainAtBandEdge) {
  // Inside the band the blend is symmetric and above the plain maximum.
  EXPECT_DOUBLE_EQ(rmax(0.5, 0.2, 0.4), rmax(0.5, 0.4, 0.2));
  EXPECT_GT(rmax(0.5, 0.2, 0.4), 0.4);
  EXPECT_LT(rmin(0.5, 0.2, 0.4), 0.2);
  EXPECT_NEAR(rmax(1, 1 - 1e-9, 0), 1, 1e-6);
  EXPECT_NEAR(rmin(1, 1 - 1e-9, 0), 0, 1e-6);
}

struct ListCase {
  R r;
  std::vector<R> xs;
  R max, min;
};

TEST(MathUtil, RoundedLists) {
  const ListCase cases[] = {
      {7, {5}, 5, 5},
      {1, {0, 0, 10}, rmax(1, 10, 0), rmin(1, 0, 0)},
      {1, {3, 9, 2, 8.5}, rmax(1, 9, 8.5), rmin(1, 2, 3)},
      {1, {0, 0.5, 0.1}, rmax(1, 0.5, 0.1), rmin(1, 0, 0.1)},  // the rest does not count
      // Two values keep their list order.
      {0, {0.0, -0.0}, -0.0, 0.0},
      {0, {-0.0, 0.0}, 0.0, -0.0},
      // Three or more: equal values stay in list order, as a stable sort leaves them.
      {0, {1, 0.0, -0.0}, 1, 0.0},
      {0, {1, -0.0, 0.0}, 1, -0.0},
      {0, {-1, 0.0, -0.0}, -0.0, -1},
      {0, {-1, -0.0, 0.0}, 0.0, -1},
      {0, {2, 0.0, 2, -0.0}, 2, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "case with " << c.xs.size() << " values, first " << c.xs[0]);
    EXPECT_TRUE(same(c.max, rmaximum(c.r, c.xs)));
    EXPECT_TRUE(same(c.min, rminimum(c.r, c.xs)));
  }
}

TEST(MathUtil, RoundedListsWithNaNDoNotFault) {
  std::vector<R> xs{kNaN, 1, kNaN, 0, kNaN};
  (void)rmaximum(1, xs);
  (void)rminimum(1, xs);
  EXPECT_EQ(rminimum(0, std::vector<R>{3, kNaN, 1, 2}), 1);
  EXPECT_EQ(rmaximum(0, std::vector<R>{3, kNaN, 4, 2}), 4);
}

TEST(MathUtil, EmptyListFails) {
  EXPECT_THROW(rminimum(1, std::vector<R>{}), Error);
  EXPECT_THROW(rmaximum(0, std::vector<R>{}), Error);
}

struct SegCase {
  R2 p, a, b;
  R dist;
};

TEST(MathUtil, DistFromLineSeg) {
  const SegCase cases[] = {
      {{0, 1}, {-1, 0}, {1, 0}, 1},
      {{3, 4}, {-1, 0}, {0, 0}, 5},   // beyond b
      {{-4, 3}, {0, 0}, {1, 0}, 5},   // before a
      {{0.5, 0}, {0, 0}, {1, 0}, 0},  // on the segment
      // A zero-length segment measures from its end instead of giving NaN.
      {{3, 4}, {0, 0}, {0, 0}, 5},
      {{1, 1}, {1, 1}, {1, 1}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "p=(" << c.p.x << "," << c.p.y << ")");
    EXPECT_EQ(c.dist, distFromLineSeg(c.p, {c.a, c.b}));
  }
}

struct WithinCase {
  R r;
  Bounds3 a, b;
  bool within;
};

TEST(MathUtil, Box3sWithin) {
  const Bounds3 unit{{0, 0, 0}, {1, 1, 1}};
  const WithinCase cases[] = {
      {0, unit, {{1, 0, 0}, {2, 1, 1}}, true},  // shared face
      {0, unit, {{0, 0, 0.5}, {1, 1, 2}}, true},
      {0, unit, {{1.5, 0, 0}, {2, 1, 1}}, false},
      {0, unit, {{-2, 0, 0}, {-0.5, 1, 1}}, false},
      {0, unit, {{0, 3, 0}, {1, 4, 1}}, false},
      {0, unit, {{0, -4, 0}, {1, -3, 1}}, false},
      {0, unit, {{0, 0, 2}, {1, 1, 3}}, false},
      {0, unit, {{0, 0, -3}, {1, 1, -2}}, false},
      {1, unit, {{2, 0, 0}, {3, 1, 1}}, true},  // gap exactly r
      {1, unit, {{0, 0, 2.5}, {1, 1, 3}}, false},
      {0, unit, {{kNaN, 0, 0}, {kNaN, 1, 1}}, true},  // NaN never separates
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.within, box3sWithin(c.r, c.a, c.b));
    EXPECT_EQ(c.within, box3sWithin(c.r, c.b, c.a));
  }
}

}  // namespace
}  // namespace sorvane
