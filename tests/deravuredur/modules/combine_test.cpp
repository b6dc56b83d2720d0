// Tests of the combining and transforming modules.
#include <gtest/gtest.h>

#include "deravuredur/modules/script_run.hpp"

namespace sorvane::testing {
namespace {

// Runs short scripts that call the boolean and transforming modules and compares the text forms of
// the produced objects with expected strings. The constants and wrappers build those strings, and
// expectScripts runs each script in a fresh interpreter state, also checking its output and that
// no failure ended the run. An empty value list therefore means that the call quietly yielded
// nothing. One test goes through callModule instead, to hand the modules a chosen list of child
// values, numbers and strings included.
const char* const kCube1 = "Rect3R 0.0 (0.0,0.0,0.0) (1.0,1.0,1.0)";
const char* const kSquare1 = "RectR 0.0 (0.0,0.0) (1.0,1.0)";

std::string obj3(const std::string& text) { return "<obj3: " + text + ">"; }
std::string obj2(const std::string& text) { return "<obj2: " + text + ">"; }
// An object nested directly in another is shown in parentheses, while elements of a bracketed list
// are shown bare, so list cases use kCube1 and nested ones use cube1().
std::string cube1() { return std::string("(") + kCube1 + ")"; }
std::string square1() { return std::string("(") + kSquare1 + ")"; }

// Children are split by dimension and keep their script order within each group, so the cube leads
// the result even though a square comes first. A single child is still wrapped, but a call without
// objects yields no empty boolean.
TEST(CombiningModules, BooleansGiveTheThreeDimensionalResultFirst) {
  // A rounding radius that is negative, zero or NaN (0/0) comes out as 0.0, while 2 and 1 are
  // kept.
  expectScripts({
      {"union() { square(2); cube(3); circle(1); }",
       {obj3("UnionR3 0.0 [Rect3R 0.0 (0.0,0.0,0.0) (3.0,3.0,3.0)]"),
        obj2("UnionR2 0.0 [RectR 0.0 (0.0,0.0) (2.0,2.0),Circle 1.0]")}},
      {"union(r=2) { cube(1); sphere(2); }",
       {obj3("UnionR3 2.0 [" + std::string(kCube1) + ",Sphere 2.0]")}},
      {"union(r=-1) { cube(1); }", {obj3("UnionR3 0.0 [" + std::string(kCube1) + "]")}},
      {"union(r=0) { cube(1); }", {obj3("UnionR3 0.0 [" + std::string(kCube1) + "]")}},
      {"union(r=0/0) { cube(1); }", {obj3("UnionR3 0.0 [" + std::string(kCube1) + "]")}},
      {"difference() { cube(10); sphere(6); }",
       {obj3("DifferenceR3 0.0 [Rect3R 0.0 (0.0,0.0,0.0) (10.0,10.0,10.0),Sphere 6.0]")}},
      {"difference() { cube(1); }", {obj3("DifferenceR3 0.0 [" + std::string(kCube1) + "]")}},
      {"difference(1) { circle(3); square(1); }",
       {obj2("DifferenceR2 1.0 [Circle 3.0," + std::string(kSquare1) + "]")}},
      {"intersection(r=1) { circle(2); sphere(1); square(1); }",
       {obj3("IntersectR3 1.0 [Sphere 1.0]"),
        obj2("IntersectR2 1.0 [Circle 2.0," + std::string(kSquare1) + "]")}},
      {"difference();", {}},
      {"union(\"r\") cube(1);", {}},
      {"union() { echo(\"a\"); }", {}, "a\n"},
  });
}

TEST(CombiningModules, OtherChildValuesFollowTheObjects) {
  // The kinds are interleaved so that regrouping by a boolean and keeping places by a transform
  // give visibly different orders.
  const std::vector<OVal> children = {oNum(1), oObj2(make2(Circle{1})),
                                      oString(std::string_view("s")), oObj3(make3(Sphere{2})),
                                      oObj2(make2(Circle{3}))};
  // The dereference relies on the arguments matching, because callModule returns nullopt
  // otherwise. The number and the string keep their relative order behind the two unions.
  EXPECT_EQ(showList(*callModule("union", children, {})),
            "[<obj3: UnionR3 0.0 [Sphere 2.0]>,<obj2: UnionR2 0.0 [Circle 1.0,Circle 3.0]>,1.0,"
            "\"s\"]");
  // With no objects among the children, the number passes through and no empty difference is
  // added.
  EXPECT_EQ(showList(*callModule("difference", {oNum(1)}, {})), "[1.0]");
  // Each object is replaced where it stands. The single 5 is the x offset, giving (5,0) in 2D and
  // (5,0,0) in 3D.
  EXPECT_EQ(showList(*callModule("translate", children, {{std::nullopt, oNum(5)}})),
            "[1.0,<obj2: Translate2 (5.0,0.0) (Circle 1.0)>,\"s\",<obj3: Translate3 (5.0,0.0,0.0) "
            "(Sphere 2.0)>,<obj2: Translate2 (5.0,0.0) (Circle 3.0)>]");
  // An angle of no known shape drops every child, objects and other values alike.
  EXPECT_EQ(showList(*callModule("rotate", children, {{std::nullopt, oBool(true)}})), "[]");
}

// Offsets that are not given count as 0, and a 2D child drops z, so [5,6,7] moves the circle by
// (5,6). A lone positional number works, but x by name needs y as well.
TEST(TransformingModules, TranslateByComponentsOrVector) {
  expectScripts({
      {"translate(1, 2) circle(1);", {obj2("Translate2 (1.0,2.0) (Circle 1.0)")}},
      {"translate(1, 2, 3) cube(1);", {obj3("Translate3 (1.0,2.0,3.0) " + cube1())}},
      {"translate(5) circle(1);", {obj2("Translate2 (5.0,0.0) (Circle 1.0)")}},
      {"translate([2,3]) cube(1);", {obj3("Translate3 (2.0,3.0,0.0) " + cube1())}},
      {"translate(v=[5,6,7]) { sphere(5); circle(1); }",
       {obj3("Translate3 (5.0,6.0,7.0) (Sphere 5.0)"), obj2("Translate2 (5.0,6.0) (Circle 1.0)")}},
      {"translate(x=1, y=2) sphere(1);", {obj3("Translate3 (1.0,2.0,0.0) (Sphere 1.0)")}},
      {"translate(x=1) circle(1);", {}},
      {"translate([1,2,3,4]) sphere(1);", {}},
  });
}

// Factors that are not given count as 1, not 0, so scale(2) stretches x alone and [2,3] leaves z
// as it is.
TEST(TransformingModules, ScaleAlongXForOneNumber) {
  expectScripts({
      {"scale(2) cube(1);", {obj3("Scale3 (2.0,1.0,1.0) " + cube1())}},
      {"scale(2) square(1);", {obj2("Scale2 (2.0,1.0) " + square1())}},
      {"scale([2,3]) cube(1);", {obj3("Scale3 (2.0,3.0,1.0) " + cube1())}},
      {"scale([2,3,4]) { square(1); cube(1); }",
       {obj2("Scale2 (2.0,3.0) " + square1()), obj3("Scale3 (2.0,3.0,4.0) " + cube1())}},
      {"scale([1,2,3,4]) cube(1);", {}},
      {"scale() cube(1);", {}},
  });
}

// Script angles are in degrees and stored ones in radians. One angle turns a 3D child about z
// unless v gives another axis. From a list, a 2D child takes only the third angle: [10,20,30]
// turns the square by 30 degrees, or 0.5236. With two angles there is no third, and the square
// comes back unwrapped.
TEST(TransformingModules, RotateByAngleAxisOrAngles) {
  expectScripts({
      {"rotate(90) square(1);", {obj2("Rotate2 1.5707963267948966 " + square1())}},
      {"rotate(45) cube(1);", {obj3("Rotate3V 0.7853981633974483 (0.0,0.0,1.0) " + cube1())}},
      // The axis is kept as given, not normalised.
      {"rotate(a=90, v=[2,0,0]) cube(1);",
       {obj3("Rotate3V 1.5707963267948966 (2.0,0.0,0.0) " + cube1())}},
      {"rotate([10,20,30]) { square(1); cube(1); }",
       {obj2("Rotate2 0.5235987755982988 " + square1()),
        obj3("Rotate3 (0.17453292519943295,0.3490658503988659,0.5235987755982988) " + cube1())}},
      {"rotate([30,60]) { square(1); cube(1); }",
       {obj2(kSquare1), obj3("Rotate3 (0.5235987755982988,1.0471975511965976,0.0) " + cube1())}},
      {"rotate(\"x\") cube(1);", {}},
      {"rotate([1,2,3,4]) cube(1);", {}},
      {"rotate([1,\"2\"]) cube(1);", {}},
      {"rotate() cube(1);", {}},
      // v must be three numbers even when a is a list.
      {"rotate([1,2,3], [0,1]) cube(1);", {}},
  });
}

// The width has no default, so shell() yields nothing. Unlike a boolean's radius, a negative width
// is kept as given.
TEST(TransformingModules, Shell) {
  expectScripts({
      {"shell(1) circle(5);", {obj2("Shell2 1.0 (Circle 5.0)")}},
      {"shell(w=-0.5) cube(1);", {obj3("Shell3 (-0.5) " + cube1())}},
      {"shell() circle(5);", {}},
  });
}

}  // namespace
}  // namespace sorvane::testing
