// Tests of the marching-squares outline.
#include "sorvane/export/marching_squares.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>

#include "export/outline_checks.hpp"
#include "sorvane/parallel.hpp"

namespace sorvane {
namespace {

using testing::kNaN;
using testing::samePolylines;

// A field over the unit square that only knows its corners and its centre.
Field2 cornerField(R lb, R rb, R lt, R rt, R centre = kNaN) {
  return [=](R2 p) {
    if (p.x == 0.5 && p.y == 0.5) return centre;
    if (p.y == 0) return p.x == 0 ? lb : rb;
    return p.x == 0 ? lt : rt;
  };
}

std::vector<Polyline> unitSquare(const Field2& f) {
  return MarchingSquares::getContour({0, 0}, {1, 1}, {1, 1}, f);
}

// With values of +-1 every crossing lies at the middle of its edge.
const R2 L{0, 0.5}, R_{1, 0.5}, B{0.5, 0}, T{0.5, 1};

struct CaseRow {
  std::string name;  // classes of LB RB LT RT
  R lb, rb, lt, rt, centre;
  std::vector<Polyline> want;
};

TEST(MarchingSquaresOutline, CaseTable) {
  const R i = -1, o = 1;
  const std::vector<CaseRow> cases = {
      {"iiii", i, i, i, i, kNaN, {}},
      {"iiio", i, i, i, o, kNaN, {{R_, T}}},
      {"iioi", i, i, o, i, kNaN, {{L, T}}},
      {"iioo", i, i, o, o, kNaN, {{L, R_}}},
      {"ioii", i, o, i, i, kNaN, {{R_, B}}},
      {"ioio", i, o, i, o, kNaN, {{B, T}}},
      {"iooi centre inside", i, o, o, i, -1, {{L, T}, {R_, B}}},
      {"iooi centre outside", i, o, o, i, 1, {{L, B}, {R_, T}}},
      {"iooi centre NaN separates", i, o, o, i, kNaN, {{L, B}, {R_, T}}},
      {"iooo", i, o, o, o, kNaN, {{L, B}}},
      {"oiii", o, i, i, i, kNaN, {{L, B}}},
      {"oiio centre inside", o, i, i, o, -1, {{L, B}, {R_, T}}},
      {"oiio centre outside", o, i, i, o, 1, {{L, T}, {R_, B}}},
      {"oiio centre NaN joins", o, i, i, o, kNaN, {{L, B}, {R_, T}}},
      {"oioi", o, i, o, i, kNaN, {{B, T}}},
      {"oioo", o, i, o, o, kNaN, {{R_, B}}},
      {"ooii", o, o, i, i, kNaN, {{L, R_}}},
      {"ooio", o, o, i, o, kNaN, {{L, T}}},
      {"oooi", o, o, o, i, kNaN, {{R_, T}}},
      {"oooo", o, o, o, o, kNaN, {}},
      {"zero corner counts as inside", 0, 0, -0.0, 0, kNaN, {}},
      {"NaN corners are outside", kNaN, kNaN, kNaN, kNaN, -1, {}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    EXPECT_TRUE(
        samePolylines(unitSquare(cornerField(tc.lb, tc.rb, tc.lt, tc.rt, tc.centre)), tc.want));
  }
}

TEST(MarchingSquaresOutline, InterpolatedEdgePoints) {
  // Only LB inside: L then B, at the linear crossings.
  EXPECT_TRUE(samePolylines(unitSquare(cornerField(-1, 3, 1, 1)), {{{0, 0.5}, {0.25, 0}}}));
  // The only inside corner at exactly 0: both points land on it and the segment is dropped.
  EXPECT_TRUE(samePolylines(unitSquare(cornerField(0, 1, 1, 1)), {}));
  // A corner that is not finite is outside, and the points next to it are taken from the finite
  // ends alone: the finite value's magnitude away from them, at most the whole edge.
  const R inf = std::numeric_limits<R>::infinity();
  for (R bad : {kNaN, inf, -inf}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(
        samePolylines(unitSquare(cornerField(bad, -0.25, -0.5, -1)), {{{0, 0.5}, {0.75, 0}}}));
    EXPECT_TRUE(samePolylines(unitSquare(cornerField(bad, -1, -1, -1)), {}));
    EXPECT_TRUE(samePolylines(unitSquare(cornerField(-0.25, bad, 1, 1)), {{{0, 0.2}, {0.25, 0}}}));
  }
}

// Inside exactly on the odd columns of grid points, so that every square of the grid gives one
// segment B -> T, whose bottom point names the square.
R2 squareOf(const Polyline& seg) { return {std::floor(seg[0].x), seg[0].y}; }

std::vector<R2> squareOrder(int cols, int rows) {
  Field2 f = [](R2 p) { return static_cast<long>(std::lround(p.x)) % 2 == 1 ? -1.0 : 1.0; };
  std::vector<R2> order;
  for (const Polyline& s : MarchingSquares::getContour({0, 0}, {R(cols), R(rows)}, {1, 1}, f)) {
    order.push_back(squareOf(s));
  }
  return order;
}

std::vector<R2> rowByRow(int c0, int c1, int r0, int r1) {
  std::vector<R2> out;
  for (int r = r0; r < r1; ++r)
    for (int c = c0; c < c1; ++c) out.push_back({R(c), R(r)});
  return out;
}

void expectOrder(const std::vector<R2>& got, const std::vector<R2>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_TRUE(testing::sameR2(got[k], want[k]))
        << "place " << k << ": square (" << got[k].x << ", " << got[k].y << "), want (" << want[k].x
        << ", " << want[k].y << ")";
  }
}

TEST(MarchingSquaresOutline, QuadrantOrder) {
  // 6 x 6: four 3 x 3 quadrants, bottom-left, top-left, bottom-right, top-right.
  std::vector<R2> want;
  for (auto [c0, r0] : {std::pair{0, 0}, {0, 3}, {3, 0}, {3, 3}}) {
    auto q = rowByRow(c0, c0 + 3, r0, r0 + 3);
    want.insert(want.end(), q.begin(), q.end());
  }
  expectOrder(squareOrder(6, 6), want);
  // Fewer than 5 rows, or fewer than 5 squares in a row: row by row.
  expectOrder(squareOrder(4, 4), rowByRow(0, 4, 0, 4));
  expectOrder(squareOrder(4, 5), rowByRow(0, 4, 0, 5));
  expectOrder(squareOrder(6, 4), rowByRow(0, 6, 0, 4));
  // 5 x 5 splits into 2 x 2, 2 x 3, 3 x 2 and 3 x 3, each row by row.
  want.clear();
  for (auto [c0, c1, r0, r1] : {std::tuple{0, 2, 0, 2}, {0, 2, 2, 5}, {2, 5, 0, 2}, {2, 5, 2, 5}}) {
    auto q = rowByRow(c0, c1, r0, r1);
    want.insert(want.end(), q.begin(), q.end());
  }
  expectOrder(squareOrder(5, 5), want);
}

TEST(MarchingSquaresOutline, EmptyGrids) {
  Field2 f = [](R2 p) { return p.x - 0.5; };
  EXPECT_TRUE(MarchingSquares::getContour({0, 0}, {0, 1}, {0.1, 0.1}, f).empty());
  EXPECT_TRUE(MarchingSquares::getContour({0, 0}, {1, 0}, {0.1, 0.1}, f).empty());
  EXPECT_TRUE(MarchingSquares::getContour({1, 1}, {0, 0}, {0.1, 0.1}, f).empty());
  EXPECT_TRUE(MarchingSquares::getContour({0, 0}, {1, 1}, {-0.1, 0.1}, f).empty());
  Field2 everywhere = [](R2) { return -1.0; };
  EXPECT_TRUE(MarchingSquares::getContour({0, 0}, {1, 1}, {0.1, 0.1}, everywhere).empty());
}

TEST(MarchingSquaresOutline, RefusesBadGrids) {
  Field2 f = [](R2 p) { return p.x - 0.5; };
  const R inf = INFINITY;
  const std::vector<std::pair<std::pair<R2, R2>, R2>> bad = {
      {{{0, 0}, {1, 1}}, {0, 0.1}},        {{{0, 0}, {1, 1}}, {0.1, -0.0}},
      {{{0, 0}, {1, 1}}, {kNaN, 0.1}},     {{{0, 0}, {1, 1}}, {inf, 0.1}},
      {{{0, 0}, {inf, 1}}, {0.1, 0.1}},    {{{kNaN, 0}, {1, 1}}, {0.1, 0.1}},
      {{{0, 0}, {1, 1}}, {1e-300, 0.1}},   {{{0, 0}, {1, 1}}, {1e-5, 1e-5}},
      {{{-1e308, 0}, {1e308, 1}}, {1, 1}},
  };
  for (const auto& [box, cell] : bad) {
    SCOPED_TRACE(::testing::Message() << "cell (" << cell.x << ", " << cell.y << ")");
    EXPECT_THROW(MarchingSquares::getContour(box.first, box.second, cell, f), Error);
  }
}

Field2 circleField() {
  return [](R2 p) { return std::sqrt(p.x * p.x + p.y * p.y) - 1; };
}

TEST(MarchingSquaresOutline, SamplesEachGridPointOnce) {
  std::atomic<int> calls{0};
  Field2 f = [&](R2 p) {
    calls.fetch_add(1, std::memory_order_relaxed);
    return std::sqrt(p.x * p.x + p.y * p.y) - 1;
  };
  auto segs = MarchingSquares::getContour({-1.5, -1.5}, {1.5, 1.5}, {0.1, 0.1}, f);
  EXPECT_FALSE(segs.empty());
  EXPECT_EQ(calls.load(), 31 * 31);  // no saddles on a circle at this size
}

TEST(MarchingSquaresOutline, SegmentsLieOnTheCircleAndThreadsAgree) {
  const Field2 f = circleField();
  auto all = MarchingSquares::getContour({-1.3, -1.2}, {1.2, 1.3}, {0.01, 0.01}, f);
  std::vector<Polyline> one;
  {
    SequentialScope sequential;
    one = MarchingSquares::getContour({-1.3, -1.2}, {1.2, 1.3}, {0.01, 0.01}, f);
  }
  EXPECT_TRUE(samePolylines(all, one));
  ASSERT_GT(all.size(), 600u);
  for (const Polyline& s : all) {
    ASSERT_EQ(s.size(), 2u);
    for (R2 p : s) EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y), 1, 1e-4);
  }
}

}  // namespace
}  // namespace sorvane
