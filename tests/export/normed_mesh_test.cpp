// Tests of the normed mesh: order, laziness, one norming per triangle, and the
// corner positions that OBJ files carry.
#include "sorvane/export/normed_mesh.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sorvane/export/discrete_aprox.hpp"
#include "sorvane/export/mesh_util.hpp"
#include "sorvane/export/obj.hpp"
#include "sorvane/export/symbolic_mesh.hpp"
#include "sorvane/export/text_builder.hpp"
#include "sorvane/object_util/get_sorvane.hpp"
#include "sorvane/parallel.hpp"

namespace sorvane {
namespace {

// Norms are counted from several threads.
struct Counts {
  int meshes = 0, fields = 0;
  std::atomic<int> norms{0};
};

TriangleMesh someMesh(int n) {
  TriangleMesh m;
  for (int i = 0; i < n; ++i) m.push_back({{R(i), 0, 0}, {R(i), 1, 0}, {R(i), 0, 1}});
  return m;
}

// A norming function that moves each corner by 0.5 in z and records its arguments; it fails
// for the triangle whose first corner has x = failAt.
LazyList<NormedTriangle> counted(Counts& c, const TriangleMesh& mesh, NormedPositions positions,
                                 int failAt = -1) {
  return normedMesh(
      0.125,
      [&c, mesh] {
        ++c.meshes;
        return LazyList<Triangle>(mesh);
      },
      [&c] {
        ++c.fields;
        return Field3([](R3 p) { return p.x; });
      },
      [&c, failAt](R res, const Field3& f, const Triangle& t) {
        ++c.norms;
        if (t.a.x == failAt) throw Error("field failed");
        EXPECT_EQ(res, 0.125);
        R3 n{f(t.a), 0, 1};
        R3 up{0, 0, 0.5};
        return NormedTriangle{{t.a + up, n}, {t.b + up, n}, {t.c + up, n}};
      },
      positions);
}

TEST(NormedMesh, OneNormedTrianglePerTriangleInOrder) {
  Counts c;
  TriangleMesh mesh = someMesh(5);
  LazyList<NormedTriangle> l = counted(c, mesh, NormedPositions::kPulled);
  EXPECT_EQ(c.meshes + c.fields + c.norms, 0);  // nothing until read
  ASSERT_EQ(l.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(l[i].a.first.x, mesh[i].a.x);
    EXPECT_EQ(l[i].b.first.z, 0.5);
    EXPECT_EQ(l[i].c.second.x, R(i));
  }
  EXPECT_EQ(c.meshes, 1);
  EXPECT_EQ(c.fields, 1);
  EXPECT_EQ(c.norms, 5);
}

TEST(NormedMesh, EmptyMeshNeverBuildsTheField) {
  Counts c;
  EXPECT_EQ(counted(c, {}, NormedPositions::kPulled).size(), 0u);
  EXPECT_EQ(c.meshes, 1);
  EXPECT_EQ(c.fields, 0);
}

TEST(NormedMesh, ObjWalksThreeTimesAndNormsEachTriangleOnce) {
  Counts c;
  std::string text = textOf(obj(counted(c, someMesh(40), NormedPositions::kPulled)));
  EXPECT_EQ(c.norms, 40);
  EXPECT_EQ(c.fields, 1);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7 * 40);
}

TEST(NormedMesh, MesherCornersKeepTheSampledNormals) {
  Counts c;
  TriangleMesh mesh = someMesh(3);
  LazyList<NormedTriangle> l = counted(c, mesh, NormedPositions::kMesherCorners);
  ASSERT_EQ(l.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(l[i].a.first == mesh[i].a && l[i].b.first == mesh[i].b &&
                l[i].c.first == mesh[i].c);
    EXPECT_TRUE((l[i].b.second == R3{R(i), 0, 1}));
  }
  // In the file: the mesher's corners, not the moved ones.
  std::string text = textOf(obj(l));
  EXPECT_EQ(text.substr(0, 40), "v 0.0e0 0.0e0 0.0e0\nv 0.0e0 1.0e0 0.0e0\n");
}

// The failing triangle lies in the second batch, on all threads and on one: the ones before it
// are there, and it raises the error on every read. On one thread nothing after it is normed.
TEST(NormedMesh, ErrorsReachTheReaderAndStay) {
  for (bool oneThread : {false, true}) {
    SCOPED_TRACE(oneThread ? "one thread" : "all threads");
    std::optional<SequentialScope> seq;
    if (oneThread) seq.emplace();
    Counts c;
    LazyList<NormedTriangle> l = counted(c, someMesh(2000), NormedPositions::kPulled, 700);
    EXPECT_TRUE(l.has(699));
    EXPECT_EQ(l[699].a.second.x, 699);
    EXPECT_THROW(l.has(700), Error);
    EXPECT_THROW(l.size(), Error);
    if (oneThread) {
      EXPECT_EQ(c.norms, 701);
    }
  }
}

// A mesh that raises an error at its element n, as a mesher failing late does.
LazyList<Triangle> failingMesh(int n) {
  auto next = std::make_shared<int>(0);
  return LazyList<Triangle>::generate([next, n]() -> std::optional<Triangle> {
    if (*next == n) throw Error("mesh failed");
    R i = (*next)++;
    return Triangle{{i, 0, 0}, {i, 1, 0}, {i, 0, 1}};
  });
}

TEST(NormedMesh, MeshErrorsComeAfterTheTrianglesBeforeThem) {
  for (int n : {0, 5, 256, 300}) {
    SCOPED_TRACE(n);
    int fields = 0;
    LazyList<NormedTriangle> l = normedMesh(
        0.5, [n] { return failingMesh(n); },
        [&fields] {
          ++fields;
          return Field3([](R3 p) { return p.x; });
        },
        [](R, const Field3& f, const Triangle& t) {
          R3 nm{f(t.a), 0, 0};
          return NormedTriangle{{t.a, nm}, {t.b, nm}, {t.c, nm}};
        },
        NormedPositions::kPulled);
    if (n > 0) {
      ASSERT_TRUE(l.has(static_cast<std::size_t>(n - 1)));
      EXPECT_EQ(l[static_cast<std::size_t>(n - 1)].a.second.x, n - 1);
    }
    EXPECT_THROW(l.has(static_cast<std::size_t>(n)), Error);
    EXPECT_EQ(fields, n > 0 ? 1 : 0);
  }
}

// The OBJ text of a mesh of some thousand triangles, normed on all threads and on one.
TEST(NormedMesh, SameObjOnAllThreadsAndOnOne) {
  SymbolicObj3 hole = make3(Translate3{{0, 0, -1.5}, make3(Cylinder{3, 0.4, 0.4})});
  SymbolicObj3 shape = make3(DifferenceR3{0.2, {make3(Sphere{1}), hole}});
  std::string all = textOf(obj(objNormedMesh(0.05, shape)));
  SequentialScope seq;
  std::string one = textOf(obj(objNormedMesh(0.05, shape)));
  EXPECT_GT(std::count(all.begin(), all.end(), 'f'), 3000);
  EXPECT_TRUE(all == one);
}

// The normals sample a field pruned per cell, which must give the bits of the whole field:
// here a plate with 25 holes, where each cell keeps only a few of its 26 members.
TEST(NormedMesh, NormalsOfAManyMemberObjectAreThoseOfItsWholeField) {
  std::vector<SymbolicObj3> parts{make3(Rect3R{0.2, {0, 0, 0}, {5, 5, 1}})};
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j)
      parts.push_back(make3(Translate3{{i + 0.5, j + 0.5, -1}, make3(Cylinder{3, 0.3, 0.3})}));
  }
  SymbolicObj3 plate = make3(DifferenceR3{0.1, parts});
  const R res = 0.1;
  TriangleMesh mesh = symbolicGetMesh(res, plate);
  Field3 whole = getSorvane3(plate);
  LazyList<NormedTriangle> normed = objNormedMesh(res, plate);
  ASSERT_GT(mesh.size(), 5000u);
  std::size_t i = 0;
  for (; normed.has(i); ++i) {
    ASSERT_LT(i, mesh.size());
    NormedTriangle want = normTriangle(res, whole, mesh[i]);
    const NormedTriangle& got = normed[i];
    for (auto [g, w] :
         {std::pair{got.a.second, want.a.second}, std::pair{got.b.second, want.b.second},
          std::pair{got.c.second, want.c.second}})
      ASSERT_TRUE(std::memcmp(&g, &w, sizeof g) == 0) << i;
  }
  EXPECT_EQ(i, mesh.size());
}

}  // namespace
}  // namespace sorvane
