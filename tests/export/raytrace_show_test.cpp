// Text forms of the ray-tracer records.
#include <gtest/gtest.h>

#include <limits>

#include "sorvane/export/raytrace.hpp"

namespace sorvane {
namespace {

// Compares the text of Light, Ray and Camera records with exact strings. At precedence 11 a record
// is wrapped in parentheses, at 10 it is not, and an optional last argument is appended after
// everything else. A negative number standing as its own field gets parentheses, -0.0 and
// -Infinity included, while coordinates inside a point do not. A NaN prints without a sign. Lists
// are joined by commas without spaces, and an empty one gives [].
TEST(RaytraceShow, RecordsAtPrecedence) {
  const R nan = std::numeric_limits<R>::quiet_NaN();
  const R inf = std::numeric_limits<R>::infinity();
  struct Case {
    std::string actual, expected;
  } cases[] = {
      {show(Light{{1, -2, 0.5}, 3}), "Light (1.0,-2.0,0.5) 3.0"},
      {show(Light{{1, -2, 0.5}, -1}), "Light (1.0,-2.0,0.5) (-1.0)"},
      {show(Light{{0, 0, 0}, -nan}), "Light (0.0,0.0,0.0) NaN"},
      {show(Light{{-inf, 1e7, 0.05}, -inf}), "Light (-Infinity,1.0e7,5.0e-2) (-Infinity)"},
      {showsPrec(11, Ray{{0, 0, 0}, {1, 0, 0}}), "(Ray (0.0,0.0,0.0) (1.0,0.0,0.0))"},
      {showsPrec(10, Ray{{0, 0, 0}, {1, 0, 0}}, "!"), "Ray (0.0,0.0,0.0) (1.0,0.0,0.0)!"},
      {show(Camera{{0, 0, -1}, {1, 0, 0}, {0, 1, 0}, -0.0}),
       "Camera (0.0,0.0,-1.0) (1.0,0.0,0.0) (0.0,1.0,0.0) (-0.0)"},
      {showsPrec(11, Camera{{-0.0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2.5}, " x"),
       "(Camera (-0.0,0.0,0.0) (1.0,0.0,0.0) (0.0,1.0,0.0) 2.5) x"},
      {showList(std::vector<Light>{{{0, 0, 0}, 1}}), "[Light (0.0,0.0,0.0) 1.0]"},
      {showList(std::vector<Ray>{{{0, 0, 0}, {1, 0, 0}}, {{1, 1, 1}, {0, 1, 0}}}, "."),
       "[Ray (0.0,0.0,0.0) (1.0,0.0,0.0),Ray (1.0,1.0,1.0) (0.0,1.0,0.0)]."},
      {showList(std::vector<Camera>{}), "[]"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

}  // namespace
}  // namespace sorvane
