// Tests of the 2D outline and fill front ends.
#include "sorvane/export/symbolic_obj2.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "export/outline_checks.hpp"
#include "sorvane/export/symbolic/rebound2.hpp"
#include "sorvane/math_util.hpp"

namespace sorvane {
namespace {

using testing::doubleArea;
using testing::kNaN;
using testing::samePolylines;
using testing::sameR2;
using testing::sameTriangles;

constexpr R kTwoPi = 6.283185307179586;

SymbolicObj2 rect(R r, R2 a, R2 b) { return make2(RectR{r, a, b}); }
SymbolicObj2 circle(R r) { return make2(Circle{r}); }
SymbolicObj2 polygon(std::vector<R2> ps) { return make2(PolygonR{0, std::move(ps)}); }

Polyline circlePoints(R r, int n) {
  Polyline p;
  for (int j = 0; j <= n; ++j) {
    const R a = (R(j) * kTwoPi) / R(n);
    p.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return p;
}

TEST(SymbolicGetContour, SharpRectangleIsExact) {
  EXPECT_TRUE(samePolylines(symbolicGetContour(1, rect(0, {0, 0}, {2, 1})),
                            {{{0, 0}, {2, 0}, {2, 1}, {0, 1}, {0, 0}}}));
  EXPECT_TRUE(sameTriangles(symbolicGetContourMesh(1, rect(0, {0, 0}, {2, 1})),
                            {{{0, 0}, {2, 0}, {2, 1}}, {{2, 1}, {0, 1}, {0, 0}}}));
  // A radius of -0 is 0; the stored corners are used as they are, so x1 > x2 runs clockwise.
  EXPECT_TRUE(samePolylines(symbolicGetContour(1, rect(-0.0, {2, 0}, {0, 1})),
                            {{{2, 0}, {0, 0}, {0, 1}, {2, 1}, {2, 0}}}));
  for (const Triangle2& t : symbolicGetContourMesh(1, rect(-0.0, {2, 0}, {0, 1}))) {
    EXPECT_LT(doubleArea(t), 0);
  }
  // The exact shapes do not use the resolution.
  EXPECT_EQ(symbolicGetContour(0, rect(0, {0, 0}, {2, 1})).size(), 1u);
}

TEST(SymbolicGetContour, RoundedRectangleIsSampled) {
  auto lines = symbolicGetContour(0.05, rect(0.5, {0, 0}, {2, 2}));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_GT(lines[0].size(), 5u);
  for (R2 p : lines[0]) {
    EXPECT_GT(std::hypot(p.x, p.y), 0.05);  // the corner is rounded off
  }
}

TEST(SymbolicGetContour, CircleIsExact) {
  // ceil(2 pi) = 7 segments: 8 points, the last at the angle 2 pi.
  auto lines = symbolicGetContour(1, circle(1));
  EXPECT_TRUE(samePolylines(lines, {circlePoints(1, 7)}));
  EXPECT_EQ(lines[0].back().x, 1);
  EXPECT_NEAR(lines[0].back().y, -2.449e-16, 1e-19);
  auto tris = symbolicGetContourMesh(1, circle(1));
  ASSERT_EQ(tris.size(), 7u);
  for (std::size_t k = 0; k < 7; ++k) {
    EXPECT_TRUE(sameTriangles({tris[k]}, {{{0, 0}, lines[0][k], lines[0][k + 1]}}));
    EXPECT_GT(doubleArea(tris[k]), 0);
  }
  // At least 5 segments.
  EXPECT_TRUE(samePolylines(symbolicGetContour(10, circle(1)), {circlePoints(1, 5)}));
  EXPECT_EQ(symbolicGetContourMesh(10, circle(1)).size(), 5u);
  EXPECT_TRUE(samePolylines(symbolicGetContour(1, circle(0)), {circlePoints(0, 5)}));
  // A negative radius starts at (r, 0).
  EXPECT_TRUE(samePolylines(symbolicGetContour(1, circle(-1)), {circlePoints(-1, 5)}));
  // A quotient that is not a number gives 5 segments (a resolution that is not is refused).
  EXPECT_EQ(symbolicGetContour(1, circle(kNaN))[0].size(), 6u);
}

TEST(SymbolicGetContour, CirclePointCountIsChecked) {
  for (R res : {0.0, 1e-9}) {
    SCOPED_TRACE(res);
    EXPECT_THROW(symbolicGetContour(res, circle(1)), Error);
    EXPECT_THROW(symbolicGetContourMesh(res, circle(1)), Error);
  }
  EXPECT_THROW(symbolicGetContour(1, circle(INFINITY)), Error);
  EXPECT_THROW(symbolicGetContour(0.1, make2(Scale2{{1e12, 1e12}, circle(1)})), Error);
}

TEST(SymbolicGetContour, TranslatedAndScaledShapesStayExact) {
  Polyline moved;
  for (R2 p : circlePoints(1, 7)) moved.push_back({p.x + 1, p.y + 2});
  EXPECT_TRUE(samePolylines(symbolicGetContour(1, make2(Translate2{{1, 2}, circle(1)})), {moved}));

  // Scale (2, 1): the inner circle at res 0.5 (13 segments), then x doubled.
  Polyline wide;
  for (R2 p : circlePoints(1, 13)) wide.push_back({p.x * 2, p.y * 1});
  EXPECT_TRUE(samePolylines(symbolicGetContour(1, make2(Scale2{{2, 1}, circle(1)})), {wide}));

  // Scale (-1, 1): m = 1, mirrored in x.
  Polyline mirrored;
  for (R2 p : circlePoints(1, 7)) mirrored.push_back({p.x * -1, p.y * 1});
  EXPECT_TRUE(samePolylines(symbolicGetContour(1, make2(Scale2{{-1, 1}, circle(1)})), {mirrored}));

  // The innermost step applies first: scale, then translate.
  auto nested = make2(Translate2{{1, 0}, make2(Scale2{{2, 3}, rect(0, {0, 0}, {1, 1})})});
  EXPECT_TRUE(
      samePolylines(symbolicGetContour(1, nested), {{{1, 0}, {3, 0}, {3, 3}, {1, 3}, {1, 0}}}));
  auto tris = symbolicGetContourMesh(1, nested);
  EXPECT_TRUE(sameTriangles(tris, {{{1, 0}, {3, 0}, {3, 3}}, {{3, 3}, {1, 3}, {1, 0}}}));
  // Translated fans keep their corner order.
  auto fan = symbolicGetContourMesh(1, make2(Translate2{{1, 2}, circle(1)}));
  ASSERT_EQ(fan.size(), 7u);
  EXPECT_TRUE(sameTriangles({fan[0]}, {{{1, 2}, moved[0], moved[1]}}));
}

TEST(SymbolicGetContour, BothFactorsNegativeUseTheMagnitude) {
  // Scale (-2, -2) of Circle 10 at res 0.1: the inner circle at res 0.05 (1257 segments), not
  // at res -0.05, which would give a pentagon.
  auto lines = symbolicGetContour(0.1, make2(Scale2{{-2, -2}, circle(10)}));
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].size(), 1258u);
  for (R2 p : lines[0]) EXPECT_NEAR(std::hypot(p.x, p.y), 20, 1e-12);
  EXPECT_EQ(symbolicGetContourMesh(0.1, make2(Scale2{{-2, -2}, circle(10)})).size(), 1257u);
  // A sampled inner object is sampled at res 0.05 as well: a point count to match.
  auto sq = make2(Scale2{{-2, -2}, rect(0.1, {0, 0}, {1, 1})});
  auto fine = symbolicGetContour(0.1, sq);
  ASSERT_EQ(fine.size(), 1u);
  EXPECT_GT(fine[0].size(), 20u);
}

R distToBoundary(R2 p, const std::vector<R2>& poly) {
  R d = INFINITY;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    R e = distFromLineSeg(p, {poly[i], poly[(i + 1) % poly.size()]});
    if (e < d) d = e;
  }
  return d;
}

R polygonArea(const std::vector<R2>& p) {
  R a = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const R2 u = p[i], v = p[(i + 1) % p.size()];
    a += (u.x * v.y - v.x * u.y) / 2;
  }
  return a;
}

// An L shape and a tilted hexagon, corners off the grid lines.
const std::vector<std::vector<R2>> kPolygons = {
    {{0.03, 0.01}, {3.07, 0.01}, {3.07, 1.02}, {1.04, 1.02}, {1.04, 2.09}, {0.03, 2.09}},
    {{1.3, 0.1}, {2.4, 0.7}, {2.5, 1.9}, {1.4, 2.6}, {0.3, 2.0}, {0.2, 0.8}},
};

TEST(SymbolicGetContour, SampledPolygonOutlineIsClosedNearTheBoundary) {
  const R res = 0.05;
  for (const auto& poly : kPolygons) {
    auto lines = symbolicGetContour(res, polygon(poly));
    ASSERT_EQ(lines.size(), 1u);
    const Polyline& p = lines[0];
    EXPECT_TRUE(sameR2(p.front(), p.back()));
    for (R2 q : p) EXPECT_LE(distToBoundary(q, poly), res);
    // Counter-clockwise, enclosing the polygon's area.
    R area = 0;
    for (std::size_t i = 0; i + 1 < p.size(); ++i)
      area += (p[i].x * p[i + 1].y - p[i + 1].x * p[i].y) / 2;
    EXPECT_NEAR(area, polygonArea(poly), 0.02 * polygonArea(poly));
  }
}

TEST(SymbolicGetContourMesh, PolygonFillCoversItsAreaCounterClockwise) {
  for (const auto& poly : kPolygons) {
    auto tris = symbolicGetContourMesh(0.05, polygon(poly));
    R area = 0;
    for (const Triangle2& t : tris) {
      ASSERT_GT(doubleArea(t), 0);
      area += doubleArea(t) / 2;
    }
    EXPECT_NEAR(area, polygonArea(poly), 0.02 * polygonArea(poly));
  }
}

TEST(SymbolicGetContour, SampledErrorsPassThrough) {
  const auto poly = polygon(kPolygons[1]);
  for (R res : {0.0, kNaN, R(INFINITY)}) {
    SCOPED_TRACE(res);
    EXPECT_THROW(symbolicGetContour(res, poly), Error);
    EXPECT_THROW(symbolicGetContourMesh(res, poly), Error);
  }
  EXPECT_THROW(symbolicGetContour(0.1, make2(UnionR2{0, {}})), Error);
  EXPECT_THROW(symbolicGetContourMesh(0.1, make2(UnionR2{0, {}})), Error);
}

// A finite resolution that a scaling makes infinite, NaN or 0 inside it is named as such; a
// resolution of 0 from the caller is still the caller's.
TEST(SymbolicGetContour, ResolutionLostInsideAScaling) {
  const auto poly = polygon(kPolygons[1]);
  const struct {
    R2 factors;
    const char* shown;
  } cases[] = {
      {{0, 0}, "(0.0,0.0)"}, {{kNaN, 1}, "(NaN,1.0)"}, {{R(INFINITY), 2}, "(Infinity,2.0)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    const SymbolicObj2 scaled = make2(Scale2{c.factors, make2(Translate2{{1, 0}, poly})});
    for (bool fill : {false, true}) {
      try {
        fill ? (void)symbolicGetContourMesh(0.1, scaled) : (void)symbolicGetContour(0.1, scaled);
        ADD_FAILURE() << "no error";
      } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  std::string(fill ? "getContourMesh" : "getContour") +
                      ": the resolution is not a finite number other than 0 inside a scaling by " +
                      c.shown);
      }
    }
  }
  try {
    symbolicGetContourMesh(0, make2(Scale2{{0, 0}, poly}));
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "getContourMesh: the resolution must be a finite number other than 0");
  }
}

TEST(SymbolicGetOrientedContour, InsideOnTheLeft) {
  // The circle's first segment runs upward from (1, 0): kept.
  EXPECT_TRUE(
      samePolylines(symbolicGetOrientedContour(1, circle(1)), symbolicGetContour(1, circle(1))));
  // The rectangle's first segment runs right along the bottom: kept.
  EXPECT_TRUE(samePolylines(symbolicGetOrientedContour(1, rect(0, {0, 0}, {2, 1})),
                            {{{0, 0}, {2, 0}, {2, 1}, {0, 1}, {0, 0}}}));
  // The clockwise rectangle from reversed corners is turned around.
  EXPECT_TRUE(samePolylines(symbolicGetOrientedContour(1, rect(0, {2, 0}, {0, 1})),
                            {{{2, 0}, {2, 1}, {0, 1}, {0, 0}, {2, 0}}}));
  // A ring: the outer loop counter-clockwise and the hole clockwise, either way round before.
  auto ring = make2(DifferenceR2{0, {circle(1), circle(0.5)}});
  auto lines = symbolicGetOrientedContour(0.02, ring);
  ASSERT_EQ(lines.size(), 2u);
  for (const Polyline& p : lines) {
    R area = 0;
    for (std::size_t i = 0; i + 1 < p.size(); ++i)
      area += (p[i].x * p[i + 1].y - p[i + 1].x * p[i].y) / 2;
    const R r = std::hypot(p[0].x, p[0].y);
    EXPECT_NEAR(area, r > 0.75 ? M_PI : -M_PI / 4, 0.01);
  }
}

TEST(Rebound2, GrowsByATenth) {
  Field2 f = [](R2 p) { return p.x; };
  auto [g, box] = rebound2(f, {0, 0}, {10, 20});
  EXPECT_EQ(g.impl(), f.impl());
  EXPECT_TRUE(testing::sameBox({{-1, -2}, {11, 22}}, box));
  EXPECT_TRUE(
      testing::sameBox({{-1, -2}, {11, 22}}, rebound2(BoxedField2{f, {{0, 0}, {10, 20}}}).second));
}

}  // namespace
}  // namespace sorvane
