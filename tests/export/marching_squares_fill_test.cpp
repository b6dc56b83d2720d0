// Tests of the marching-squares fill.
#include "sorvane/export/marching_squares_fill.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "export/outline_checks.hpp"
#include "sorvane/parallel.hpp"

namespace sorvane {
namespace {

using testing::doubleArea;
using testing::kNaN;
using testing::sameTriangles;

// Samples small fields through getContourMesh and compares the triangles with hand-written ones.
// Most tests use one unit square whose corner values, and centre value for saddles, are set
// directly; values of 0 or less count as inside, positive and NaN corners as outside. Later tests
// move to grids, refused arguments and a disk, where area and agreement between threaded and
// sequential runs are checked.
Field2 cornerField(R lb, R rb, R lt, R rt, R centre = kNaN) {
  return [=](R2 p) {
    // Tested first, since the centre would otherwise fall through to the top right value.
    if (p.x == 0.5 && p.y == 0.5) return centre;
    if (p.y == 0) return p.x == 0 ? lb : rb;
    return p.x == 0 ? lt : rt;
  };
}

std::vector<Triangle2> unitSquare(const Field2& f) {
  // A cell as large as the box gives exactly one square, so each result is that of a single case.
  return getContourMesh({0, 0}, {1, 1}, {1, 1}, f);
}

const R2 lb{0, 0}, rb{1, 0}, lt{0, 1}, rt{1, 1};
// Edge midpoints: between -1 and 1 the linear crossing lies at 1 / (1 + 1) = 0.5. They hold only
// for tables that use these two values.
const R2 L{0, 0.5}, R_{1, 0.5}, B{0.5, 0}, T{0.5, 1};

struct CaseRow {
  std::string name;  // classes of LB RB LT RT
  R vlb, vrb, vlt, vrt, centre;
  std::vector<Triangle2> want;
};

TEST(MarchingSquaresFill, CaseTable) {
  const R i = -1, o = 1;
  // The centre matters only when the inside corners are diagonal. A NaN centre then separates them
  // for iooi but joins them for oiio, so the two saddles can't share one test of the centre.
  const std::vector<CaseRow> cases = {
      {"iiii", i, i, i, i, kNaN, {{lb, rb, rt}, {lb, rt, lt}}},
      {"iiio", i, i, i, o, kNaN, {{T, rb, R_}, {rb, T, lb}, {lb, T, lt}}},
      {"iioi", i, i, o, i, kNaN, {{L, lb, T}, {lb, rb, T}, {T, rb, rt}}},
      {"iioo", i, i, o, o, kNaN, {{lb, rb, R_}, {lb, R_, L}}},
      {"ioii", i, o, i, i, kNaN, {{B, R_, rt}, {rt, lt, B}, {B, lt, lb}}},
      {"ioio", i, o, i, o, kNaN, {{lb, B, T}, {lb, T, lt}}},
      {"iooi centre outside", i, o, o, i, 1, {{lb, B, L}, {rt, R_, T}}},
      {"iooi centre NaN separates", i, o, o, i, kNaN, {{lb, B, L}, {rt, R_, T}}},
      {"iooi centre inside", i, o, o, i, -1, {{lb, B, R_}, {lb, R_, rt}, {lb, rt, T}, {lb, T, L}}},
      {"iooo", i, o, o, o, kNaN, {{L, lb, B}}},
      {"oiii", o, i, i, i, kNaN, {{lt, L, rt}, {L, B, rt}, {rt, B, rb}}},
      {"oiio centre outside", o, i, i, o, 1, {{lt, L, T}, {rb, B, R_}}},
      {"oiio centre inside", o, i, i, o, 0, {{L, B, rb}, {L, rb, R_}, {L, R_, T}, {L, T, lt}}},
      {"oiio centre NaN joins",
       o,
       i,
       i,
       o,
       kNaN,
       {{L, B, rb}, {L, rb, R_}, {L, R_, T}, {L, T, lt}}},
      {"oioi", o, i, o, i, kNaN, {{B, rb, rt}, {B, rt, T}}},
      {"oioo", o, i, o, o, kNaN, {{R_, B, rb}}},
      {"ooii", o, o, i, i, kNaN, {{L, R_, rt}, {L, rt, lt}}},
      {"ooio", o, o, i, o, kNaN, {{lt, L, T}}},
      {"oooi", o, o, o, i, kNaN, {{R_, rt, T}}},
      {"oooo", o, o, o, o, kNaN, {}},
      {"NaN corners are outside", kNaN, kNaN, kNaN, kNaN, -1, {}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    EXPECT_TRUE(
        sameTriangles(unitSquare(cornerField(tc.vlb, tc.vrb, tc.vlt, tc.vrt, tc.centre)), tc.want));
  }
}

TEST(MarchingSquaresFill, OrientationOfEveryCase) {
  // Counter-clockwise throughout, but for the second triangle of a separated saddle.
  for (unsigned bits = 0; bits < 16; ++bits) {
    for (R centre : {-1.0, 1.0}) {
      // Bits 8, 4, 2 and 1 stand for LB, RB, LT and RT, a set bit being inside. With -1 against 2
      // the crossings lie a third of the way from the inside corner, so orientation is checked
      // away from the midpoints.
      auto v = [&](unsigned b) { return bits & b ? -1.0 : 2.0; };
      auto tris = unitSquare(cornerField(v(8), v(4), v(2), v(1), centre));
      // 0b1001 has LB and RT inside, 0b0110 has RB and LT; a positive centre cuts them apart into
      // two triangles.
      const bool separated = (bits == 0b1001 || bits == 0b0110) && centre > 0;
      for (std::size_t k = 0; k < tris.size(); ++k) {
        SCOPED_TRACE(::testing::Message() << "case " << bits << " triangle " << k);
        if (separated && k == 1) {
          EXPECT_LT(doubleArea(tris[k]), 0);
        } else {
          EXPECT_GT(doubleArea(tris[k]), 0);
        }
      }
    }
  }
}

TEST(MarchingSquaresFill, EdgePoints) {
  // Linear crossing on the edges next to the inside corner.
  EXPECT_TRUE(sameTriangles(unitSquare(cornerField(-1, 3, 1, 1)), {{{0, 0.5}, lb, {0.25, 0}}}));
  // An inside corner of exactly 0: the edge points land on that corner.
  EXPECT_TRUE(sameTriangles(unitSquare(cornerField(0, 1, 1, 1)), {{lb, lb, lb}}));
  // A corner that is not finite is outside, and the edge point toward it is taken from the
  // finite end alone: the finite value's magnitude away, at most the whole edge.
  const R inf = std::numeric_limits<R>::infinity();
  for (R bad : {kNaN, inf, -inf}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(
        sameTriangles(unitSquare(cornerField(-0.25, bad, 1, 1)), {{{0, 0.2}, lb, {0.25, 0}}}));
    EXPECT_TRUE(
        sameTriangles(unitSquare(cornerField(-2, bad, 1, 1)), {{{0, 2.0 / 3}, lb, {1, 0}}}));
    EXPECT_TRUE(sameTriangles(unitSquare(cornerField(bad, bad, bad, bad)), {}));
  }
}

TEST(MarchingSquaresFill, GridOfSquares) {
  Field2 inside = [](R2) { return -1.0; };
  EXPECT_TRUE(
      sameTriangles(getContourMesh({0, 0}, {2, 1}, {1, 1}, inside), {{{0, 0}, {1, 0}, {1, 1}},
                                                                     {{0, 0}, {1, 1}, {0, 1}},
                                                                     {{1, 0}, {2, 0}, {2, 1}},
                                                                     {{1, 0}, {2, 1}, {1, 1}}}));
  // A cell of 0.3 over a width of 1 gives 4 squares of 0.25.
  auto tris = getContourMesh({0, 0}, {1, 0.3}, {0.3, 0.3}, inside);
  // 1 / 0.3 rounds up to 4 columns and the height takes one row, with two triangles for each full
  // square.
  ASSERT_EQ(tris.size(), 8u);
  for (std::size_t k = 0; k < 4; ++k) {
    // Triangle 2k is the first of square k and starts with its two bottom corners. Multiples of
    // 0.25 are exact in binary, so plain equality works.
    EXPECT_EQ(tris[2 * k].a.x, 0.25 * R(k));
    EXPECT_EQ(tris[2 * k].b.x, 0.25 * R(k + 1));
  }
  Field2 outside = [](R2) { return 1.0; };
  EXPECT_TRUE(getContourMesh({0, 0}, {2, 1}, {0.1, 0.1}, outside).empty());
  // An empty box or a negative step gives no triangles, whereas the zero, NaN and infinite
  // arguments below throw.
  EXPECT_TRUE(getContourMesh({0, 0}, {0, 1}, {0.1, 0.1}, inside).empty());
  EXPECT_TRUE(getContourMesh({0, 0}, {1, 0}, {0.1, 0.1}, inside).empty());
  EXPECT_TRUE(getContourMesh({0, 0}, {1, 1}, {0.1, -0.1}, inside).empty());
  EXPECT_THROW(getContourMesh({0, 0}, {1, 1}, {0, 0.1}, inside), Error);
  EXPECT_THROW(getContourMesh({0, 0}, {1, 1}, {0.1, kNaN}, inside), Error);
  EXPECT_THROW(getContourMesh({0, 0}, {1, INFINITY}, {0.1, 0.1}, inside), Error);
  // Steps this small would need 10^12 squares, which is refused with an error.
  EXPECT_THROW(getContourMesh({0, 0}, {1, 1}, {1e-6, 1e-6}, inside), Error);
}

TEST(MarchingSquaresFill, CoversADiskAndThreadsAgree) {
  // Negative inside the unit circle; the box leaves at least 0.2 around it, so the outline is
  // never clipped.
  Field2 f = [](R2 p) { return std::sqrt(p.x * p.x + p.y * p.y) - 1; };
  auto all = getContourMesh({-1.2, -1.3}, {1.3, 1.2}, {0.02, 0.02}, f);
  std::vector<Triangle2> one;
  {
    // The scope ends with the block, so only this second run is sequential.
    SequentialScope sequential;
    one = getContourMesh({-1.2, -1.3}, {1.3, 1.2}, {0.02, 0.02}, f);
  }
  EXPECT_TRUE(sameTriangles(all, one));
  R area = 0;
  // Samples exactly on the circle, at its four extreme points, give zero-area triangles.
  for (const Triangle2& t : all) {
    ASSERT_GE(doubleArea(t), 0);
    area += doubleArea(t) / 2;
  }
  // Crossings are joined by straight chords, so the area falls slightly short of pi; the tolerance
  // is about 0.0063.
  EXPECT_NEAR(area, M_PI, 0.002 * M_PI);
}

}  // namespace
}  // namespace sorvane
