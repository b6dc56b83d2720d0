// OpenSCAD text as OpenSCAD takes it: its command line renders the written
// text to STL, and the solid matches the library's own mesh of the object in
// volume and bounding box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "export/mesh_fixtures.hpp"
#include "sorvane/export/scad_writers.hpp"
#include "sorvane/export/symbolic_mesh.hpp"
#include "sorvane/primitives.hpp"

namespace sorvane {
namespace {

using testing::readFile;
using testing::run;
using testing::TempDir;

struct Solid {
  R volume = 0;
  R3 lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
  std::size_t triangles = 0;

  void add(R3 a, R3 b, R3 c) {
    volume += dot(a, cross(b, c)) / 6;
    for (R3 p : {a, b, c}) {
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    ++triangles;
  }
};

Solid solidOf(const TriangleMesh& mesh) {
  Solid s;
  for (const Triangle& t : mesh) s.add(t.a, t.b, t.c);
  return s;
}

// The triangles of an ASCII STL file.
Solid solidOfStl(const std::string& text) {
  Solid s;
  static const std::regex vertex("vertex\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)");
  std::vector<R3> corners;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), vertex);
       it != std::sregex_iterator(); ++it) {
    corners.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3])});
    if (corners.size() == 3) {
      s.add(corners[0], corners[1], corners[2]);
      corners.clear();
    }
  }
  return s;
}

struct Case {
  const char* name;
  SymbolicObj3 obj;
  R meshRes;    // the library's mesh
  R scadRes;    // the written text: the slice height of ExtrudeRM
  int fn = 48;  // OpenSCAD's facets per turn, which also set its twist steps
};

std::vector<Case> catalogue() {
  const R pi = M_PI;
  return {
      {"box", rect3R(0, {-1, -0.5, 0}, {2, 1.5, 1}), 0.1, 1},
      {"sphere", translate(R3{0.5, 0, -1}, sphere(1.2)), 0.1, 1},
      {"cone", cylinder2(1, 0.4, 2), 0.1, 1},
      {"union", union_({rect3R(0, {-1, -1, 0}, {1, 1, 1}), translate(R3{1, 0, 1}, sphere(0.8))}),
       0.1, 1},
      {"difference",
       difference(
           {rect3R(0, {0, 0, 0}, {3, 2, 1}), translate(R3{1.5, 1, -1}, cylinder2(0.6, 0.6, 3))}),
       0.1, 1},
      {"intersection", intersect({sphere(1.3), rect3R(0, {0, -2, 0}, {2, 2, 2})}), 0.1, 1},
      {"turns", rotate3(R3{pi / 2, pi / 4, pi / 2}, rect3R(0, {1, 0, 0}, {3, 0.5, 0.25})), 0.05, 1},
      {"scale", scale(R3{1, 2, 0.5}, sphere(1)), 0.1, 1},
      {"profile",
       extrudeR(0,
                union_({difference({rectR(0, {0, 0}, {3, 2}), translate(R2{1.5, 1}, circle(0.6))}),
                        rotate(pi / 6, rectR(0, {-2, 0}, {-1, 2})),
                        scale(R2{1, 2}, polygonR(0, {{0, -2}, {1, -2}, {0.5, -1}}))}),
                1),
       0.05, 1},
      {"twisted",
       extrudeRM(0, FnRR([](R z) { return 22.5 * z; }), std::nullopt, std::nullopt,
                 rectR(0, {1, -0.5}, {3, 0.5}), Either<R, FnR2R>(R(4))),
       0.05, 0.5, 360},
  };
}

class OpenScad : public ::testing::TestWithParam<Case> {};

TEST_P(OpenScad, RendersTheLibrarysSolid) {
  const Case& c = GetParam();
  TempDir dir;
  const std::string scad = dir.file("in.scad"), stl = dir.file("out.stl");
  writeSCAD3(c.scadRes, scad, c.obj);
  int status = 0;
  // Fine enough facets for the volumes to compare; OpenSCAD's defaults would
  // draw a unit circle as a pentagon. Its twisted extrusions split their side
  // faces into triangles, which adds a few per cent of volume over coarse
  // twist steps.
  std::string log =
      run("openscad -q -D '$fn=" + std::to_string(c.fn) + "' -o '" + stl + "' '" + scad + "' 2>&1",
          &status);
  ASSERT_EQ(status, 0) << log << "\n" << readFile(scad);
  EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;

  Solid theirs = solidOfStl(readFile(stl));
  Solid ours = solidOf(symbolicGetMesh(c.meshRes, c.obj));
  ASSERT_GT(theirs.triangles, 0u);
  ASSERT_GT(ours.triangles, 0u);
  EXPECT_NEAR(theirs.volume, ours.volume, 0.03 * ours.volume) << readFile(scad);
  // Both lie on the surface within a grid step or a facet's depth.
  const R tol = 2 * c.meshRes;
  EXPECT_NEAR(theirs.lo.x, ours.lo.x, tol);
  EXPECT_NEAR(theirs.lo.y, ours.lo.y, tol);
  EXPECT_NEAR(theirs.lo.z, ours.lo.z, tol);
  EXPECT_NEAR(theirs.hi.x, ours.hi.x, tol);
  EXPECT_NEAR(theirs.hi.y, ours.hi.y, tol);
  EXPECT_NEAR(theirs.hi.z, ours.hi.z, tol);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, OpenScad, ::testing::ValuesIn(catalogue()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sorvane
