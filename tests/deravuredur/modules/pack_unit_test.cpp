// Tests of the pack and unit modules.
#include <gtest/gtest.h>

#include "deravuredur/modules/script_run.hpp"

namespace sorvane::testing {
namespace {

// Runs scripts that pack objects into a box or scale them by a named unit, and compares both the
// objects and the written messages. Neither module ends the run when it cannot do its work: the
// children come back unchanged and a line is written. Arguments that do not match yield no objects
// and no message.
const char* const kCantPack = "Can't pack given objects in given box with present algorithm\n";

// Two circles of radius 10 with sep 2 get centres at x = 10 and 10 + 20 + 2 = 32, so the gap lies
// between objects and not at the box edge. Without children the result is an empty union. When
// packing fails, the children keep their script order instead of 3D first.
TEST(PackModule, FittingAndFailingCases) {
  expectScripts({
      {"pack([100,100], sep=2) { circle(10); circle(10); }",
       {"<obj2: UnionR2 0.0 [Translate2 (10.0,10.0) (Circle 10.0),"
        "Translate2 (32.0,10.0) (Circle 10.0)]>"}},
      {"pack([10,10], sep=1) { circle(10); }", {"<obj2: Circle 10.0>"}, kCantPack},
      // Only the 3D objects are packed; the 2D ones pass through unmoved.
      {"pack([100,100], sep=1) { square(5); cube(5); }",
       {"<obj3: UnionR3 0.0 [Translate3 (0.0,0.0,0.0) (Rect3R 0.0 (0.0,0.0,0.0) (5.0,5.0,5.0))]>",
        "<obj2: RectR 0.0 (0.0,0.0) (5.0,5.0)>"}},
      {"pack([4,100], sep=1) { square(5); cube(5); }",
       {"<obj2: RectR 0.0 (0.0,0.0) (5.0,5.0)>", "<obj3: Rect3R 0.0 (0.0,0.0,0.0) (5.0,5.0,5.0)>"},
       kCantPack},
      {"pack([10,10], sep=1);", {"<obj2: UnionR2 0.0 []>"}},
      {"pack([10,10]) circle(1);", {}},
      {"pack(size=[1,2,3], sep=1) circle(1);", {}},
  });
}

TEST(PackModule, OtherValuesFollowThePackedObjects) {
  const std::vector<OVal> children = {oNum(1), oObj2(make2(Circle{1})), oObj3(make3(Sphere{1}))};
  const CallArgs args = {{std::nullopt, oList({oNum(10), oNum(10)})}, {"sep", oNum(1)}};
  // The number was the first child but ends up last, behind the packed 3D union and the unpacked
  // circle. The sphere of radius 1 touches both box edges at (1,1), even with sep 1.
  EXPECT_EQ(showList(*callModule("pack", children, args)),
            "[<obj3: UnionR3 0.0 [Translate3 (1.0,1.0,0.0) (Sphere 1.0)]>,<obj2: Circle 1.0>,1.0]");
}

// A known unit scales every axis by its millimetre ratio, and even "mm" adds a scale of 1. An
// unknown name leaves the child unwrapped and is quoted in the message, while a number in place of
// a name yields nothing.
TEST(UnitModule, KnownAndUnknownUnits) {
  const char* const cube1 = "(Rect3R 0.0 (0.0,0.0,0.0) (1.0,1.0,1.0))";
  const std::string plainCube = "<obj3: Rect3R 0.0 (0.0,0.0,0.0) (1.0,1.0,1.0)>";
  expectScripts({
      {"unit(\"inch\") cube(1);", {std::string("<obj3: Scale3 (25.4,25.4,25.4) ") + cube1 + ">"}},
      {"unit(\"ft\") square(1);", {"<obj2: Scale2 (304.8,304.8) (RectR 0.0 (0.0,0.0) (1.0,1.0))>"}},
      {"unit(\"mm\") cube(1);", {std::string("<obj3: Scale3 (1.0,1.0,1.0) ") + cube1 + ">"}},
      {"unit(\"nm\") cube(1);",
       {std::string("<obj3: Scale3 (1.0e-6,1.0e-6,1.0e-6) ") + cube1 + ">"}},
      {"unit(\"\u00B5m\") { circle(1); cube(1); }",
       {"<obj2: Scale2 (1.0e-3,1.0e-3) (Circle 1.0)>",
        std::string("<obj3: Scale3 (1.0e-3,1.0e-3,1.0e-3) ") + cube1 + ">"}},
      {"unit(\"MM\") cube(1);", {plainCube}, "unrecognized unit MM\n"},
      {"unit(\"\") cube(1);", {plainCube}, "unrecognized unit \n"},
      // The Greek letter mu is not the micro sign.
      {"unit(\"\u03BCm\") cube(1);", {plainCube}, "unrecognized unit \u03BCm\n"},
      {"unit(25.4) cube(1);", {}},
  });
}

}  // namespace
}  // namespace sorvane::testing
