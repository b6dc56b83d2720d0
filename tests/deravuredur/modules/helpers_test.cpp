// Tests of the helpers the built-in modules share.
#include "sorvane/deravuredur/modules/helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "test_util.hpp"

namespace sorvane::testing {
namespace {

// Calls the shared helpers directly, without running a script, and checks angle conversion,
// intervals, mapping over child values, polygon vertices, turn tests and unit ratios. Expected
// numbers are written to full precision because the order of the arithmetic can change the last
// digit. The tests share no state, so they can run in any order.
TEST(ModuleHelpers, DegreesToRadiansDividesFirst) {
  EXPECT_TRUE(same(3.141592653589793, degreesToRadians(180)));
  EXPECT_TRUE(same(3.141592653589793 / 2, degreesToRadians(90)));
  EXPECT_TRUE(same(-3.141592653589793 / 2, degreesToRadians(-90)));
  EXPECT_TRUE(same(0, degreesToRadians(0)));
  // x / 180 · π and x · π / 180 differ in the last bit here.
  EXPECT_TRUE(same(10.0 / 180 * 3.141592653589793, degreesToRadians(10)));
  // The literal pins the result itself, where the check above only repeats the formula.
  EXPECT_TRUE(same(0.17453292519943295, degreesToRadians(10)));
}

// Without centring the interval is (0, n), with it (-n/2, n/2). The ends are not sorted for a
// negative n: -3 centred gives (1.5, -1.5). Centring 0 gives a lower end of -0.0.
TEST(ModuleHelpers, ToIntervalKeepsSignsAndOrder) {
  struct Case {
    bool center;
    R n;
    Interval expected;
  };
  const Case cases[] = {
      {false, 4, {0, 4}},   {true, 4, {-2, 2}},      {true, 0, {-0.0, 0}},
      {false, -3, {0, -3}}, {true, -3, {1.5, -1.5}},
  };
  for (const Case& c : cases) {
    const Interval got = toInterval(c.center, c.n);
    EXPECT_TRUE(same(c.expected.first, got.first)) << c.center << " " << c.n;
    EXPECT_TRUE(same(c.expected.second, got.second)) << c.center << " " << c.n;
  }
}

TEST(ModuleHelpers, ObjMapAndLiftKeepPlacesAndOtherValues) {
  const OVal a = oObj2(make2(Circle{1}));
  const OVal b = oObj3(make3(Sphere{2}));
  const OVal s = oString(std::string_view("s"));
  // The widths 1 and 2 show in the result which of the two functions handled an object.
  auto f2 = [](const SymbolicObj2& o) { return make2(Shell2{1, o}); };
  auto f3 = [](const SymbolicObj3& o) { return make3(Shell3{2, o}); };
  EXPECT_EQ(showList(objMap(f2, f3, {oNum(1), a, s, b})),
            "[1.0,<obj2: Shell2 1.0 (Circle 1.0)>,\"s\",<obj3: Shell3 2.0 (Sphere 2.0)>]");
  EXPECT_TRUE(objMap(f2, f3, {}).empty());
  // Only 2D objects go through the function. The sphere is already 3D and stays as it is, like the
  // number.
  auto lift = [](const SymbolicObj2& o) { return make3(ExtrudeR{0, o, 1}); };
  EXPECT_EQ(showList(liftObjs2To3(lift, {b, a, oNum(1)})),
            "[<obj3: Sphere 2.0>,<obj3: ExtrudeR 0.0 (Circle 1.0) 1.0>,1.0]");
}

TEST(ModuleHelpers, RegularPolygonStartsAtRadiusAndTurnsCounterClockwise) {
  const std::vector<R2> square = regularPolygon(1, 4);
  // Vertex k lies at k quarter turns. The tiny values stand where exact arithmetic would give 0,
  // because multiples of π are rounded before the sine and cosine are taken.
  const R2 expected[] = {{1, 0},
                         {6.123233995736766e-17, 1},
                         {-1, 1.2246467991473532e-16},
                         {-1.8369701987210297e-16, -1}};
  // This must stop the test on a wrong size, since the loop below indexes four vertices.
  ASSERT_EQ(square.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_TRUE(same(expected[k].x, square[k].x)) << k;
    EXPECT_TRUE(same(expected[k].y, square[k].y)) << k;
  }
  EXPECT_TRUE(regularPolygon(3, 0).empty());
  EXPECT_EQ(regularPolygon(3, 1).size(), 1u);
  // The limit is inclusive: exactly kMaxPolygonSides is accepted and one more throws.
  EXPECT_EQ(regularPolygon(1, kMaxPolygonSides).size(), static_cast<std::size_t>(kMaxPolygonSides));
  EXPECT_THROW(regularPolygon(1, kMaxPolygonSides + 1), Error);
}

// A turn is partial unless it is a multiple of 360, with no tolerance, so 359.9999999 is partial
// and so is 540, one and a half turns. Infinities count as whole, but NaN counts as partial.
TEST(ModuleHelpers, PartialTurns) {
  const R inf = std::numeric_limits<R>::infinity();
  for (R whole : {360.0, 720.0, 0.0, -360.0, -0.0, inf, -inf}) {
    EXPECT_FALSE(isPartialTurn(whole)) << whole;
  }
  for (R partial : {180.0, 540.0, 1.0, -180.0, 359.9999999, std::nan("")}) {
    EXPECT_TRUE(isPartialTurn(partial)) << partial;
  }
}

// Names match exactly, including case, and an empty optional marks a name that has no ratio.
TEST(ModuleHelpers, UnitTableIsExact) {
  struct Case {
    std::u32string name;
    std::optional<R> mm;
  };
  const Case cases[] = {
      {U"cm", 10},      {U"dm", 100},      {U"foot", 304.8}, {U"ft", 304.8},      {U"in", 25.4},
      {U"inch", 25.4},  {U"mm", 1},        {U"yard", 914.4}, {U"yd", 914.4},      {U"m", 1000},
      {U"km", 1000000}, {U"nm", 0.000001}, {U"um", 0.001},   {U"\u00B5m", 0.001}, {U"\u03BCm", {}},
      {U"MM", {}},      {U"", {}},         {U"inches", {}},
  };
  // A failure prints the expected ratio rather than the name, with -1 for a unit expected to be
  // unknown.
  for (const Case& c : cases) EXPECT_EQ(mmRatio(c.name), c.mm) << c.mm.value_or(-1);
}

}  // namespace
}  // namespace sorvane::testing
