// Tests of the grid mesher.
#include "sorvane/export/render/get_mesh.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/mesh_check.hpp"
#include "sorvane/export/render/grid.hpp"
#include "sorvane/object_util/get_sorvane.hpp"
#include "sorvane/object_util/region_field.hpp"
#include "sorvane/parallel.hpp"
#include "sorvane/primitives.hpp"

namespace sorvane {
namespace {

using testing::checkMesh;
using testing::sameMesh;

R sphereAt(R3 p, R3 c, R r) {
  R3 d = p - c;
  return std::sqrt((d.x * d.x + d.y * d.y) + d.z * d.z) - r;
}

bool same(R3 a, R3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

TEST(GetMesh, PlaneThroughUnitCube) {
  TriangleMesh m = getMesh({0, 0, 0}, {1, 1, 1}, 1, Field3([](R3 p) { return p.z - 0.5; }));
  // One cube, one loop of the four side faces' segments, a square: its two triangles from
  // the loop's own corners (0,1), (0,0), (1,0), (1,1) at z = 0.5.
  ASSERT_EQ(m.size(), 2u);
  EXPECT_TRUE(same(m[0].a, {0, 1, 0.5}) && same(m[0].b, {0, 0, 0.5}) && same(m[0].c, {1, 1, 0.5}));
  EXPECT_TRUE(same(m[1].a, {1, 1, 0.5}) && same(m[1].b, {0, 0, 0.5}) && same(m[1].c, {1, 0, 0.5}));
}

TEST(GetMesh, EmptyMeshes) {
  std::atomic<int> calls = 0;
  Field3 counted([&](R3 p) {
    ++calls;
    return p.z - 0.5;
  });
  struct Case {
    const char* name;
    R3 p1, p2;
    R res;
  };
  const Case cases[] = {
      {"zero extent", {0, 0, 0}, {1, 0, 1}, 0.1},
      {"reversed box", {0, 0, 0}, {1, 1, -1}, 0.1},
      {"negative resolution", {0, 0, 0}, {1, 1, 1}, -0.1},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(getMesh(c.p1, c.p2, c.res, counted).empty()) << c.name;
  }
  EXPECT_EQ(calls.load(), 0);
  const R nan = std::numeric_limits<R>::quiet_NaN();
  for (R v : {1.0, -1.0, 0.0, nan}) {
    EXPECT_TRUE(getMesh({0, 0, 0}, {1, 1, 1}, 0.25, Field3([v](R3) { return v; })).empty()) << v;
  }
}

TEST(GetMesh, ReversedBoxWithNegativeResolutionIsAGrid) {
  // Both signs flip: positive counts and negative steps, as the count rule gives.
  Field3 f([](R3 p) { return sphereAt(p, {0.5, 0.5, 0.5}, 0.3); });
  TriangleMesh m = getMesh({1, 1, 1}, {0, 0, 0}, -0.1, f);
  EXPECT_FALSE(m.empty());
  EXPECT_EQ(checkMesh(m).badEdges, 0u);
}

TEST(GetMesh, BadGridsAreRefusedBeforeSampling) {
  std::atomic<int> calls = 0;
  Field3 counted([&](R3) {
    ++calls;
    return 1.0;
  });
  const R inf = std::numeric_limits<R>::infinity();
  EXPECT_THROW(getMesh({0, 0, 0}, {1, 1, 1}, 0, counted), Error);
  EXPECT_THROW(getMesh({0, 0, 0}, {1, 1, 1}, inf, counted), Error);
  EXPECT_THROW(getMesh({-inf, -inf, -inf}, {inf, inf, inf}, 0.1, counted), Error);
  EXPECT_THROW(getMesh({0, 0, 0}, {1e6, 1e6, 1e6}, 1e-3, counted), Error);
  EXPECT_EQ(calls.load(), 0);
}

// Samples that are not finite are outside, and the crossings next to them lie at finite points
// of their edges, so that every loop closes: a pole at one grid point, a NaN or infinite
// half-space, and the apex of a cone whose field divides by zero there.
TEST(GetMesh, SamplesThatAreNotFiniteAreOutside) {
  const R nan = std::numeric_limits<R>::quiet_NaN();
  const R inf = std::numeric_limits<R>::infinity();
  struct Case {
    const char* name;
    std::function<R(R3)> f;
    R3 lo, hi;
    R res;
  };
  const std::vector<Case> cases = {
      {"NaN at two inside points",
       [&](R3 p) {
         const bool pole = p.x == 1 && p.y == 1 && (p.z == 1 || p.z == 1.75);
         return pole ? nan : sphereAt(p, {1, 1, 1}, 0.8);
       },
       {0, 0, 0},
       {2, 2, 2},
       0.25},
      {"-inf at grid points",
       [&](R3 p) {
         return p.x == 0.5 && p.z == 0.25 ? -inf : sphereAt(p, {0.5, 0.5, 0.5}, 0.4);
       },
       {0, 0, 0},
       {1, 1, 1},
       0.25},
      {"+inf half",
       [&](R3 p) {
         return p.x > 0.55 ? inf : sphereAt(p, {0.5, 0.5, 0.5}, 0.4);
       },
       {0, 0, 0},
       {1, 1, 1},
       0.1},
      {"NaN half",
       [&](R3 p) {
         return p.y < 0.35 ? nan : sphereAt(p, {0.5, 0.5, 0.5}, 0.4);
       },
       {0, 0, 0},
       {1, 1, 1},
       0.1},
      // A cone whose section is the unit disc scaled by z, divided by z = 0 on the lowest plane.
      {"apex of a zero scale",
       [](R3 p) {
         const R s = p.z;
         const R side = s * (std::hypot(p.x / s, p.y / s) - 1), slab = std::fabs(p.z - 0.5) - 0.5;
         return side <= slab ? slab : side;  // NaN stays NaN
       },
       {-1.2, -1.2, 0},
       {1.2, 1.2, 1.2},
       0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool seq : {false, true}) {
      std::optional<SequentialScope> scope;
      if (seq) scope.emplace();
      TriangleMesh m = getMesh(c.lo, c.hi, c.res, Field3(c.f));
      ASSERT_FALSE(m.empty());
      auto r = checkMesh(m);
      EXPECT_EQ(r.badEdges, 0u) << r.firstBadEdge;
      EXPECT_EQ(r.nanCoords, 0u);
      for (const Triangle& t : m) {
        for (R3 p : {t.a, t.b, t.c}) {
          EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        }
      }
    }
  }
}

TEST(GetMesh, CubesInGridOrder) {
  // A ball around the grid's centre point touches all eight cubes of a 2x2x2 grid.
  Field3 f([](R3 p) { return sphereAt(p, {1, 1, 1}, 0.7); });
  TriangleMesh m = getMesh({0, 0, 0}, {2, 2, 2}, 1, f);
  ASSERT_FALSE(m.empty());
  int last = -1, cubesSeen = 0;
  for (const auto& t : m) {
    R3 c = (1.0 / 3) * ((t.a + t.b) + t.c);
    int key = static_cast<int>(c.z) * 4 + static_cast<int>(c.y) * 2 + static_cast<int>(c.x);
    ASSERT_GE(key, last);
    if (key != last) ++cubesSeen;
    last = key;
  }
  EXPECT_EQ(cubesSeen, 8);
  auto r = checkMesh(m);
  EXPECT_EQ(r.badEdges, 0u) << r.firstBadEdge;
}

TEST(GetMesh, SameMeshOnOneAndAllThreads) {
  Field3 f([](R3 p) {
    return std::fmin(sphereAt(p, {0, 0, 0}, 1), sphereAt(p, {0.9, 0.3, 0.2}, 0.6)) +
           0.05 * std::sin(7 * p.x);
  });
#ifdef SORVANE_SANITIZED
  const R res = 0.12;
#else
  const R res = 0.04;
#endif
  TriangleMesh all = getMesh({-1.3, -1.3, -1.3}, {1.7, 1.3, 1.3}, res, f);
  TriangleMesh one;
  {
    SequentialScope seq;
    one = getMesh({-1.3, -1.3, -1.3}, {1.7, 1.3, 1.3}, res, f);
  }
  ASSERT_FALSE(all.empty());
  EXPECT_TRUE(sameMesh(all, one));
  auto r = checkMesh(all);
  EXPECT_EQ(r.badEdges, 0u) << r.firstBadEdge;
  EXPECT_EQ(r.nanCoords, 0u);
}

TEST(GetMesh, FieldThatMeshesWhileItIsSampled) {
  // A caller's field may mesh, or run parallel work, inside its own evaluation: the rows of
  // points it is being called for must stay intact meanwhile.
  Field3 inner([](R3 p) { return sphereAt(p, {0, 0, 0}, 0.5); });
  Field3 plain([](R3 p) { return sphereAt(p, {0.1, 0, 0}, 1); });
  std::atomic<int> calls{0};
  Field3 meshing([&](R3 p) {
    if (calls.fetch_add(1) % 4000 == 0 && getMesh({-1, -1, -1}, {1, 1, 1}, 0.05, inner).empty())
      throw std::logic_error("inner mesh is empty");
    return plain(p);
  });
  const R3 lo{-1.2, -1.2, -1.2}, hi{1.2, 1.2, 1.2};
  TriangleMesh expect = getMesh(lo, hi, 0.1, plain);
  ASSERT_FALSE(expect.empty());
  EXPECT_TRUE(sameMesh(getMesh(lo, hi, 0.1, meshing), expect));
  SequentialScope seq;
  EXPECT_TRUE(sameMesh(getMesh(lo, hi, 0.1, meshing), expect));
  EXPECT_GT(calls.load(), 8000);
}

TEST(GetMesh, FieldErrorsReachTheCallerInItemOrder) {
  // Throws on two planes; the lower one is reported, whatever the threads.
  Field3 f([](R3 p) {
    if (p.z > 0.52 && p.z < 0.56) throw std::runtime_error("low");
    if (p.z > 0.9) throw std::runtime_error("high");
    return sphereAt(p, {0, 0, 0.5}, 0.3);
  });
  for (bool seq : {false, true}) {
    std::optional<SequentialScope> scope;
    if (seq) scope.emplace();
    try {
      getMesh({-0.5, -0.5, 0}, {0.5, 0.5, 1}, 0.01, f);
      FAIL() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "low") << seq;
    }
  }
}

TEST(GetMesh, EarlierSlabErrorComesBeforeALaterPlaneError) {
  // The slab between z = 0 and 0.1 throws where its crossings are searched, between the planes;
  // the plane at z = 0.2 throws too. The slab comes first in item order, whatever the threads.
  Field3 f([](R3 p) {
    if (p.z > 0.15 && p.z < 0.25) throw std::runtime_error("plane");
    if (p.z > 0.01 && p.z < 0.09) throw Error("slab");
    return p.z - 0.05;
  });
  for (bool seq : {false, true}) {
    std::optional<SequentialScope> scope;
    if (seq) scope.emplace();
    try {
      getMesh({-0.5, -0.5, 0}, {0.5, 0.5, 1}, 0.1, f);
      FAIL() << "no error";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "slab") << seq;
    } catch (const std::runtime_error& e) {
      ADD_FAILURE() << e.what() << " " << seq;
    }
  }
}

TEST(GetMesh, EveryCutOfTheGridGivesTheMeshOfOneThread) {
  // Flat, tall and long grids, and work that lies in one corner, cut for many thread counts.
  Field3 f([](R3 p) { return sphereAt(p, {0.3, -0.2, 0.1}, 0.45); });
  struct Case {
    R3 lo, hi;
    R res;
  } cases[] = {
      {{-1, -1, -0.08}, {1, 1, 0.08}, 0.02},
      {{-0.1, -0.1, -1}, {0.1, 0.1, 1}, 0.02},
      {{-1, -0.05, -0.05}, {1, 0.05, 0.05}, 0.01},
      {{-0.2, -0.7, -0.4}, {2, 2, 2}, 0.03},
  };
  for (const Case& c : cases) {
    TriangleMesh one;
    {
      SequentialScope seq;
      one = getMesh(c.lo, c.hi, c.res, f);
    }
    ASSERT_GT(one.size(), 100u);
    for (std::size_t threads : {2, 3, 5, 8, 15}) {
      ThreadLimit limit(threads);
      EXPECT_TRUE(sameMesh(getMesh(c.lo, c.hi, c.res, f), one)) << threads;
    }
  }
}

TEST(GetMesh, FailuresOfAnyTileComeInTheOrderOfOneThread) {
  // Errors in different rows and planes: the mesher's order is plane by plane and, within a
  // plane or slab, row by row, however the grid is cut up among threads.
  struct Case {
    const char* name;
    R3 lo, hi;  // where the field fails with the case's name
  };
  const Case cases[] = {
      {"high row", {-1, 0.6, 0.31}, {1, 1, 0.33}},     // the plane at z = 0.32, a late row
      {"low row", {-1, -0.6, 0.31}, {1, -0.5, 0.33}},  // the same plane, an early row
      {"late plane", {-1, -1, 0.61}, {1, -0.9, 0.63}},
  };
  Field3 f([&](R3 p) {
    for (const Case& c : cases) {
      if (p.x >= c.lo.x && p.x <= c.hi.x && p.y >= c.lo.y && p.y <= c.hi.y && p.z >= c.lo.z &&
          p.z <= c.hi.z)
        throw std::runtime_error(c.name);
    }
    return sphereAt(p, {0, 0, 0}, 0.8);
  });
  for (std::size_t threads : {0, 1, 2, 3, 7}) {
    std::optional<ThreadLimit> limit;
    std::optional<SequentialScope> seq;
    if (threads == 1) seq.emplace();
    if (threads > 1) limit.emplace(threads);
    try {
      getMesh({-1, -1, -1}, {1, 1, 1}, 0.02, f);
      ADD_FAILURE() << "no error on " << threads;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "low row") << threads;
    }
  }
}

// A grid whose planes are wide is cut into tiles on one thread too: the mesh and the first
// failure stay those of one tile.
TEST(GetMesh, WidePlanesInTilesOnOneThread) {
  const R3 lo{-1, -1, -0.02}, hi{1, 1, 0.02};
  const R res = 0.005;  // planes of 401 x 401 points
  Field3 f([](R3 p) { return sphereAt(p, {0, 0, 0.5}, 0.7) + 0.02 * std::sin(9 * p.y); });
  Field3 failing([&](R3 p) {
    if (p.z > 0.004 && p.z < 0.006 && p.x > 0.2 && p.y > 0.3) throw std::runtime_error("late row");
    if (p.z > 0.004 && p.z < 0.006 && p.x > 0.2 && p.y < -0.3)
      throw std::runtime_error("early row");
    return f(p);
  });
  TriangleMesh all = getMesh(lo, hi, res, f);
  SequentialScope seq;
  TriangleMesh one = getMesh(lo, hi, res, f);
  ASSERT_FALSE(one.empty());
  EXPECT_TRUE(sameMesh(all, one));
  try {
    getMesh(lo, hi, res, failing);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "early row");
  }
}

TEST(GetMesh, CrossingAndFaceFailuresComeInTheOrderOfOneThreadToo) {
  // The crossings of a plane or slab are searched for all its rows at once. A failure found
  // only off the grid in an early row (a crossing, or a Y face's refinement) must still come
  // before one found on the grid in a later row of the same plane or slab. The same holds
  // where the field is pruned per cell, whose batches gather the points of many rows: the
  // caller's field in a union with an outline that the cells prune.
  const R3 lo{-1, -1, -1}, hi{1, 1, 1};
  const R res = 0.02;
  const Grid3 g = grid3(lo, hi, res, "test");
  const std::vector<R> xs = g.x.coords(), ys = g.y.coords(), zs = g.z.coords();
  auto on = [](const std::vector<R>& cs, R v) {
    return std::find(cs.begin(), cs.end(), v) != cs.end();
  };
  auto onX = [&](R v) { return on(xs, v); };
  auto onY = [&](R v) { return on(ys, v); };
  auto onZ = [&](R v) { return on(zs, v); };
  auto inEarlyRow = [](R3 p) { return p.y >= -0.6 && p.y <= -0.5 && p.z >= 0.31 && p.z <= 0.33; };
  auto inLateRow = [](R3 p) { return p.y >= 0.6 && p.z >= 0.31 && p.z <= 0.33; };
  struct Case {
    const char* name;
    bool (*early)(bool x, bool y, bool z);  // fails in the early row where this holds
    bool (*late)(bool x, bool y, bool z);   // and in the late row
  };
  const Case cases[] = {
      {"x crossing before a later row's samples",
       [](bool x, bool y, bool z) { return !x && y && z; },
       [](bool x, bool y, bool z) { return x && y && z; }},
      {"y face before a later row's z crossings",
       [](bool x, bool y, bool z) { return !x && y && !z; },
       [](bool x, bool y, bool z) { return x && y && !z; }},
      {"x face before a later row's cubes", [](bool x, bool y, bool z) { return x && !y && !z; },
       [](bool x, bool y, bool z) { return !x && !y && !z; }},
  };
  for (const Case& c : cases) {
    Field3 f([&](R3 p) {
      if (inEarlyRow(p) && c.early(onX(p.x), onY(p.y), onZ(p.z))) throw std::runtime_error("early");
      if (inLateRow(p) && c.late(onX(p.x), onY(p.y), onZ(p.z))) throw std::runtime_error("late");
      return sphereAt(p, {0, 0, 0}, 0.8);
    });
    std::vector<R2> ring;
    for (int k = 0; k < 16; ++k) ring.push_back({0.1 * std::cos(0.4 * k), 0.1 * std::sin(0.4 * k)});
    const SymbolicObj3 withOutline = unionR(
        0,
        {sorvane(f, {lo, hi}), translate({-0.85, -0.85, -1}, extrudeR(0, polygonR(0, ring), 2))});
    const Field3 inCells = regionField3(getSorvane3(withOutline), {lo, hi}, 4 * res, res);
    ASSERT_NE(inCells.impl(), getSorvane3(withOutline).impl());
    for (const Field3& field : {f, inCells}) {
      for (std::size_t threads : {0, 1, 3}) {
        std::optional<ThreadLimit> limit;
        std::optional<SequentialScope> seq;
        if (threads == 1) seq.emplace();
        if (threads > 1) limit.emplace(threads);
        try {
          getMesh(lo, hi, res, field);
          ADD_FAILURE() << c.name << ": no error on " << threads;
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "early") << c.name << " on " << threads;
        }
      }
    }
  }
}

// A field pruned per cell that meshes another such field inside its evaluation, while the
// outer mesh's rooms on that thread are in use, gets the same meshes as the two apart.
TEST(GetMesh, AFieldThatMeshesInsideItsEvaluationMeshesAsApart) {
  const R3 lo{-1, -1, -1}, hi{1, 1, 1};
  std::vector<R2> ring;
  for (int k = 0; k < 16; ++k) ring.push_back({0.1 * std::cos(0.4 * k), 0.1 * std::sin(0.4 * k)});
  auto inCells = [&](const Field3& f, R res) {
    const SymbolicObj3 obj = unionR(
        0,
        {sorvane(f, {lo, hi}), translate({-0.85, -0.85, -1}, extrudeR(0, polygonR(0, ring), 2))});
    return regionField3(getSorvane3(obj), {lo, hi}, 4 * res, res);
  };
  const Field3 inner = inCells([](R3 p) { return sphereAt(p, {0.2, 0, 0}, 0.5); }, 0.1);
  const TriangleMesh innerMesh = getMesh(lo, hi, 0.1, inner);
  std::atomic<int> calls{0}, wrong{0};
  const Field3 plain = [](R3 p) { return sphereAt(p, {0, 0, 0}, 0.8); };
  const Field3 nesting = [&](R3 p) {
    if (calls.fetch_add(1) % 3000 == 0 &&
        !testing::sameMesh(getMesh(lo, hi, 0.1, inner), innerMesh))
      ++wrong;
    return sphereAt(p, {0, 0, 0}, 0.8);
  };
  for (bool oneThread : {false, true}) {
    std::optional<SequentialScope> seq;
    if (oneThread) seq.emplace();
    const TriangleMesh want = getMesh(lo, hi, 0.05, inCells(plain, 0.05));
    calls = 0;
    EXPECT_TRUE(testing::sameMesh(getMesh(lo, hi, 0.05, inCells(nesting, 0.05)), want))
        << oneThread;
    EXPECT_GT(calls.load(), 40000) << oneThread;
    EXPECT_EQ(wrong.load(), 0) << oneThread;
  }
}

}  // namespace
}  // namespace sorvane
