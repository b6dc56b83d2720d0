// SVG document: the empty drawing, non-finite points and what a failing write
// leaves in the file.
#include "sorvane/export/svg.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "export/mesh_fixtures.hpp"
#include "sorvane/export/svg_markup.hpp"

namespace sorvane {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

constexpr R kNaN = std::numeric_limits<R>::quiet_NaN();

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
        ADD_FAILURE() << "no error";
      } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "maximum: empty list");
      }
    }
    writeFile(path, std::string(40000, 'x'));
    EXPECT_THROW(Export::writeSVG([&](R, int) { return lines; }, 1.0, path, 0), Error);
    EXPECT_EQ(readFile(path), "");
  }
}

TEST(Svg, NonFinitePointsAreWrittenAsTheyAre) {
  std::string t = textOf(svg({{{kNaN, 0}, {1, 2}}}));
  // The largest x keeps its NaN first value; the smallest takes it and then 1.
  EXPECT_NE(t.find(" width=\"NaNmm\" height=\"3.0mm\" viewBox=\"0.0 0.0 NaN 3.0\""),
            std::string::npos)
      << t;
  EXPECT_NE(t.find("points=\"NaN,2.5e0 5.0e-1,5.0e-1 \""), std::string::npos) << t;
}

TEST(SvgMarkup, AttributesGoInTheOrderAttached) {
  using namespace svg_markup;
  Markup a = attach(emptyElement("a"), attribute("x", escaped("1")));
  Markup b = attach(element("b", "<b", "</b>", emptyElement("c")), attribute("y", escaped("2")));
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
