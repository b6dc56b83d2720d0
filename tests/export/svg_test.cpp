// SVG document: the empty drawing, refused non-finite points and what a failing write
// leaves in the file.
#include "sorvane/export/svg.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/mesh_fixtures.hpp"
#include "sorvane/export/svg_markup.hpp"
#include "sorvane/export/writers_2d.hpp"
#include "sorvane/primitives.hpp"
#include "test_util.hpp"

namespace sorvane {
namespace {

using testing::kInf;
using testing::kNaN;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Covers both ways to have no points: no polylines at all, and two polylines that are themselves
// empty.
TEST(Svg, NoPointAtAllFailsWithTheEmptyListErrorOfMaximum) {
  TempDir dir;
  const std::string path = dir.file("out.svg");
  for (const std::vector<Polyline>& lines :
       {std::vector<Polyline>{}, std::vector<Polyline>{{}, {}}}) {
    // Run twice: a failed bounds computation is not kept.
    ChunkedText text = svg(lines);
    for (int run = 0; run < 2; ++run) {
      try {
        textOf(text);
        // Records the failure without throwing an Error, so the handler below cannot swallow it.
        ADD_FAILURE() << "no error";
      } catch (const Error& e) {
        // what() returns a C string, so the contents are compared; EXPECT_EQ on two such pointers
        // would compare addresses.
        EXPECT_STREQ(e.what(), "maximum: empty list");
      }
    }
    writeFile(path, std::string(40000, 'x'));
    // The callback ignores its arguments and returns the prepared lines, so no object or
    // resolution plays a part in the failure.
    EXPECT_THROW(Export::writeSVG([&](R, int) { return lines; }, 1.0, path, 0), Error);
    EXPECT_EQ(readFile(path), "");
  }
}

TEST(Svg, NonFiniteCoordinatesAreRefusedBeforeAnyText) {
  struct Case {
    std::vector<Polyline> polylines;
    std::string message;
  };
  // Polylines and points are numbered from 1, and an empty polyline still takes a number: in the
  // last case the bad point is in polyline 3, behind an empty second one. The message gives both
  // coordinates even when only one is bad.
  const Case cases[] = {
      {{{{kNaN, 0}, {1, 2}}}, "cannot write SVG: point 1 of polyline 1 is (NaN, 0.0), not finite"},
      {{{{0, 0}, {1, 1}}, {{2, 2}, {kNaN, 3}}},
       "cannot write SVG: point 2 of polyline 2 is (NaN, 3.0), not finite"},
      {{{{0, -kInf}}}, "cannot write SVG: point 1 of polyline 1 is (0.0, -Infinity), not finite"},
      {{{{0, 0}, {1, 0}}, {}, {{5, 5}, {6, kInf}}},
       "cannot write SVG: point 2 of polyline 3 is (6.0, Infinity), not finite"},
  };
  for (const Case& c : cases) {
    ChunkedText text = svg(c.polylines);
    // Twice: the check is not kept from one run to the next.
    for (int run = 0; run < 2; ++run) {
      try {
        std::string t = textOf(text);
        ADD_FAILURE() << "no error: " << t.substr(0, 200);
      } catch (const Error& e) {
        EXPECT_EQ(e.what(), c.message);
      }
    }
  }
}

TEST(Svg, FailingFileIsLeftEmpty) {
  // Circles and rectangles of non-finite sizes are outlined exactly, point by point.
  TempDir dir;
  const std::string path = dir.file("out.svg");
  // The first bad point in outline order is reported. The rectangle starts at the finite corner
  // (0, 0), so its second corner (Infinity, 0) is named. The unit circle starts at (1, 0), and the
  // shift makes only its y NaN.
  const struct {
    SymbolicObj2 obj;
    std::string message;
  } cases[] = {
      {circle(kNaN), "cannot write SVG: point 1 of polyline 1 is (NaN, NaN), not finite"},
      {rectR(0, {0, 0}, {kInf, 1}),
       "cannot write SVG: point 2 of polyline 1 is (Infinity, 0.0), not finite"},
      {translate(R2{0, kNaN}, circle(1)),
       "cannot write SVG: point 1 of polyline 1 is (1.0, NaN), not finite"},
  };
  for (const auto& c : cases) {
    writeFile(path, std::string(40000, 'x'));
    try {
      writeSVG(1.0, path, c.obj);
      ADD_FAILURE() << "no error: " << readFile(path).substr(0, 200);
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), c.message);
    }
    // The old content is gone although the drawing was refused, and none of the new text was
    // written.
    EXPECT_EQ(readFile(path), "");
  }
}

TEST(SvgMarkup, AttributesGoInTheOrderAttached) {
  using namespace svg_markup;
  // x and y are attached to single elements before the sequence is built, so they come ahead of p
  // and q.
  Markup a = attach(emptyElement("a"), attribute("x", escaped("1")));
  Markup b = attach(element("b", "<b", "</b>", emptyElement("c")), attribute("y", escaped("2")));
  // Attaching to a sequence reaches each top-level element in it, so a and b both get p and q,
  // while c, nested inside b, gets neither.
  Markup both = attach(attach(sequence({preamble(), a, b}), attribute("p", escaped("<&\">"))),
                       attribute("q", TextBuilder("4")));
  // The preamble takes none of them.
  EXPECT_EQ(
      textOf(toLazyText(render(both))),
      textOf(toLazyText(render(preamble()))) +
          "<a x=\"1\" p=\"&lt;&amp;&quot;&gt;\" q=\"4\" /><b y=\"2\" p=\"&lt;&amp;&quot;&gt;\" "
          "q=\"4\"><c /></b>");
}

}  // namespace
}  // namespace sorvane
