// Tests of the grid outline of a 2D field.
#include "sorvane/export/render/get_contour.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>
#include <vector>

#include "export/outline_checks.hpp"
#include "sorvane/export/render/grid.hpp"
#include "sorvane/parallel.hpp"

namespace sorvane {
namespace {

using testing::kNaN;
using testing::samePolylines;

R circle(R2 p, R2 c, R r) { return std::hypot(p.x - c.x, p.y - c.y) - r; }

Field2 unitCircle() {
  return [](R2 p) { return circle(p, {0, 0}, 1); };
}

TEST(GetContour, SamplesEveryGridPointOnceAndNothingElseWithoutCrossings) {
  std::atomic<int> calls{0};
  Field2 f = [&](R2) {
    calls.fetch_add(1, std::memory_order_relaxed);
    return 1.0;
  };
  // 4.8 rounds up to 5 squares per axis: 36 samples.
  EXPECT_TRUE(getContour({-1.2, -1.2}, {1.2, 1.2}, 0.5, f).empty());
  EXPECT_EQ(calls.load(), 36);
}

TEST(GetContour, LastCoordinateIsComputed) {
  std::mutex mu;
  std::set<R> xs;
  Field2 f = [&](R2 p) {
    std::lock_guard<std::mutex> lock(mu);
    xs.insert(p.x);
    return -1.0;
  };
  EXPECT_TRUE(getContour({0, 0}, {0.9, 0.3}, 0.3, f).empty());
  EXPECT_EQ(xs, (std::set<R>{0, 0.3, 0.6, 0.8999999999999999}));
}

TEST(GetContour, EmptyResults) {
  const Field2 f = unitCircle();
  EXPECT_TRUE(getContour({-2, 0}, {2, 0}, 0.1, f).empty());
  EXPECT_TRUE(getContour({0, -2}, {0, 2}, 0.1, f).empty());
  EXPECT_TRUE(getContour({2, 2}, {-2, -2}, 0.1, f).empty());
  EXPECT_TRUE(getContour({-2, -2}, {2, 2}, -0.1, f).empty());
  Field2 inside = [](R2) { return 0.0; };
  EXPECT_TRUE(getContour({-2, -2}, {2, 2}, 0.1, inside).empty());
}

// Samples that are not finite are outside and every crossing lies at a finite point, so the
// outline of a disc cut by a NaN, an infinite or a pole region is still closed.
TEST(GetContour, SamplesThatAreNotFiniteAreOutside) {
  const R inf = std::numeric_limits<R>::infinity();
  for (R bad : {kNaN, inf, -inf}) {
    SCOPED_TRACE(bad);
    const std::vector<Field2> fields = {
        [=](R2 p) {
          return p.x > 0.3 ? bad : circle(p, {0, 0}, 1);
        },
        [=](R2 p) {
          return p.x == 0 && p.y == 0.5 ? bad : circle(p, {0, 0}, 1);
        },
        [=](R2 p) {
          return std::fabs(p.y) < 0.2 ? bad : circle(p, {0, 0}, 1);
        },
    };
    for (const Field2& f : fields) {
      const std::vector<Polyline> lines = getContour({-1.5, -1.5}, {1.5, 1.5}, 0.25, f);
      ASSERT_FALSE(lines.empty());
      for (const Polyline& l : lines) {
        ASSERT_GE(l.size(), 3u);
        EXPECT_TRUE(l.front().x == l.back().x && l.front().y == l.back().y);
        for (R2 p : l) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
      }
    }
  }
}

TEST(GetContour, RefusesBadInput) {
  const Field2 f = unitCircle();
  for (R res : {0.0, -0.0, kNaN, R(INFINITY), -R(INFINITY)}) {
    SCOPED_TRACE(res);
    EXPECT_THROW(getContour({-2, -2}, {2, 2}, res, f), Error);
  }
  EXPECT_THROW(getContour({-2, -2}, {INFINITY, 2}, 0.1, f), Error);
  EXPECT_THROW(getContour({-2, kNaN}, {2, 2}, 0.1, f), Error);
  EXPECT_THROW(getContour({-2, -2}, {2, 2}, 1e-300, f), Error);
  EXPECT_THROW(getContour({-2, -2}, {2, 2}, 1e-4, f), Error);  // 40001^2 points
}

TEST(GetContour, SquaresContributeRowByRow) {
  // Inside only near the four outer corners of a 2 x 2 grid: one separate arc per square.
  Field2 f = [](R2 p) {
    R d = INFINITY;
    for (R2 c : {R2{0, 0}, R2{2, 0}, R2{0, 2}, R2{2, 2}}) d = std::fmin(d, circle(p, c, 0.5));
    return d;
  };
  auto lines = getContour({0, 0}, {2, 2}, 1, f);
  ASSERT_EQ(lines.size(), 4u);
  const R2 squares[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    for (R2 p : lines[k]) {
      EXPECT_GE(p.x, squares[k].x);
      EXPECT_LE(p.x, squares[k].x + 1);
      EXPECT_GE(p.y, squares[k].y);
      EXPECT_LE(p.y, squares[k].y + 1);
    }
  }
}

// Closed and counter-clockwise (inside on the left), every point within `tol` of the circle.
void expectClosedCircle(const Polyline& p, R2 c, R r, R tol) {
  ASSERT_GE(p.size(), 4u);
  EXPECT_TRUE(testing::sameR2(p.front(), p.back()));
  R area = 0;
  for (std::size_t k = 0; k + 1 < p.size(); ++k) {
    area += (p[k].x * p[k + 1].y - p[k + 1].x * p[k].y) / 2;
    EXPECT_NEAR(std::hypot(p[k].x - c.x, p[k].y - c.y), r, tol);
  }
  EXPECT_NEAR(area, M_PI * r * r, 0.01 * M_PI * r * r);
}

TEST(GetContour, CircleIsOneClosedCounterClockwiseLoop) {
  auto lines = getContour({-1.5, -1.5}, {1.5, 1.5}, 0.05, unitCircle());
  ASSERT_EQ(lines.size(), 1u);
  expectClosedCircle(lines[0], {0, 0}, 1, 1e-3);
}

TEST(GetContour, SquaresShareTheirSideCoordinates) {
  // Here x_1 + (x_2 - x_1) differs from x_2 on both axes, on lines the circle crosses, so taking
  // a square's far side as x1 + dx would leave the loop in pieces.
  const R2 lo{-0.01, -0.01}, hi{2, 2};
  const R res = 0.065;
  for (const auto& [a, b] : {std::pair{lo.x, hi.x}, std::pair{lo.y, hi.y}}) {
    const std::vector<R> cs = gridAxis(a, b, res, "test").coords();
    ASSERT_NE(cs[1] + (cs[2] + (-cs[1])), cs[2]);
    ASSERT_LT(std::fabs(cs[2] - 1), 0.95);
  }
  Field2 f = [](R2 p) { return circle(p, {1, 1}, 0.95); };
  auto lines = getContour(lo, hi, res, f);
  ASSERT_EQ(lines.size(), 1u);
  expectClosedCircle(lines[0], {1, 1}, 0.95, 1e-3);
}

TEST(GetContour, HolesRunClockwiseAndThreadsAgree) {
  // A ring: the outer loop counter-clockwise, the hole clockwise, both closed.
  Field2 f = [](R2 p) {
    R d = std::hypot(p.x, p.y);
    return std::fmax(d - 1, 0.5 - d);
  };
  auto all = getContour({-1.2, -1.2}, {1.2, 1.2}, 0.008, f);
  std::vector<Polyline> one;
  {
    SequentialScope sequential;
    one = getContour({-1.2, -1.2}, {1.2, 1.2}, 0.008, f);
  }
  EXPECT_TRUE(samePolylines(all, one));
  ASSERT_EQ(all.size(), 2u);
  R areas[2];
  for (int k = 0; k < 2; ++k) {
    const Polyline& p = all[k];
    EXPECT_TRUE(testing::sameR2(p.front(), p.back()));
    areas[k] = 0;
    for (std::size_t i = 0; i + 1 < p.size(); ++i)
      areas[k] += (p[i].x * p[i + 1].y - p[i + 1].x * p[i].y) / 2;
  }
  if (areas[0] < 0) std::swap(areas[0], areas[1]);
  EXPECT_NEAR(areas[0], M_PI, 1e-3);
  EXPECT_NEAR(areas[1], -M_PI / 4, 1e-3);
}

}  // namespace
}  // namespace sorvane
