// The mesh files read by the tools their users read them with: admesh for STL,
// the three.js loaders under node for STL and OBJ, and three.js r124 (the last
// release with THREE.Geometry) for the geometry script.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "export/mesh_fixtures.hpp"
#include "sorvane/export/binary_stl.hpp"
#include "sorvane/export/obj.hpp"
#include "sorvane/export/stl.hpp"
#include "sorvane/export/three_js.hpp"

namespace sorvane {
namespace {

using testing::run;
using testing::TempDir;

// Writes one sphere mesh in each file format into a temporary directory, runs an outside program
// on the file and compares what it prints with figures worked out from the triangle count. The STL
// test searches the admesh report for named figures, while the node tests compare the whole output
// of a reader script. Both need the programs installed on the machine that runs the tests.
const std::string kClients = std::string(SORVANE_SOURCE_DIR) + "/tests/clients";

struct Model {};

// The sphere every client reads, and its normed form with the sphere's normals.
const TriangleMesh& sphere() {
  // Built on the first call and shared by reference afterwards; four subdivisions give 20 * 4^4 =
  // 5120 triangles.
  static const TriangleMesh mesh = testing::icosphere(4, 2.5);
  return mesh;
}
NormedTriangleMesh normedSphere() {
  NormedTriangleMesh out;
  for (const Triangle& t : sphere()) {
    // The sphere is centred on the origin, so the direction of a corner is also its outward
    // normal.
    out.push_back({{t.a, normalized(t.a)}, {t.b, normalized(t.b)}, {t.c, normalized(t.c)}});
  }
  return out;
}

// The numbers after "Name :" on an admesh statistics line ("original final"
// for facet figures); -1 where missing.
std::pair<long, long> admeshFigure(const std::string& report, const std::string& name) {
  std::size_t at = report.find(name);
  if (at == std::string::npos) return {-1, -1};
  at = report.find(':', at);
  // A line with a single number leaves b at -1, since sscanf stores only the fields it could read.
  long a = -1, b = -1;
  std::sscanf(report.c_str() + at + 1, "%ld %ld", &a, &b);
  return {a, b};
}
// A missing line gives -1, so a check against 0 fails instead of passing unnoticed.
long admeshCount(const std::string& report, const std::string& name) {
  return admeshFigure(report, name).first;
}

std::string readWithNode(const std::string& kind, const std::string& path) {
  EXPECT_TRUE(std::filesystem::exists(kClients + "/node_modules/three/package.json"))
      << "three.js is missing: run scripts/setup --test";
  int status = 0;
  std::string out =
      run("node " + kClients + "/read_mesh.js " + kind + " " + path + " 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

TEST(MeshClients, AdmeshReadsAsciiAndBinaryStl) {
  TempDir dir;
  auto mesh = [](R, const Model&) { return sphere(); };
  // A long, so that the pair made from it has the type admeshFigure returns.
  const long n = static_cast<long>(sphere().size());
  const std::string ascii = dir.file("sphere.stl"), binary = dir.file("sphere-bin.stl");
  Export::writeSTL(mesh, 1, ascii, Model{});
  Export::writeBinSTL(mesh, 1, binary, Model{});
  for (const auto& [path, type] :
       {std::pair{ascii, "ASCII STL file"}, {binary, "Binary STL file"}}) {
    int status = 0;
    std::string report = run("admesh " + path + " 2>&1", &status);
    // Stops here on failure, as the figures below mean nothing without a complete report.
    ASSERT_EQ(status, 0) << report;
    EXPECT_NE(report.find(type), std::string::npos) << report;
    // The original and final counts must both be n: admesh neither dropped nor added a facet.
    EXPECT_EQ(admeshFigure(report, "Number of facets"), std::make_pair(n, n)) << report;
    EXPECT_EQ(admeshFigure(report, "Total disconnected facets"), std::make_pair(0L, 0L));
    EXPECT_EQ(admeshCount(report, "Number of parts"), 1);
    for (const char* zero : {"Degenerate facets", "Edges fixed", "Facets removed", "Facets added",
                             "Facets reversed", "Backwards edges", "Normals fixed"}) {
      EXPECT_EQ(admeshCount(report, zero), 0) << zero << "\n" << report;
    }
  }
}

TEST(MeshClients, ThreeJsLoadersReadStlAndObj) {
  TempDir dir;
  const std::size_t n = sphere().size();
  auto mesh = [](R, const Model&) { return sphere(); };
  Export::writeSTL(mesh, 1, dir.file("a.stl"), Model{});
  Export::writeBinSTL(mesh, 1, dir.file("b.stl"), Model{});
  Export::writeOBJ([](R, const Model&) { return normedSphere(); }, 1, dir.file("c.obj"), Model{});
  // Three vertices per triangle, 15360 for 5120 triangles, as corners shared by neighbours are not
  // merged. The closing newline is part of the comparison.
  const std::string stlResult = "{\"vertices\":" + std::to_string(3 * n) +
                                ",\"normals\":" + std::to_string(3 * n) + ",\"finite\":true}\n";
  EXPECT_EQ(readWithNode("stl", dir.file("a.stl")), stlResult);
  EXPECT_EQ(readWithNode("stl", dir.file("b.stl")), stlResult);
  // The loader pairs every position with the normal written for it.
  EXPECT_EQ(readWithNode("obj", dir.file("c.obj")),
            "{\"meshes\":1,\"vertices\":" + std::to_string(3 * n) +
                ",\"positionsAsWritten\":true,\"normalsAsWritten\":true}\n");
}

TEST(MeshClients, ThreeJsRunsTheGeometryScript) {
  TempDir dir;
  const std::size_t n = sphere().size();
  Export::writeTHREEJS([](R, const Model&) { return sphere(); }, 1, dir.file("s.js"), Model{});
  // Every triangle brings its own three vertices, so the last face holds the last three indices:
  // 15357, 15358 and 15359 for 5120 triangles.
  EXPECT_EQ(readWithNode("threejs", dir.file("s.js")),
            "{\"isGeometry\":true,\"vertices\":" + std::to_string(3 * n) +
                ",\"faces\":" + std::to_string(n) + ",\"lastFace\":[" + std::to_string(3 * n - 3) +
                "," + std::to_string(3 * n - 2) + "," + std::to_string(3 * n - 1) + "]}\n");
}

}  // namespace
}  // namespace sorvane
