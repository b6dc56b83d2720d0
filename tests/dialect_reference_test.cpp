// DIALECT.md against the code: its module tables are those the grammars give, and every
// example in it, the grammars' own example calls included, prints and makes what it says.
#include "tools/dialect_reference.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "sorvane/deravuredur/primitives.hpp"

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
