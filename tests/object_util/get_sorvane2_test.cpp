// Tests of the field functions of 2D objects.
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "sorvane/math_util.hpp"
#include "sorvane/object_util/get_sorvane.hpp"
#include "test_util.hpp"

namespace sorvane {
namespace {

using testing::kNaN;
using testing::same;

// An object whose field is v everywhere.
SymbolicObj2 constant(R v) {
  // The unit box is just the declared bounds. The lambda ignores its point, so the value also
  // holds outside the box.
  return make2(EmbedBoxedObj2{{Field2([v](R2) { return v; }), Bounds2{{0, 0}, {1, 1}}}});
}

const std::vector<R2> kSquare{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
// The top side dips to the vertex (1, 1), so (1, 1.5) is outside although it lies within the
// outline's bounding box.
const std::vector<R2> kNotched{{0, 0}, {2, 0}, {2, 2}, {1, 1}, {0, 2}};

struct Case {
  const char* name;
  SymbolicObj2 obj;
  R2 p;
  R expected;
};

TEST(GetSorvane2, ExactValues) {
  const SymbolicObj2 circle1 = make2(Circle{1});
  // The scale rows fix the factor on the value: (2, 3) samples the circle at (4 / 2, 0), value 1,
  // and returns 1 * 3. For (-3, -4) the larger signed factor is -3, so the centre's -1 becomes -1
  // * 3, not -1 * 4; for (-3, 2) it becomes -1 * 2. A shell of width 1 is |f| - 0.5, hence 2 - 0.5
  // at the centre of a circle of radius 2.
  const Case cases[] = {
      {"rect inside", make2(RectR{0, {0, 0}, {2, 1}}), {1, 0.5}, -0.5},
      {"rect outside", make2(RectR{0, {0, 0}, {2, 1}}), {3, 0.5}, 1},
      {"rect corner", make2(RectR{0, {0, 0}, {2, 1}}), {2, 1}, 0},
      {"rounded rect corner", make2(RectR{0.5, {0, 0}, {2, 2}}), {2, 2}, rmax(0.5, 0, 0)},
      {"circle", make2(Circle{1}), {3, 4}, 4},
      {"square", make2(PolygonR{0, kSquare}), {0.5, 0.5}, -0.5},
      {"square, radius unused", make2(PolygonR{3, kSquare}), {0.5, 0.5}, -0.5},
      {"square, both offsets left", make2(PolygonR{0, kSquare}), {2, 0.5}, 1},
      {"notch, inside the notch",
       make2(PolygonR{0, kNotched}),
       {1, 1.5},
       distFromLineSeg({1, 1.5}, {{2, 2}, {1, 1}})},
      {"notch, below the notch", make2(PolygonR{0, kNotched}), {1, 0.5}, -0.5},
      // On a horizontal edge: distance 0, and the point counts as inside.
      {"on a horizontal edge", make2(PolygonR{0, kSquare}), {0.5, 0}, -0.0},
      {"on a vertical edge", make2(PolygonR{0, kSquare}), {1, 0.5}, 0.0},
      // A repeated first vertex no longer makes the field NaN.
      {"closing vertex repeated",
       make2(PolygonR{0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}}),
       {0.5, 0.25},
       -0.25},
      {"one vertex", make2(PolygonR{0, {{3, 4}}}), {0, 0}, 5},
      {"complement", make2(Complement2{circle1}), {0, 0}, 1},
      {"difference centre", make2(DifferenceR2{0, {make2(Circle{2}), circle1}}), {0, 0}, 1},
      {"difference ring", make2(DifferenceR2{0, {make2(Circle{2}), circle1}}), {1.5, 0}, -0.5},
      {"rounded union of one", make2(UnionR2{1, {circle1}}), {3, 4}, 4},
      {"scale", make2(Scale2{{2, 3}, circle1}), {4, 0}, 3},
      {"scale by the larger signed factor", make2(Scale2{{-3, -4}, circle1}), {0, 0}, -3},
      {"scale (-3, 2)", make2(Scale2{{-3, 2}, circle1}), {0, 0}, -2},
      {"outset", make2(Outset2{1, circle1}), {2, 0}, 0},
      {"shell on the outline", make2(Shell2{1, make2(Circle{2})}), {2, 0}, -0.5},
      {"shell at the centre", make2(Shell2{1, make2(Circle{2})}), {0, 0}, 1.5},
      {"translate", make2(Translate2{{3, 4}, circle1}), {3, 4}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Field2 f = getSorvane2(c.obj);
    EXPECT_TRUE(same(c.expected, f(c.p)));
  }
}

TEST(GetSorvane2, PolygonCrossings) {
  const R half = std::numbers::sqrt2 / 2;
  // The centre is level with the vertices (1, 0) and (-1, 0), where two edges meet. One vertex
  // lies to each side, and each must count as an odd number of crossings for the point to be
  // inside.
  EXPECT_NEAR(-half, getSorvane2(make2(PolygonR{0, {{0, -1}, {1, 0}, {0, 1}, {-1, 0}}}))({0, 0}),
              1e-15);
  // ExactValues takes the expected distance for this point from distFromLineSeg. Here it is worked
  // out independently: the point is 0.5 above the line y = x, so 0.5 / sqrt(2) away.
  EXPECT_NEAR(std::numbers::sqrt2 / 4, getSorvane2(make2(PolygonR{0, kNotched}))({1, 1.5}), 1e-15);
}

// Level with the notch's vertex, where the outline touches the height without
// crossing it; de-duplicated crossing offsets would call these points outside.
TEST(GetSorvane2, PolygonInsideLevelWithTouchingVertex) {
  Field2 f = getSorvane2(make2(PolygonR{0, kNotched}));
  EXPECT_NEAR(-std::numbers::sqrt2 / 4, f({0.5, 1.0}), 1e-15);
  // To the left of (1.5, 1) lie the side at x = 0 and the two notch edges that meet at x = 1.
  // Counted as 1 + 2 or 1 + 0 the crossings are odd, which means inside; counting the touch once
  // gives 2, which means outside.
  EXPECT_NEAR(-std::numbers::sqrt2 / 4, f({1.5, 1.0}), 1e-15);
  EXPECT_GT(f({1.0, 1.2}), 0);  // in the notch, just above the vertex
  EXPECT_GT(f({-1.0, 1.0}), 0);
  EXPECT_GT(f({3.0, 1.0}), 0);
}

struct RunCase {
  const char* name;
  int kind;  // 0 union, 1 intersection, 2 difference
  R r;
  std::vector<R> values;
  R expected;
};

// Members keep the order of the values, which decides ties and NaN results. A kind other than 0 or
// 1 gives a difference.
SymbolicObj2 listOf(int kind, R r, const std::vector<R>& values) {
  std::vector<SymbolicObj2> objs;
  for (R v : values) objs.push_back(constant(v));
  if (kind == 0) return make2(UnionR2{r, objs});
  if (kind == 1) return make2(IntersectR2{r, objs});
  return make2(DifferenceR2{r, objs});
}

TEST(GetSorvane2, RunningExtremaRules) {
  // The sharp rows agree with a left fold that tests a <= b: a union keeps a when it holds and
  // takes b otherwise, an intersection does the reverse. So {3, NaN, 2} runs 3, NaN, 2, and {3, 2,
  // NaN} ends in NaN. Rounded lists blend two members: {3, 9, 2, 8.5} uses its two largest, and
  // the difference {0.2, -0.4, 5} first becomes 0.2, 0.4, -5.
  const RunCase cases[] = {
      {"union skips NaN before the end", 0, 0, {3, kNaN, 2}, 2},
      {"union is NaN when the last is", 0, 0, {3, 2, kNaN}, kNaN},
      {"intersection is NaN when the first is", 1, 0, {kNaN, 3}, kNaN},
      {"intersection skips later NaN", 1, 0, {3, kNaN}, 3},
      {"union keeps the earlier equal zero", 0, 0, {0.0, -0.0}, 0.0},
      {"union keeps the earlier equal zero (2)", 0, 0, {-0.0, 0.0}, -0.0},
      {"intersection takes the later equal zero", 1, 0, {0.0, -0.0}, -0.0},
      {"intersection takes the later equal zero (2)", 1, 0, {-0.0, 0.0}, 0.0},
      {"difference negates the rest", 2, 0, {0.0, 0.0}, -0.0},
      {"difference of three", 2, 0, {1, 2, -3}, 3},
      {"negative zero radius is sharp", 0, -0.0, {0.0, -0.0, 1}, 0.0},
      {"rounded union of two", 0, 1, {0, 0}, rmin(1, 0, 0)},
      {"rounded union of three", 0, 1, {3, 0, 0.5}, rmin(1, 0, 0.5)},
      {"rounded intersection of four", 1, 1, {3, 9, 2, 8.5}, rmax(1, 9, 8.5)},
      {"rounded difference", 2, 1, {0.2, -0.4, 5}, rmax(1, 0.4, 0.2)},
      {"rounded union, equal zeros in list order", 0, 0.5, {1, -0.0, 0.0}, rmin(0.5, -0.0, 0.0)},
      {"NaN radius is rounded", 0, kNaN, {0.0, -0.0, 1}, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(same(c.expected, getSorvane2(listOf(c.kind, c.r, c.values))({0, 0})));
  }
}

TEST(GetSorvane2, EmptyListsFailOnlyWhenEvaluated) {
  const SymbolicObj2 empties[] = {
      make2(PolygonR{1, {}}),     make2(UnionR2{0, {}}),
      make2(UnionR2{1, {}}),      make2(IntersectR2{0, {}}),
      make2(IntersectR2{1, {}}),  make2(DifferenceR2{0, {}}),
      make2(DifferenceR2{2, {}}), make2(Translate2{{1, 1}, make2(UnionR2{0, {}})}),
  };
  for (const auto& o : empties) {
    Field2 f;
    // Building must succeed; the refusal belongs to the call below. The last entry shows the same
    // for a list nested in a translation.
    ASSERT_NO_THROW(f = getSorvane2(o));
    EXPECT_THROW(f({0, 0}), Error);
  }
}

TEST(GetSorvane2, RotateTurnsCounterClockwise) {
  Field2 f = getSorvane2(make2(Rotate2{std::numbers::pi / 2, make2(RectR{0, {0, 0}, {2, 1}})}));
  // The quarter turn takes (x, y) to (-y, x), so the rectangle covers x from -1 to 0 and y from 0
  // to 2. A clockwise turn would contain (0.5, -1) instead.
  EXPECT_LT(f({-0.5, 1}), 0);
  EXPECT_GT(f({0.5, -1}), 0);
}

TEST(GetSorvane2, EmbeddedFieldIsReturnedItself) {
  Field2 g([](R2 p) { return p.x * 10 + p.y; });
  SymbolicObj2 o = make2(EmbedBoxedObj2{{g, Bounds2{{5, 5}, {6, 6}}}});
  Field2 f = getSorvane2(o);
  // Comparing the implementations shows that no wrapper was put around the field, which equal
  // values alone would not.
  EXPECT_EQ(g.impl(), f.impl());
  EXPECT_EQ(g({2, 3}), f({2, 3}));
  EXPECT_THROW(getSorvane2(make2(EmbedBoxedObj2{}))({0, 0}), Error);
}

// Batches of points, of any length, give exactly the per-point values.
TEST(GetSorvane2, BatchMatchesPointByPoint) {
  const SymbolicObj2 c = make2(Circle{1});
  const SymbolicObj2 tree = make2(UnionR2{
      0.3,
      {make2(DifferenceR2{0, {make2(RectR{0, {-2, -1}, {2, 1}}), make2(Translate2{{1, 0}, c})}}),
       make2(Rotate2{0.7, make2(Scale2{{1.5, 0.5}, make2(RectR{0.2, {0, 0}, {1, 2}})})}),
       make2(Shell2{0.1, make2(Outset2{0.2, make2(PolygonR{0, kNotched})})}),
       make2(IntersectR2{
           0.5, {c, make2(Complement2{make2(Translate2{{0.5, 0.5}, c})}), make2(Circle{1.5})}})}});
  Field2 f = getSorvane2(tree);
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<R> u(-3, 3);
  std::vector<R2> ps(1000);
  for (auto& p : ps) p = {u(rng), u(rng)};
  // A zero of each sign and a NaN coordinate, placed early so that the lengths 63, 64 and 1000
  // include them.
  ps[10] = {0.0, -0.0};
  ps[11] = {kNaN, 1};
  for (std::size_t n : {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{1000}}) {
    std::vector<R> out(n);
    f.evalBatch(ps.data(), out.data(), n);
    for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(same(f(ps[i]), out[i])) << "point " << i;
  }
}

TEST(GetSorvane2, TooDeepTreeIsRefused) {
  SymbolicObj2 o = make2(Circle{1});
  // 1999 translations around the circle make 2000 nested nodes and move its rightmost point to 1 +
  // 1999 * 0.001 = 2.999. One more node is refused by getSorvane2 itself, before a point is
  // evaluated.
  for (int i = 1; i < 2000; ++i) o = make2(Translate2{{0.001, 0}, o});
  EXPECT_NEAR(getSorvane2(o)({2.999, 0}), 0, 1e-12);
  o = make2(Translate2{{0.001, 0}, o});
  EXPECT_THROW(getSorvane2(o), Error);
}

}  // namespace
}  // namespace sorvane
