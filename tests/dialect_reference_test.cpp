// DIALECT.md against the code: its module tables are those the grammars give, and every
// example in it, the grammars' own example calls included, prints and makes what it says.
#include "tools/dialect_reference.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "sorvane/deravuredur/primitives.hpp"
#include "sorvane/object_util/get_sorvane.hpp"

namespace sorvane::dialect {
namespace {

namespace fs = std::filesystem;

std::string reference() { return readFile(std::string(SORVANE_SOURCE_DIR) + "/DIALECT.md"); }

TEST(DialectReference, ModuleTablesMatchTheGrammars) {
  const std::optional<std::string> part = generatedPart(reference());
  ASSERT_TRUE(part) << "DIALECT.md lacks the markers of the module tables";
  const std::string want = moduleReference();
  if (*part == want) return;
  // The first line that differs, rather than both texts whole.
  std::istringstream a(*part), b(want);
  std::string la, lb;
  int line = 0;
  while (true) {
    const bool ga = static_cast<bool>(std::getline(a, la));
    const bool gb = static_cast<bool>(std::getline(b, lb));
    ++line;
    if (!ga && !gb) break;
    if (!ga || !gb || la != lb) break;
  }
  ADD_FAILURE() << "the module tables are stale (run build/dialect_tables --update DIALECT.md); "
                << "generated line " << line << " is\n  " << lb << "\nbut DIALECT.md has\n  " << la;
}

// Every module of the table has its section, and every example call of its grammar stands in
// the document as an example (which the next test runs).
TEST(DialectReference, EveryModuleAndGrammarExampleIsInTheDocument) {
  const std::string doc = reference();
  const DocExamples examples = parseExamples(doc);
  for (const auto& [name, fn] : primitives()) {
    EXPECT_NE(doc.find("### `" + name + "`\n"), std::string::npos) << name;
    GrammarData g;
    walkGrammar(fn({}), {}, g);
    for (const std::string& e : g.examples) {
      bool found = false;
      for (const DocExample& d : examples.examples) found = found || d.script == e + "\n";
      EXPECT_TRUE(found) << "the example " << e << " of " << name << " is not in DIALECT.md";
    }
  }
}

// Runs from a fresh directory holding the document's files, and comes back.
class InScratchDirectory {
 public:
  explicit InScratchDirectory(const std::map<std::string, std::string>& files)
      : home_(fs::current_path()),
        dir_(fs::temp_directory_path() / ("dialect_reference_" + std::to_string(::getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const auto& [name, text] : files) std::ofstream(dir_ / name, std::ios::binary) << text;
    fs::current_path(dir_);
  }
  ~InScratchDirectory() {
    std::error_code ec;
    fs::current_path(home_, ec);
    fs::remove_all(dir_, ec);
  }

 private:
  fs::path home_, dir_;
};

TEST(DialectReference, ExamplesDoWhatTheDocumentSays) {
  const DocExamples examples = parseExamples(reference());
  ASSERT_GE(examples.examples.size(), 40u);
  InScratchDirectory scratch(examples.files);
  for (const DocExample& ex : examples.examples) {
    SCOPED_TRACE("DIALECT.md line " + std::to_string(ex.line) + ":\n" + ex.script);
    EXPECT_TRUE(ex.statesOutcome) << "the example says nothing of what it prints or makes";
    const Outcome got = runScriptText(ex.script);
    EXPECT_EQ(got.parseError, ex.expected.parseError);
    EXPECT_EQ(got.output, ex.expected.output);
    EXPECT_EQ(got.ended, ex.expected.ended);
    EXPECT_EQ(got.objects, ex.expected.objects);
    if (!ex.expected.shown.empty()) {
      EXPECT_EQ(got.shown, ex.expected.shown);
    }
  }
}

// What boxes cannot show, the fields do: points that the reference's claims put inside (field
// below 0) or outside (above 0) an object.
TEST(DialectReference, FieldsBearOutTheClaims) {
  struct Case {
    const char* script;
    R3 point;
    bool inside;
  };
  const Case cases[] = {
      // linear_extrude's scale ramps from 0: near the bottom the square has shrunk to 0.1
      // wide on each side of the axis, near the top it is 1.9.
      {"linear_extrude(height = 10, scale = 2) square(2, center = true);", {0.5, 0, 0.5}, false},
      {"linear_extrude(height = 10, scale = 2) square(2, center = true);", {0.5, 0, 9.5}, true},
      {"linear_extrude(height = 10, scale = 2) square(2, center = true);", {1.5, 0, 9.5}, true},
      // rotate turns about z first: (1, 0, 0) goes to (0, 1, 0), not to (0, 0, -1).
      {"rotate([90, 90, 0]) translate([1, 0, 0]) sphere(0.1);", {0, 1, 0}, true},
      {"rotate([90, 90, 0]) translate([1, 0, 0]) sphere(0.1);", {0, 0, -1}, false},
      // rotate_extrude's angle= is ignored: the sweep is whole; a = 90 sweeps a quarter.
      {"rotate_extrude(angle = 90) translate([5, 0]) circle(1);", {0, -5, 0}, true},
      {"rotate_extrude(a = 90) translate([5, 0]) circle(1);", {0, -5, 0}, false},
      {"rotate_extrude(a = 90) translate([5, 0]) circle(1);", {3.5, 3.5, 0}, true},
      // A rounded union bulges below the plate's bottom face beside the boss.
      {"union(r = 2) { cube([40, 24, 4]); translate([20, 12, 0]) cylinder(r = 8, h = 12); }",
       {28.5, 12, -0.3},
       true},
      {"union() { cube([40, 24, 4]); translate([20, 12, 0]) cylinder(r = 8, h = 12); }",
       {28.5, 12, -0.3},
       false},
  };
  for (const Case& c : cases) {
    std::variant<ParseError, ScriptRun> parsed = runOpenscad(c.script);
    ASSERT_TRUE(std::holds_alternative<ScriptRun>(parsed)) << c.script;
    const ScriptResult r = std::get<ScriptRun>(parsed)();
    ASSERT_EQ(r.objs3.size(), 1u) << c.script;
    const R v = getSorvane3(r.objs3[0])(c.point);
    EXPECT_EQ(v < 0, c.inside) << c.script << " at (" << c.point.x << ", " << c.point.y << ", "
                               << c.point.z << "): " << v;
  }
}

// The reference says so: a run's variables are the built-in table with the script's own
// names added.
TEST(DialectReference, ResultVariablesHoldTheBuiltIns) {
  std::variant<ParseError, ScriptRun> parsed = runOpenscad("width = 4; sin = 2;");
  ASSERT_TRUE(std::holds_alternative<ScriptRun>(parsed));
  const ScriptResult r = std::get<ScriptRun>(parsed)();
  for (const char* name : {"pi", "cos", "cube", "rotate_extrude", "+", "list_gen", "str"}) {
    EXPECT_EQ(r.vars.count(name), 1u) << name;
  }
  ASSERT_EQ(r.vars.count("width"), 1u);
  EXPECT_EQ(show(r.vars.at("width")), "4.0");
  EXPECT_EQ(show(r.vars.at("sin")), "2.0");
}

}  // namespace
}  // namespace sorvane::dialect
