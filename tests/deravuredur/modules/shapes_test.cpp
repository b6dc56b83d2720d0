// Tests of the shape modules: scripts into the objects they produce.
#include <gtest/gtest.h>

#include "deravuredur/modules/script_run.hpp"

namespace sorvane::testing {
namespace {

const char* const kHexagon5 =
    "PolygonR 0.0 [(5.0,0.0),(2.5000000000000004,4.330127018922193),"
    "(-2.499999999999999,4.330127018922194),(-5.0,6.123233995736766e-16),"
    "(-2.500000000000002,-4.330127018922192),(2.5000000000000004,-4.330127018922193)]";

TEST(ShapeModules, Sphere) {
  expectScripts({
      {"sphere(3);", {"<obj3: Sphere 3.0>"}},
      {"sphere(r=5);", {"<obj3: Sphere 5.0>"}},
      {"sphere(-1);", {"<obj3: Sphere (-1.0)>"}},
      {"sphere();", {}},
      {"sphere(\"3\");", {}},
  });
}

TEST(ShapeModules, CubeByNumbersIntervalsOrSize) {
  expectScripts({
      {"cube(4);", {"<obj3: Rect3R 0.0 (0.0,0.0,0.0) (4.0,4.0,4.0)>"}},
      {"cube(4, center=true);", {"<obj3: Rect3R 0.0 (-2.0,-2.0,-2.0) (2.0,2.0,2.0)>"}},
      {"cube(size = [2,3,4], center = true, r = 0.5);",
       {"<obj3: Rect3R 0.5 (-1.0,-1.5,-2.0) (1.0,1.5,2.0)>"}},
      {"cube([2,3,4]);", {"<obj3: Rect3R 0.0 (0.0,0.0,0.0) (2.0,3.0,4.0)>"}},
      // Centring applies to the numbers only.
      {"cube(x=2, y=[1,3], z=4, center=true);",
       {"<obj3: Rect3R 0.0 (-1.0,1.0,-2.0) (1.0,3.0,2.0)>"}},
      {"cube(1, 2, 3);", {"<obj3: Rect3R 0.0 (0.0,0.0,0.0) (1.0,2.0,3.0)>"}},
      {"cube(x=[3,1], y=1, z=1);", {"<obj3: Rect3R 0.0 (3.0,0.0,0.0) (1.0,1.0,1.0)>"}},
      // The second number is "center" of the size set and does not convert.
      {"cube(2, 3);", {}},
      // Both sets leave arguments over: the first one's result is taken.
      {"cube(x=1, y=2, z=3, size=4);", {"<obj3: Rect3R 0.0 (0.0,0.0,0.0) (1.0,2.0,3.0)>"}},
      {"cube([1,2]);", {}},
      {"cube(true);", {}},
      {"cube();", {}},
      // The children run, but their values play no part.
      {"cube(4) sphere(1);", {"<obj3: Rect3R 0.0 (0.0,0.0,0.0) (4.0,4.0,4.0)>"}},
  });
}

TEST(ShapeModules, SquareBySidesOrSize) {
  expectScripts({
      {"square(x=[-2,2], y=[-1,5]);", {"<obj2: RectR 0.0 (-2.0,-1.0) (2.0,5.0)>"}},
      {"square(size=[2,3]);", {"<obj2: RectR 0.0 (0.0,0.0) (2.0,3.0)>"}},
      {"square([2,3], center=true);", {"<obj2: RectR 0.0 (-1.0,-1.5) (1.0,1.5)>"}},
      {"square(size = [3,4], center = true, r = 0.5);",
       {"<obj2: RectR 0.5 (-1.5,-2.0) (1.5,2.0)>"}},
      {"square(4);", {"<obj2: RectR 0.0 (0.0,0.0) (4.0,4.0)>"}},
      // Two positional numbers are x and y.
      {"square(2, 3);", {"<obj2: RectR 0.0 (0.0,0.0) (2.0,3.0)>"}},
      {"square(-3, center=true);", {"<obj2: RectR 0.0 (1.5,1.5) (-1.5,-1.5)>"}},
      {"square([1,2,3]);", {}},
  });
}

TEST(ShapeModules, CylinderRule) {
  expectScripts({
      {"cylinder();", {"<obj3: ExtrudeR 0.0 (Circle 1.0) 1.0>"}},
      {"cylinder(r=10, h=30, center=true);",
       {"<obj3: Translate3 (0.0,0.0,-15.0) (ExtrudeR 0.0 (Circle 10.0) 30.0)>"}},
      {"cylinder(r1=4, r2=6, h=10);", {"<obj3: Cylinder 10.0 4.0 6.0>"}},
      // r plays no part once r1 or r2 differs from 1; r2 stays at its default.
      {"cylinder(r=5, r1=2);", {"<obj3: Cylinder 1.0 2.0 1.0>"}},
      {"cylinder(r1=1, r2=3);", {"<obj3: Cylinder 1.0 1.0 3.0>"}},
      {"cylinder(r=5, r1=1, r2=1);", {"<obj3: ExtrudeR 0.0 (Circle 5.0) 1.0>"}},
      {"cylinder(r=5, h=10, $fn = 6);",
       {std::string("<obj3: ExtrudeR 0.0 (") + kHexagon5 + ") 10.0>"}},
      // From $fn 0 up the base is a polygon, even without vertices.
      {"cylinder($fn=0);", {"<obj3: ExtrudeR 0.0 (PolygonR 0.0 []) 1.0>"}},
      {"cylinder($fn=1);", {"<obj3: ExtrudeR 0.0 (PolygonR 0.0 [(1.0,0.0)]) 1.0>"}},
      {"cylinder($fn=2, r=2);",
       {"<obj3: ExtrudeR 0.0 (PolygonR 0.0 [(2.0,0.0),(-2.0,2.4492935982947064e-16)]) 1.0>"}},
      {"cylinder($fn=-5);", {"<obj3: ExtrudeR 0.0 (Circle 1.0) 1.0>"}},
      {"cylinder($fn=2.5);", {}},
      // An interval height ignores center.
      {"cylinder(h=[2,5], center=true);",
       {"<obj3: Translate3 (0.0,0.0,2.0) (ExtrudeR 0.0 (Circle 1.0) 3.0)>"}},
      // A negative zero bottom is no offset.
      {"cylinder(h=0, center=true);", {"<obj3: ExtrudeR 0.0 (Circle 1.0) 0.0>"}},
      {"cylinder(h=[0/0,1]);",
       {"<obj3: Translate3 (0.0,0.0,NaN) (ExtrudeR 0.0 (Circle 1.0) NaN)>"}},
  });
}

TEST(ShapeModules, CircleBecomesRegularPolygonFromThreeSides) {
  expectScripts({
      {"circle(r=10);", {"<obj2: Circle 10.0>"}},
      {"circle(10, $fn=2);", {"<obj2: Circle 10.0>"}},
      {"circle(r=5, $fn=6); //hexagon", {std::string("<obj2: ") + kHexagon5 + ">"}},
      {"circle(1, $fn=3);",
       {"<obj2: PolygonR 0.0 [(1.0,0.0),(-0.4999999999999998,0.8660254037844387),"
        "(-0.5000000000000004,-0.8660254037844384)]>"}},
      {"circle(r=5, $fn=6.5);", {}},
      {"circle(1, $fn=1/0);", {}},
      {"circle();", {}},
  });
}

TEST(ShapeModules, PolygonWithAndWithoutPaths) {
  expectScripts({
      {"polygon([[0,0], [0,10], [10,0]]);",
       {"<obj2: PolygonR 0.0 [(0.0,0.0),(0.0,10.0),(10.0,0.0)]>"}},
      {"polygon([[0,0], [0,10], [10,0]], r=2);",
       {"<obj2: PolygonR 2.0 [(0.0,0.0),(0.0,10.0),(10.0,0.0)]>"}},
      {"polygon(points=[[0,0], [0,10], [10,0]], paths=[]);",
       {"<obj2: PolygonR 0.0 [(0.0,0.0),(0.0,10.0),(10.0,0.0)]>"}},
      // A non-empty paths list matches and produces nothing.
      {"polygon([[0,0], [0,10], [10,0]], paths=[0,1,2]);", {}},
      {"polygon([[0,0], [0,10], [10,0]], [[0,1,2]]);", {}},
      {"polygon([]);", {"<obj2: PolygonR 0.0 []>"}},
      {"polygon([[0,0], [1]]);", {}},
      {"polygon([[0,0]], paths=[0.5]);", {}},
  });
}

TEST(ShapeModules, HugeSideCountsEndTheRun) {
  const Outcome o = runText("echo(1); circle(1, $fn=1e7);");
  EXPECT_EQ(o.output, "1.0\n");
  EXPECT_EQ(o.ended, "At 1: a regular polygon of 10000000 sides has more than 1000000");
  EXPECT_EQ(runText("cylinder(r1=2, $fn=1e300);").values,
            std::vector<std::string>{"<obj3: Cylinder 1.0 2.0 1.0>"});
}

}  // namespace
}  // namespace sorvane::testing
