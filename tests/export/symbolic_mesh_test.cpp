// Tests of the mesh front end: union splitting and mesh validity over a catalogue of shapes.
#include "sorvane/export/symbolic_mesh.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "export/mesh_catalogue.hpp"
#include "export/mesh_check.hpp"
#include "sorvane/export/render/get_mesh.hpp"
#include "sorvane/export/symbolic/rebound3.hpp"
#include "sorvane/object_util/get_box.hpp"
#include "sorvane/object_util/get_sorvane.hpp"
#include "sorvane/parallel.hpp"

namespace sorvane {
namespace {

using testing::checkMesh;
using testing::sameMesh;

using testing::ball;
using testing::box;
using testing::catalogue;

// The volume inside the field, counted at the centres of a grid finer than the mesh's.
R countedVolume(const SymbolicObj3& obj, R cell) {
  Bounds3 b = getBox3(obj);
  Field3 f = getSorvane3(obj);
  R3 lo = b.first, hi = b.second;
  std::int64_t nx = static_cast<std::int64_t>(std::ceil((hi.x - lo.x) / cell));
  std::int64_t ny = static_cast<std::int64_t>(std::ceil((hi.y - lo.y) / cell));
  std::int64_t nz = static_cast<std::int64_t>(std::ceil((hi.z - lo.z) / cell));
  std::int64_t inside = 0;
  for (std::int64_t k = 0; k < nz; ++k)
    for (std::int64_t j = 0; j < ny; ++j)
      for (std::int64_t i = 0; i < nx; ++i) {
        R3 p{lo.x + (i + 0.5) * cell, lo.y + (j + 0.5) * cell, lo.z + (k + 0.5) * cell};
        if (f(p) <= 0) ++inside;
      }
  return static_cast<R>(inside) * cell * cell * cell;
}

TEST(SymbolicGetMesh, CatalogueMeshesAreClosedAndTrue) {
  for (const auto& s : catalogue()) {
    SCOPED_TRACE(s.name);
    TriangleMesh m = symbolicGetMesh(s.res, s.obj);
    ASSERT_FALSE(m.empty());
    Field3 f = getSorvane3(s.obj);
    R res = s.res;
    // Within one cell: the cube of half-width res around the vertex has both signs.
    std::size_t far = 0;
    auto r = checkMesh(m);
    for (const auto& t : m) {
      for (R3 p : {t.a, t.b, t.c}) {
        bool in = false, out = false;
        for (int dz = -1; dz <= 1; ++dz)
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              R v = f(R3{p.x + dx * res, p.y + dy * res, p.z + dz * res});
              (v <= 0 ? in : out) = true;
            }
        if (!(in && out)) ++far;
      }
    }
    EXPECT_EQ(r.badEdges, 0u) << r.firstBadEdge;
    EXPECT_EQ(r.nanCoords, 0u);
    EXPECT_EQ(far, 0u);
    R want = countedVolume(s.obj, res / 3);
    EXPECT_GT(r.volume, 0);
    EXPECT_NEAR(r.volume, want, 0.03 * want) << "triangles " << m.size();
  }
}

TEST(SymbolicGetMesh, SameMeshOnOneAndAllThreads) {
  for (const auto& s : catalogue()) {
    TriangleMesh all = symbolicGetMesh(s.res, s.obj);
    SequentialScope seq;
    EXPECT_TRUE(sameMesh(all, symbolicGetMesh(s.res, s.obj))) << s.name;
  }
}

TEST(SymbolicGetMesh, GrownBoxOfTheObject) {
  SymbolicObj3 b = box(0, {-0.1, -0.1, -0.1}, {1.1, 1.1, 1.1});
  // Corners taken from the grid as passed: the loops close (the sum x1 + dx would not).
  TriangleMesh m = symbolicGetMesh(1, b);
  EXPECT_FALSE(m.empty());
  EXPECT_EQ(checkMesh(m).badEdges, 0u);
  auto [f, grown] = rebound3(getSorvane3(b), getBox3(b).first, getBox3(b).second);
  EXPECT_TRUE(sameMesh(m, getMesh(grown.first, grown.second, 1, f)));
}

TEST(SymbolicGetMesh, FarMembersAreMeshedAloneFirst) {
  SymbolicObj3 p = ball(0.5, {0, 0, 0}), q = ball(0.5, {1.05, 0, 0}), s = ball(0.5, {5, 0, 0});
  const R res = 0.1;
  // Only P and Q come within r of each other: S alone first, then the union of P and Q.
  TriangleMesh m = symbolicGetMesh(res, make3(UnionR3{0.2, {p, s, q}}));
  TriangleMesh ms = symbolicGetMesh(res, s);
  TriangleMesh mpq = symbolicGetMesh(res, make3(UnionR3{0.2, {p, q}}));
  TriangleMesh want = ms;
  want.insert(want.end(), mpq.begin(), mpq.end());
  EXPECT_TRUE(sameMesh(m, want));
  // Two far members: each alone, in member order.
  TriangleMesh two = symbolicGetMesh(res, make3(UnionR3{0.2, {s, p}}));
  TriangleMesh mp = symbolicGetMesh(res, p);
  want = ms;
  want.insert(want.end(), mp.begin(), mp.end());
  EXPECT_TRUE(sameMesh(two, want));
  // One member: that member alone, whatever the radius.
  EXPECT_TRUE(sameMesh(symbolicGetMesh(res, make3(UnionR3{3, {p}})), mp));
  // All close: the union meshed whole over its own box.
  SymbolicObj3 pq = make3(UnionR3{0.2, {p, q}});
  auto [f, grown] = rebound3(getSorvane3(pq), getBox3(pq).first, getBox3(pq).second);
  EXPECT_TRUE(sameMesh(mpq, getMesh(grown.first, grown.second, res, f)));
}

// A twisted star: where the field's slope changes fast, a gradient step must not throw a
// corner out of the grid.
TEST(SymbolicGetMesh, TwistedStarHasNoSpikes) {
  std::vector<R2> pts;
  for (int i = 0; i < 24; ++i) {
    R a = M_PI * i / 12, r = i % 2 == 0 ? 30 : 18;
    pts.push_back({r * std::cos(a), r * std::sin(a)});
  }
  SymbolicObj3 obj =
      make3(ExtrudeRM{0, FnRR([](R z) { return (z / 90) * 120; }), std::nullopt, std::nullopt,
                      make2(PolygonR{0, pts}), Either<R, FnR2R>(std::in_place_index<0>, 90.0)});
  Field3 f = getSorvane3(obj);
  auto [g, grown] = rebound3(f, getBox3(obj).first, getBox3(obj).second);
  for (R res : {2.8125, 2.5}) {
    SCOPED_TRACE(res);
    TriangleMesh m = symbolicGetMesh(res, obj);
    ASSERT_FALSE(m.empty());
    std::size_t outside = 0;
    R worst = 0;
    for (const auto& t : m)
      for (R3 p : {t.a, t.b, t.c}) {
        if (!(p.x >= grown.first.x && p.x <= grown.second.x && p.y >= grown.first.y &&
              p.y <= grown.second.y && p.z >= grown.first.z && p.z <= grown.second.z))
          ++outside;
        R v = std::fabs(f(p));
        if (!(v <= worst)) worst = v;
      }
    EXPECT_EQ(outside, 0u);
    EXPECT_LT(worst, res);
  }
}

TEST(SymbolicGetMesh, ErrorsPassThrough) {
  EXPECT_THROW(symbolicGetMesh(0.1, make3(UnionR3{0, {}})), Error);
  EXPECT_THROW(symbolicGetMesh(0.1, make3(Complement3{ball(1)})), Error);
  EXPECT_THROW(symbolicGetMesh(0, ball(1)), Error);
}

}  // namespace
}  // namespace sorvane
