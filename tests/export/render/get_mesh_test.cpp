// Tests of the grid mesher.
#include "sorvane/export/render/get_mesh.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "export/mesh_check.hpp"
#include "sorvane/parallel.hpp"

namespace sorvane {
namespace {

using testing::checkMesh;
using testing::sameMesh;

R sphereField(R3 p) { return std::sqrt((p.x * p.x + p.y * p.y) + p.z * p.z) - 1; }

TEST(GetMesh, PlaneThroughUnitCube) {
  Field3 f = [](R3 p) { return p.z - 0.5; };
  TriangleMesh m = getMesh({0, 0, 0}, {1, 1, 1}, 1, f);
  ASSERT_EQ(m.size(), 2u);
  for (const auto& t : m) {
    for (R3 p : {t.a, t.b, t.c}) EXPECT_EQ(p.z, 0.5);
  }
  for (auto t : m)
    std::printf("(%g %g %g) (%g %g %g) (%g %g %g)\n", t.a.x, t.a.y, t.a.z, t.b.x, t.b.y, t.b.z,
                t.c.x, t.c.y, t.c.z);
}

TEST(GetMesh, SphereIsClosed) {
  Field3 f = sphereField;
  TriangleMesh m = getMesh({-1.2, -1.2, -1.2}, {1.2, 1.2, 1.2}, 0.1, f);
  auto r = checkMesh(m, [](R3 p) { return sphereField(p); });
  EXPECT_EQ(r.badEdges, 0u) << r.firstBadEdge;
  EXPECT_EQ(r.nanCoords, 0u);
  EXPECT_NEAR(r.volume, 4.0 / 3 * M_PI, 0.05);
  EXPECT_LT(r.maxDist, 0.1);
  std::printf("tris %zu vol %g maxdist %g\n", m.size(), r.volume, r.maxDist);
}

}  // namespace
}  // namespace sorvane
