// Tests of loop tessellation.
#include "sorvane/export/render/tesselate_loops.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sorvane/export/mesh_util.hpp"

namespace sorvane {
namespace {

using Loop = std::vector<std::vector<R3>>;

bool same(R3 a, R3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool sameTri(const Triangle& s, const Triangle& t) {
  return same(s.a, t.a) && same(s.b, t.b) && same(s.c, t.c);
}

struct Counting {
  std::function<R(R3)> g;
  std::shared_ptr<int> n = std::make_shared<int>(0);
  Field3 field() const {
    auto g2 = g;
    auto n2 = n;
    return Field3([g2, n2](R3 p) {
      ++*n2;
      return g2(p);
    });
  }
};

const R3 P{0, 0, 0}, Q{1, 0, 0}, Rr{1, 1, 0}, S{0, 1, 0};

TEST(TesselateLoop, EmptyAndTriangle) {
  Counting c{[](R3) { return 1.0; }};
  EXPECT_TRUE(tesselateLoop(1, c.field(), {}).empty());
  auto out = tesselateLoop(1, c.field(), {{P, Q}, {Q, Rr}, {Rr, P}});
  ASSERT_EQ(out.size(), 1u);
  const auto& t = std::get<Tris>(out[0]).tris;
  ASSERT_EQ(t.size(), 1u);
  EXPECT_TRUE(sameTri(t[0], {P, Q, Rr}));
  EXPECT_EQ(*c.n, 0);
}

TEST(TesselateLoop, SquareKeepsItsCorners) {
  Counting c{[](R3) { return 1.0; }};
  auto out = tesselateLoop(1, c.field(), {{P, Q}, {Q, Rr}, {Rr, S}, {S, P}});
  ASSERT_EQ(out.size(), 1u);
  const Sq& sq = std::get<Sq>(out[0]);
  EXPECT_TRUE(same(sq.basis[0], {-1, 0, 0}));
  EXPECT_TRUE(same(sq.basis[1], {0, 1, 0}));
  EXPECT_TRUE(same(sq.basis[2], {0, 0, -1}));
  EXPECT_EQ(sq.z, 0);
  EXPECT_EQ(sq.xRange.x, 0);
  EXPECT_EQ(sq.xRange.y, -1);
  EXPECT_EQ(sq.yRange.x, 0);
  EXPECT_EQ(sq.yRange.y, 1);
  ASSERT_TRUE(sq.corners.has_value());
  EXPECT_EQ(*c.n, 0);
}

TEST(TesselateLoop, QuadrilateralByMidpointValue) {
  // Not a parallelogram: a0 + a2 != a1 + a3.
  R3 a0{0, 0, 0}, a1{1, 0, 0}, a2{1.2, 1, 0}, a3{0, 1, 0};
  Loop loop{{a0, a1}, {a1, a2}, {a2, a3}, {a3, a0}};
  for (R v : {0.0, -100.0, 1.0 / 30 - 1e-9}) {
    Counting c{[v](R3) { return v; }};
    auto out = tesselateLoop(1, c.field(), loop);
    ASSERT_EQ(out.size(), 1u) << v;
    const auto& t = std::get<Tris>(out[0]).tris;
    ASSERT_EQ(t.size(), 2u);
    EXPECT_TRUE(sameTri(t[0], {a0, a1, a2}));
    EXPECT_TRUE(sameTri(t[1], {a0, a2, a3}));
    EXPECT_EQ(*c.n, 1);
  }
  // At least res/30 or NaN: the general case (ears rejected, a fan of four).
  for (R v : {1.0 / 30, std::nan("")}) {
    Counting c{[v](R3) { return v; }};
    auto out = tesselateLoop(1, c.field(), loop);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(std::get<Tris>(out[0]).tris.size(), 4u) << v;
  }
}

TEST(TesselateLoop, StripBecomesQuadrilaterals) {
  // Two long sides of three points each, joined by two-point sides.
  R3 l0{0, 0, 0}, l1{1, 0, 0}, l2{2, 0, 0};
  R3 u0{2, 1, 0}, u1{1, 1.1, 0}, u2{0, 1, 0};
  Loop strip{{l0, l1, l2}, {l2, u0}, {u0, u1, u2}, {u2, l0}};
  Counting c{[](R3) { return 0.0; }};
  auto out = tesselateLoop(1, c.field(), strip);
  // Rungs (l2, u0), (l1, u1), (l0, u2): two quadrilaterals, neither a parallelogram.
  ASSERT_EQ(out.size(), 2u);
  const auto& t0 = std::get<Tris>(out[0]).tris;
  EXPECT_TRUE(sameTri(t0[0], {l2, u0, u1}));
  EXPECT_TRUE(sameTri(t0[1], {l2, u1, l1}));
  const auto& t1 = std::get<Tris>(out[1]).tris;
  EXPECT_TRUE(sameTri(t1[0], {l1, u1, u2}));
  // Long sides of different lengths go to the general case: one Tris.
  Loop uneven{{l0, l1, l2}, {l2, u0}, {u0, u2}, {u2, l0}};
  EXPECT_EQ(tesselateLoop(1, c.field(), uneven).size(), 1u);
}

TEST(TesselateLoop, EarsAroundTheFirstCorner) {
  // f = 0 at every chord midpoint: ears (p0,p1,p2), (p0,p2,p3), ..., no fan.
  std::vector<R3> ps;
  for (int i = 0; i < 6; ++i) ps.push_back({std::cos(i * 1.0), std::sin(i * 1.0), 0});
  Loop loop;
  for (int i = 0; i < 6; ++i) loop.push_back({ps[i], ps[(i + 1) % 6]});
  // Six two-point sides: the general case.
  Counting c{[](R3) { return 0.0; }};
  auto out = tesselateLoop(1, c.field(), loop);
  ASSERT_EQ(out.size(), 1u);
  const auto& t = std::get<Tris>(out[0]).tris;
  ASSERT_EQ(t.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(sameTri(t[i], {ps[0], ps[i + 1], ps[i + 2]})) << i;
}

TEST(TesselateLoop, FanCentres) {
  // Three corners, a flat far field: the fan centre is the centroid, one evaluation for it.
  R3 a{0, 0, 0}, b{1, 0, 0}, c3{0, 1, 0};
  Loop tri5{{a, b}, {b, c3}, {c3, a}, {a}};  // four sides: not the triangle case
  Counting far{[](R3) { return 5.0; }};
  auto out = tesselateLoop(1, far.field(), tri5);
  ASSERT_EQ(out.size(), 1u);
  const auto& t = std::get<Tris>(out[0]).tris;
  ASSERT_EQ(t.size(), 3u);
  R3 o = centroid(std::vector<R3>{a, b, c3});
  EXPECT_TRUE(sameTri(t[0], {a, b, o}));
  EXPECT_TRUE(sameTri(t[2], {c3, a, o}));
  // Newton step along the normal: f = z - 0.3 pulls the centre to z = 0.3.
  Counting plane{[](R3 p) { return p.z - 0.3; }};
  auto moved = tesselateLoop(1, plane.field(), tri5);
  const auto& tm = std::get<Tris>(moved[0]).tris;
  ASSERT_EQ(tm.size(), 3u);
  EXPECT_NEAR(tm[0].c.z, 0.3, 1e-12);
  // One and two corners: degenerate fans.
  Counting zero{[](R3) { return 0.0; }};
  auto one = tesselateLoop(1, zero.field(), {{a, a}});
  ASSERT_EQ(std::get<Tris>(one[0]).tris.size(), 1u);
  EXPECT_TRUE(sameTri(std::get<Tris>(one[0]).tris[0], {a, a, a}));
  auto two = tesselateLoop(1, zero.field(), {{a, b}, {b, a}});
  const auto& t2 = std::get<Tris>(two[0]).tris;
  ASSERT_EQ(t2.size(), 2u);
  R3 m = centroid2(a, b);
  EXPECT_TRUE(sameTri(t2[0], {a, b, m}));
  EXPECT_TRUE(sameTri(t2[1], {b, a, m}));
  // Sides of single points: one Tris with no triangles.
  auto none = tesselateLoop(1, zero.field(), {{a}, {b}});
  ASSERT_EQ(none.size(), 1u);
  EXPECT_TRUE(std::get<Tris>(none[0]).tris.empty());
}

}  // namespace
}  // namespace sorvane
