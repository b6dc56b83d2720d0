// Tests of the normed mesh: order, laziness, one norming per triangle, and the
// corner positions that OBJ files carry.
#include "sorvane/export/normed_mesh.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sorvane/export/obj.hpp"
#include "sorvane/export/text_builder.hpp"

namespace sorvane {
namespace {

struct Counts {
  int meshes = 0, fields = 0, norms = 0;
};

TriangleMesh someMesh(int n) {
  TriangleMesh m;
  for (int i = 0; i < n; ++i) m.push_back({{R(i), 0, 0}, {R(i), 1, 0}, {R(i), 0, 1}});
  return m;
}

// A norming function that moves each corner by 0.5 in z and records its arguments.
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
        if (c.norms++ == failAt) throw Error("field failed");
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

TEST(NormedMesh, ErrorsReachTheReaderAndStay) {
  Counts c;
  LazyList<NormedTriangle> l = counted(c, someMesh(6), NormedPositions::kPulled, 3);
  EXPECT_TRUE(l.has(2));
  EXPECT_THROW(l.has(3), Error);
  EXPECT_THROW(l.size(), Error);
  EXPECT_EQ(c.norms, 4);
}

}  // namespace
}  // namespace sorvane
