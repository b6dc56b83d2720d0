// Tests of the public mesh writers on a meshed sphere: admesh and three.js read
// the files, OBJ keeps the mesher's corners, and the files match the formatters.
#include "sorvane/export/writers.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "export/mesh_fixtures.hpp"
#include "sorvane/export/binary_stl.hpp"
#include "sorvane/export/discrete_aprox.hpp"
#include "sorvane/export/mesh_util.hpp"
#include "sorvane/export/obj.hpp"
#include "sorvane/export/picture_writers.hpp"
#include "sorvane/export/scad_writers.hpp"
#include "sorvane/export/stl.hpp"
#include "sorvane/export/symbolic_mesh.hpp"
#include "sorvane/export/symbolic_obj2.hpp"
#include "sorvane/export/text_builder.hpp"
#include "sorvane/export/three_js.hpp"
#include "sorvane/export/writers_2d.hpp"
#include "sorvane/object_util/get_box.hpp"
#include "sorvane/object_util/get_sorvane.hpp"
#include "sorvane/parallel.hpp"
#include "sorvane/primitives.hpp"

namespace sorvane {
namespace {

using testing::readFile;
using testing::run;
using testing::TempDir;

// Meshes one shared sphere at one shared resolution and checks what the public writers put on
// disk. The expected bytes come from meshing the same object again and formatting the result
// directly, so the tests rely on meshing being repeatable; the external admesh program judges the
// STL files independently. The last two tests turn to failures: a writer opens its file before it
// meshes, errors keep their message, and very deep trees are either walked or refused with a depth
// error.
const SymbolicObj3 kSphere = make3(Sphere{1.0});
constexpr R kRes = 0.1;

// Finds the label, then reads the integer after the next colon; %ld skips the blanks between. A
// missing label or an unreadable number gives -1, which matches none of the counts the equality
// checks expect.
long admeshNumber(const std::string& report, const std::string& name) {
  std::size_t at = report.find(name);
  if (at == std::string::npos) return -1;
  long v = -1;
  std::sscanf(report.c_str() + report.find(':', at) + 1, "%ld", &v);
  return v;
}

// Facets whose normal, recomputed in single precision from the float corners
// as admesh does, is off by 0.001 or more in some component: the mesher's
// zero-area slivers, which have no normal in single precision.
long floatNormalMismatches(const TriangleMesh& mesh) {
  long count = 0;
  for (const Triangle& t : mesh) {
    // This reference normal comes from the mesh's own corners, while the steps below start from
    // corners already rounded to float, so the two drift apart where rounding flattens a facet.
    R3 n = facetNormal(t);
    auto f = [](R3 p) { return std::array<float, 3>{float(p.x), float(p.y), float(p.z)}; };
    auto a = f(t.a), b = f(t.b), c = f(t.c);
    float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    float m[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    // admesh takes a normal shorter than 1e-12 as none.
    double len = std::sqrt(double(m[0]) * m[0] + double(m[1]) * m[1] + double(m[2]) * m[2]);
    // The length test comes first, so a zero length is never divided by. Comparisons with NaN are
    // false, so a facet whose reference normal is NaN counts as a mismatch too.
    bool same = len >= 1e-12 && std::fabs(float(m[0] / len) - float(n.x)) < 0.001f &&
                std::fabs(float(m[1] / len) - float(n.y)) < 0.001f &&
                std::fabs(float(m[2] / len) - float(n.z)) < 0.001f;
    count += same ? 0 : 1;
  }
  return count;
}

TEST(Writers, AdmeshReadsTheStlOfASphere) {
  TempDir dir;
  const TriangleMesh mesh = symbolicGetMesh(kRes, kSphere);
  const long n = static_cast<long>(mesh.size());
  ASSERT_GT(n, 100);
  writeSTL(kRes, dir.file("a.stl"), kSphere);
  writeBinSTL(kRes, dir.file("b.stl"), kSphere);
  EXPECT_EQ(readFile(dir.file("a.stl")), textOf(stl(symbolicGetMesh(kRes, kSphere))));
  EXPECT_EQ(readFile(dir.file("b.stl")), textOf(binaryStl(symbolicGetMesh(kRes, kSphere))));
  for (const char* name : {"a.stl", "b.stl"}) {
    int status = 0;
    // run returns only standard output, so 2>&1 is what brings admesh's error text into the report
    // shown on failure.
    std::string report = run("admesh " + dir.file(name) + " 2>&1", &status);
    ASSERT_EQ(status, 0) << report;
    EXPECT_EQ(admeshNumber(report, "Number of facets"), n) << report;
    EXPECT_EQ(admeshNumber(report, "Total disconnected facets"), 0) << report;
    EXPECT_EQ(admeshNumber(report, "Number of parts"), 1) << report;
    for (const char* zero : {"Degenerate facets", "Edges fixed", "Facets removed", "Facets added",
                             "Facets reversed", "Backwards edges"}) {
      EXPECT_EQ(admeshNumber(report, zero), 0) << zero << "\n" << report;
    }
    // The normals admesh replaces are only those of facets without one in floats.
    EXPECT_LE(admeshNumber(report, "Normals fixed"), floatNormalMismatches(mesh)) << report;
  }
}

TEST(Writers, ObjKeepsTheMesherCornersAndTheSampledNormals) {
  TempDir dir;
  writeOBJ(kRes, dir.file("s.obj"), kSphere);
  const TriangleMesh mesh = symbolicGetMesh(kRes, kSphere);
  const Field3 field = getSorvane3(kSphere);
  NormedTriangleMesh expected;
  for (const Triangle& t : mesh) {
    NormedTriangle n = normTriangle(kRes, field, t);
    // Keeps the mesher's corner and takes only the second member of each pair, the normal, from
    // normTriangle, whose first member is the pulled corner.
    expected.push_back({{t.a, n.a.second}, {t.b, n.b.second}, {t.c, n.c.second}});
  }
  std::string text = readFile(dir.file("s.obj"));
  // Comparing inside EXPECT_TRUE keeps a failure from printing both whole texts, as EXPECT_EQ
  // would.
  EXPECT_TRUE(text == textOf(obj(expected)));
  // The literal rule would write the pulled corners: they differ from the mesher's.
  NormedTriangle pulled = normTriangle(kRes, field, mesh[0]);
  EXPECT_FALSE(pulled.a.first == mesh[0].a);
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "v " + bfText(mesh[0].a.x) + " " + bfText(mesh[0].a.y) + " " + bfText(mesh[0].a.z));
}

TEST(Writers, ThreeJsScriptOfASphere) {
  TempDir dir;
  writeTHREEJS(kRes, dir.file("s.js"), kSphere);
  EXPECT_EQ(readFile(dir.file("s.js")), textOf(jsTHREE(symbolicGetMesh(kRes, kSphere))));
}

TEST(Writers, DiscretisationRealisationsDelegate) {
  const TriangleMesh mesh = symbolicGetMesh(kRes, kSphere);
  EXPECT_EQ(textOf(stl(discreteAprox<TriangleMesh>(kRes, kSphere))), textOf(stl(mesh)));
  LazyList<NormedTriangle> normed = discreteAprox<NormedTriangleMesh>(kRes, kSphere);
  ASSERT_EQ(normed.size(), mesh.size());
  // Here the corners are the pulled ones, straight from normTriangle, unlike those in the OBJ
  // file. One corner and one normal of the first triangle stand for the whole list.
  NormedTriangle first = normTriangle(kRes, getSorvane3(kSphere), mesh[0]);
  EXPECT_TRUE(normed[0].a.first == first.a.first && normed[0].c.second == first.c.second);
}

// The binary STL writer writes the triangles as the mesher hands them out: the file is that of
// the joined mesh, for a region field's part, members meshed apart, an empty mesh and a failing
// field, on one thread and on all.
TEST(Writers, BinaryStlAsTrianglesComeIsTheJoinedMeshsFile) {
  const SymbolicObj3 plate =
      differenceR(0, {make3(Rect3R{0, R3{0, 0, 0}, R3{6, 6, 1}}),
                      translate(R3{2, 2, -1}, make3(Cylinder{3, 0.8, 0.8})),
                      translate(R3{4, 4, -1}, make3(Cylinder{3, 0.8, 0.8}))});
  const SymbolicObj3 apart =
      union_({kSphere, translate(R3{5, 0, 0}, kSphere), translate(R3{5.5, 0, 0}, kSphere)});
  const SymbolicObj3 failing = extrudeRotateR(0, 1, circle(1), 1);
  const struct {
    const char* name;
    SymbolicObj3 obj;
    R res;
  } cases[] = {{"plate", plate, 0.1},    {"apart", apart, 0.1},     {"sphere", kSphere, 0.05},
               {"empty", kSphere, -0.1}, {"coarse", kSphere, 10.0}, {"failing", failing, 0.1}};
  TempDir dir;
  for (bool oneThread : {false, true}) {
    std::optional<SequentialScope> seq;
    if (oneThread) seq.emplace();
    for (const auto& c : cases) {
      const std::string streamed = dir.file("s.stl"), joined = dir.file("j.stl");
      std::string streamError = "none", joinError = "none";
      try {
        writeBinSTL(c.res, streamed, c.obj);
      } catch (const Error& e) {
        streamError = e.what();
      }
      try {
        Export::writeBinSTL(symbolicGetMesh, c.res, joined, c.obj);
      } catch (const Error& e) {
        joinError = e.what();
      }
      EXPECT_EQ(streamError, joinError) << c.name << " " << oneThread;
      EXPECT_EQ(readFile(streamed), readFile(joined)) << c.name << " " << oneThread;
    }
  }
}

TEST(Writers, FileComesFirstAndMeshingErrorsPassUnchanged) {
  // Meshing this object fails at once, with the box's own message.
  const SymbolicObj3 failing = extrudeRotateR(0, 1, circle(1), 1);
  using Writer = void (*)(R, const std::string&, const SymbolicObj3&);
  const struct {
    const char* name;
    Writer write;
  } cases[] = {{"stl", writeSTL},
               {"binary stl", writeBinSTL},
               {"obj", writeOBJ},
               {"three.js", writeTHREEJS}};
  TempDir dir;
  for (const auto& c : cases) {
    try {
      // The fresh directory has no "missing" subdirectory, so opening fails. The object cannot be
      // meshed either, so getting the open error shows that opening is tried first.
      c.write(kRes, dir.file("missing/x"), failing);
      ADD_FAILURE() << c.name;
    } catch (const Error& e) {
      // rfind with position 0 can match only at the start, so this is a prefix test that leaves
      // the rest of the message free.
      EXPECT_EQ(std::string(e.what()).rfind("cannot open", 0), 0u) << c.name << ": " << e.what();
    }
    const std::string path = dir.file("x");
    // Old contents make the order visible: opening empties the file, meshing then fails, and the
    // file is left empty rather than with its former text.
    testing::writeFile(path, "older and longer contents");
    try {
      c.write(kRes, path, failing);
      ADD_FAILURE() << c.name;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "ExtrudeRotateR implementation incomplete!") << c.name;
    }
    EXPECT_EQ(readFile(path), "") << c.name;
  }
}

TEST(Writers, MillionDeepTreesAreWalkedOrRefused) {
  // Chains of translations are walked in loops where the result allows it; the other
  // walks have a depth limit and refuse with it. None may overflow the stack.
  SymbolicObj2 deep2 = circle(1);
  SymbolicObj3 deep3 = sphere(1);
  // Each pass wraps both trees in one more translation, giving a depth 500 times the limit of 2000
  // levels, while the steps of 1e-6 add up to a shift of only about 1. The trees are also
  // destroyed at this depth when the test ends.
  for (int i = 0; i < 1000000; ++i) {
    deep2 = translate(R2{1e-6, 0}, std::move(deep2));
    deep3 = translate(R3{1e-6, 0, 0}, std::move(deep3));
  }
  const std::string kTooDeep = "object tree deeper than 2000 levels";
  TempDir dir;
  const std::string path = dir.file("x");
  // An empty third member means the walk must finish; otherwise it is the exact message the walk
  // must refuse with. The file writers can share one path because only the way they end is
  // checked.
  const std::vector<std::tuple<const char*, std::function<void()>, std::string>> cases = {
      {"show 2D", [&] { show(deep2); }, ""},
      {"show 3D", [&] { show(deep3); }, ""},
      {"outline", [&] { EXPECT_EQ(symbolicGetContour(1, deep2).at(0).size(), 8u); }, ""},
      {"fill", [&] { EXPECT_EQ(symbolicGetContourMesh(1, deep2).size(), 7u); }, ""},
      {"svg", [&] { writeSVG(1, path, deep2); }, ""},
      {"g-code", [&] { writeGCodeKrunelLaser(1, path, deep2); }, ""},
      {"box 2D", [&] { getBox2(deep2); }, kTooDeep},
      {"box 3D", [&] { getBox3(deep3); }, kTooDeep},
      {"field 2D", [&] { getSorvane2(deep2); }, kTooDeep},
      {"field 3D", [&] { getSorvane3(deep3); }, kTooDeep},
      {"oriented outline", [&] { symbolicGetOrientedContour(1, deep2); }, kTooDeep},
      {"mesh", [&] { symbolicGetMesh(1, deep3); }, kTooDeep},
      {"stl", [&] { writeSTL(1, path, deep3); }, kTooDeep},
      {"binary stl", [&] { writeBinSTL(1, path, deep3); }, kTooDeep},
      {"obj", [&] { writeOBJ(1, path, deep3); }, kTooDeep},
      {"png 2D", [&] { writePNG2(1, path, deep2); }, kTooDeep},
      {"png 3D", [&] { writePNG3(1, path, deep3); }, kTooDeep},
      {"scad 2D", [&] { writeSCAD2(1, path, deep2); }, kTooDeep},
      {"scad 3D", [&] { writeSCAD3(1, path, deep3); }, kTooDeep},
  };
  for (const auto& [name, walk, error] : cases) {
    SCOPED_TRACE(name);
    try {
      walk();
      // Reached only when the walk returned, so a case that had to be refused fails here. In the
      // opposite case the handler compares the unexpected message with the empty string and fails
      // there.
      EXPECT_EQ(error, "");
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), error);
    }
  }
}

}  // namespace
}  // namespace sorvane
