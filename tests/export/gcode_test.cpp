// Laser G-code: non-finite coordinates refused before any text, failures of
// the outlines, and the order of the cuts.
#include "sorvane/export/gcode.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "export/mesh_fixtures.hpp"

namespace sorvane {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Checks the laser G-code both as lazy text and as a written file. Bad coordinates and failing
// outlines must raise an Error, with the file left empty, while valid polylines must be cut in
// order of size. The text tests read the generated text in full, since errors are expected on
// reading.
constexpr R kNaN = std::numeric_limits<R>::quiet_NaN();
constexpr R kInf = std::numeric_limits<R>::infinity();

// Only reading is inside the try: an exception thrown while the argument is being built would
// escape to the test. An empty result means that no error was raised.
std::string errorOf(const ChunkedText& t) {
  try {
    textOf(t);
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

TEST(GCode, NonFiniteCoordinatesAreRefusedBeforeAnyText) {
  struct Case {
    std::vector<Polyline> polylines;
    std::string message;
  };
  // Points and polylines are counted from 1, and an empty polyline still takes a number: in the
  // last case the bad point belongs to polyline 3 although the second has no points.
  const Case cases[] = {
      {{{{0, 0}, {1, 1}}, {{2, 2}, {kNaN, 3}}},
       "cannot write G-code: point 2 of polyline 2 is (NaN, 3.0), not finite"},
      {{{{0, -kInf}}},
       "cannot write G-code: point 1 of polyline 1 is (0.0, -Infinity), not finite"},
      // The last point of the last polyline is checked before the first is cut.
      {{{{0, 0}, {1, 0}}, {}, {{5, 5}, {6, kInf}}},
       "cannot write G-code: point 2 of polyline 3 is (6.0, Infinity), not finite"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(krunelLaserGCode(c.polylines)), c.message);
}

TEST(GCode, FailingFileIsLeftEmpty) {
  TempDir dir;
  const std::string path = dir.file("cut.gcode");
  struct Case {
    const char* name;
    std::function<std::vector<Polyline>(R, int)> discretise;
  };
  // The first case has a valid polyline ahead of the bad one, so a writer that checked each
  // polyline just before cutting it could leave text behind. The second fails before there are any
  // polylines.
  const Case cases[] = {
      {"non-finite point",
       [](R, int) {
         return std::vector<Polyline>{{{0, 0}, {1, 0}}, {{0, kNaN}}};
       }},
      {"outline failure",
       [](R, int) -> std::vector<Polyline> { throw Error("unclosed loop in paths given"); }},
  };
  for (const Case& c : cases) {
    writeFile(path, std::string(40000, 'x'));
    EXPECT_THROW(Export::writeGCodeKrunelLaser(c.discretise, 1.0, path, 0), Error) << c.name;
    EXPECT_EQ(readFile(path), "") << c.name;
  }
}

TEST(GCode, CutsGoSmallestFirstWithEqualKeysInInputOrder) {
  // Keys: 10 (10 x 2), 5 (vertical 0 x 5), 5 (horizontal 5 x 0), 3 (3 x 3).
  std::vector<Polyline> lines = {
      {{0, 0}, {10, 2}}, {{1, 0}, {1, 5}}, {{0, 1}, {5, 1}}, {{-3, -3}, {0, 0}}};
  std::string t = textOf(krunelLaserGCode(lines));
  std::vector<std::string> starts;
  // Stepping one past each match lets the search move on. The closing move to the origin also
  // starts with "G00 X", hence five entries for four polylines.
  for (std::size_t at = 0; (at = t.find("G00 X", at)) != std::string::npos; ++at)
    starts.push_back(t.substr(at, t.find('\n', at) - at));
  // Sizes 3, 5, 5, 10 give this order. The two of size 5 keep their input order, the vertical one
  // at (1, 0) first, so the sort must be stable.
  EXPECT_EQ(starts, (std::vector<std::string>{"G00 X-3.0000 Y-3.0000", "G00 X1.0000 Y0.0000",
                                              "G00 X0.0000 Y1.0000", "G00 X0.0000 Y0.0000",
                                              "G00 X0.0 Y0.0 (move to 0)"}));
}

}  // namespace
}  // namespace sorvane
