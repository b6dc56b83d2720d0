// Whole scripts through runOpenscad: their exact standard output, the failures that end a run,
// the limits, include and use, and the final variables and objects.
#include "sorvane/deravuredur.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "sorvane/deravuredur/default.hpp"
#include "sorvane/deravuredur/eval/statement.hpp"
#include "sorvane/deravuredur/parser/statements.hpp"
#include "sorvane/deravuredur/run_script.hpp"
#include "sorvane/deravuredur/util/arg_parser.hpp"
#include "sorvane/deravuredur/util/oval.hpp"

namespace sorvane {
namespace {

// Runs whole scripts through the parser and the interpreter and compares their exact standard
// output, the error that ended them and their final state. Most tests go through runText, which
// gathers these three in one record, and expectOutputs, which runs a table of scripts that must
// end normally. The tests of the object lists put two small shape modules into the built-in table,
// and those of include and use write their files into a temporary directory that serves as the
// working directory meanwhile.
struct Ran {
  std::string out;
  std::string failure;  // the error that ended the run, if one did
  // Empty after a parse error or a run that threw.
  std::optional<ScriptResult> result;
};

// Parsing comes first and runs nothing, so a parse error returns before the capture starts. An
// Error thrown by the run is caught here, so the capture is still closed and the text written
// before the failure is kept.
Ran runText(std::string_view text) {
  auto parsed = runOpenscad(text);
  Ran r;
  if (const ParseError* e = std::get_if<ParseError>(&parsed)) {
    r.failure = "parse error " + e->text();
    return r;
  }
  testing::internal::CaptureStdout();
  try {
    r.result = std::get<ScriptRun>(parsed)();
  } catch (const Error& e) {
    r.failure = e.what();
  }
  r.out = testing::internal::GetCapturedStdout();
  return r;
}

struct Case {
  const char* script;
  const char* out;
};

// Each script must also finish without a run-ending failure; diagnostics that a script merely
// prints belong in the expected output.
void expectOutputs(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Ran r = runText(c.script);
    EXPECT_EQ(r.failure, "") << c.script;
    EXPECT_EQ(r.out, c.out) << c.script;
  }
}

// Functions and modules keep the bindings that existed when they were defined, and their own name
// isn't among them yet. That is why "function f(n) = f(n)" reports f as not in scope, while a
// second definition of f calls the first: f(1) + 1 gives 2.
TEST(RunOpenscad, Scoping) {
  // echo writes its values with nothing in between, so "1.02.0" is 1.0 followed by 2.0.
  expectOutputs({
      // A function sees the map of its definition.
      {"v = 1; function f() = v; v = 2; echo(f(), v);", "1.02.0\n"},
      {"v = 1; function f(x) = v + x; v = 2; v = 3; echo(f(0), v);", "1.03.0\n"},
      {"function f(x) = x + y; y = 3; echo(f(1));", "At 1: Variable y not in scope\n"},
      {"function f(n) = f(n); echo(f(1));", "At 1: Variable f not in scope\n"},
      {"function f(n) = n; function f(n) = f(n) + 1; echo(f(1));", "2.0\n"},
      {"x = 1; function f(x) = x * 10; echo(f(2), x);", "20.01.0\n"},
      {"function add(a, b) = a + b; echo(add(1, 2), add(1)(2));", "3.03.0\n"},
      {"function k() = 7; echo(k(), k());", "7.07.0\n"},
      {"function k() = 7; echo(k(1));", "At 1: Can't apply arguments to Number\n"},
      {"function p([a, b]) = a - b; echo(p([5, 2]), p(3));", "At 1: Pattern match failed\n"},
      // A name repeated in one list parameter is its first value; in two parameters, the later's.
      {"function f([a, a]) = a; function g(a, a) = a; function h([a, [a, b]], c) = [a, b, c];\n"
       "echo(f([1, 2]), g(1, 2), h([3, [4, 5]], 6));",
       "1.02.0[3.0,5.0,6.0]\n"},
      // for and if open no scope.
      {"for (i = [1:3]) { j = i * 2; } echo(i, j);", "3.06.0\n"},
      {"for ([a, b] = [[1, 2], [3, 4]]) echo(a + b); echo(a, b);", "3.0\n7.0\n3.04.0\n"},
      {"if (true) { a = 1; } else { b = 2; }\necho(a);\necho(b);",
       "1.0\nAt 3: Variable b not in scope\n"},
      // Module bodies drop their bindings and see only their declaration's map.
      {"module m() { inner = 5; echo(inner); } m(); echo(inner);",
       "5.0\nAt 1: Variable inner not in scope\n"},
      {"module m() echo(v); v = 1; m();", "At 1: Variable v not in scope\n"},
      {"module m() echo(w);\nmodule n() { w = 2; m(); }\nn();", "At 1: Variable w not in scope\n"},
      {"module m() m(); m();", "At 1: Module m not in scope.\n"},
      {"module m() echo(\"first\"); module m() m(); m();", "first\n"},
      {"d = 1; module m(a = d) echo(a); d = 2; m();", "1.0\n"},
      {"module m(f(x) = x + 1) echo(f(1)); m(); m(f(y) = y * 10);", "2.0\n10.0\n"},
      // Children run (and write) before the call; their values are not the call's.
      {"module m() echo(\"body\"); m() { echo(\"child\"); }", "child\nbody\n"},
  });
}

// Most mistakes print a line and the script goes on. Statements marked with * or % print "Do
// Nothing?" without a line number, and an if on a number or a for over a number prints nothing at
// all. echo shows a string bare at the top level but quoted inside a list.
TEST(RunOpenscad, DiagnosticsAndLineNumbers) {
  // A list pattern may be shorter or longer than its value: [p, q] = [1, 2, 3] drops the 3, and
  // [r, s] = [4] binds r and leaves s unbound. A module whose argument holds an error doesn't run
  // its body, so m(nope) prints just the scope message.
  expectOutputs({
      {"x = 1;\n"
       "echo(nope);\n"
       "*echo(\"hidden\");\n"
       "%cube(1);\n"
       "undefinedmod();\n"
       "x();\n"
       "if (nope) echo(1);\n"
       "if (1) echo(\"not a Boolean\");\n"
       "for (i = 5) echo(\"not a list\");\n"
       "[a, b] = 3;\n"
       "[[c, d], e] = [[1], 2];\n"
       "echo(\"s\", 1, [1, \"s\"], [], \"\");\n"
       "echo();\n",
       "At 2: Variable nope not in scope\n"
       "Do Nothing?\n"
       "Do Nothing?\n"
       "At 5: Module undefinedmod not in scope.\n"
       "At 6: Object called not module!\n"
       "At 7: In conditional expression of if statement: Variable nope not in scope\n"
       "At 10: pattern match failed in assignment\n"
       "At 11: pattern match failed in assignment\n"
       "s1.0[1.0,\"s\"][]\n"
       "\n"},
      // A statement inside a module body reports its own line, not the call's.
      {"module m() {\n"
       "  echo(\"in m\");\n"
       "  echo(nope);\n"
       "}\n"
       "\n"
       "m();\n",
       "in m\nAt 3: Variable nope not in scope\n"},
      {"function f() = 1; f();", "At 1: Object called not module!\n"},
      {"module m(a) a(); m(nope); m([1, [nope2]]); m(3);",
       "At 1: Variable nope not in scope\nAt 1: Variable nope2 not in scope\n"
       "At 1: Object called not module!\n"},
      {"[p, q] = [1, 2, 3]; [r, s] = [4]; echo(p, q, r); echo(s);",
       "1.02.04.0\nAt 1: Variable s not in scope\n"},
      {"echo(1, [2, nope]);", "At 1: Variable nope not in scope\n"},
  });
}

// Named arguments are placed first and positional ones fill the gaps, so m(b = 4, 6) gives a = 6.
// Leftover arguments such as the 3 in m(1, 2, 3) or c = 9 are dropped without a message. When a
// required argument is missing, as in m(b = 1) and m(), the body doesn't run and nothing is
// printed.
TEST(RunOpenscad, ArgumentMatching) {
  expectOutputs({
      {"module m(a, b = 2) echo(a, b);\n"
       "m(1);\n"
       "m(1, 3);\n"
       "m(b = 4, a = 5);\n"
       "m(b = 4, 6);\n"
       "m(a = 1, a = 7);\n"
       "m(1, 2, 3);\n"
       "m(1, c = 9);\n"
       "m(b = 1);\n"
       "m();\n"
       "m(nope);\n",
       "1.02.0\n1.03.0\n5.04.0\n6.04.0\n7.02.0\n1.02.0\n1.02.0\n"
       "At 1: Variable nope not in scope\n"},
      {"module m(f) echo(f(3)); m(f(x) = x * 2);", "6.0\n"},
  });
}

TEST(RunOpenscad, RunEndingFailures) {
  struct Fail {
    const char* script;
    const char* out;
    const char* failure;  // "" when the run ends normally
  };
  // A failure that ends the run names the line of the innermost statement it ended, as the
  // diagnostics do.
  const Fail cases[] = {
      {"x = 5 % 0; echo(\"ok\");", "ok\n", ""},
      {"echo(\"a\");\necho(5 % 0.5);\necho(\"b\");", "a\n", "At 2: divide by zero"},
      {"y = 5 % 0;\nz = [y + 1];\necho(\"fine\");\necho(z);", "fine\n", "At 4: divide by zero"},
      {"module m(a) echo(\"ran\"); m([1][-1]);", "ran\n", ""},
      {"module m(a) echo(\"ran\"); m([1][-1] + 1);", "ran\n", ""},
      {"module d(a = [1][-1]) echo(\"ran\"); d();", "ran\n", ""},
      {"module m(a) {\n  echo(\"in m\");\n  echo(a);\n}\nm([1][-1]);", "in m\n",
       "At 3: negative index"},
      {"module m(a) echo(a);\nif (true) {\n  m(1);\n  m(5 % 0);\n}", "1.0\n",
       "At 1: divide by zero"},
      {"echo(\"first\");\nx = [1][-1];\necho(\"never\");", "first\n", "At 2: negative index"},
      {"\n\nfor (i = [[1][-1]]) echo(i);", "", "At 3: negative index"},
      {"for (i = [1, 2])\n  if (i == 2) echo([1][-i]);", "", "At 2: negative index"},
      {"if ([1][-1]) echo(1);", "", "At 1: negative index"},
      {"s = \"abc\"[-1]; echo(len(s));\necho(s);", "1.0\n", "At 2: negative index"},
      {"function f(x) = 1;\necho(f([1][-1]));", "", "At 2: negative index"},
      {"echo(nope([1][-1]));", "At 1: Variable nope not in scope\n", ""},
      {"echo(1);\n\ninclude </nonexistent-dir/x.scad>;", "1.0\n",
       "At 3: Can't open /nonexistent-dir/x.scad: No such file or directory"},
  };
  // The output is compared as well as the failure, since what was written before the end must not
  // be lost.
  for (const Fail& c : cases) {
    Ran r = runText(c.script);
    EXPECT_EQ(r.out, c.out) << c.script;
    EXPECT_EQ(r.failure, c.failure) << c.script;
    // A result exists exactly when no failure is expected, that is when the expected text is
    // empty.
    EXPECT_EQ(r.result.has_value(), *c.failure == '\0') << c.script;
  }
}

// A function or module can't call itself by name, so these scripts recurse by passing it to
// itself: f(f) calls g(g) with g = f, without end. Reaching the limit costs only the statement
// concerned; it prints one diagnostic and the next statement runs.
TEST(RunOpenscad, NestingLimits) {
  expectOutputs({
      {"function f(g) = g(g); echo(\"before\"); echo(f(f)); echo(\"after\");",
       "before\nAt 1: Evaluation nested too deeply\nafter\n"},
      {"function f(g, n) = g(g, n + 1); x = f(f, 0); echo(\"went on\");",
       "At 1: Evaluation nested too deeply\nwent on\n"},
      {"module a(m) m(m); a(a); echo(\"went on\");",
       "At 1: Module calls nested too deeply\nwent on\n"},
  });
}

TEST(RunOpenscad, DeepListsAreShownComparedAndFreed) {
  // The list starts as [] and is wrapped once per pass, which gives depth + 1 opening and as many
  // closing brackets. The outermost list has one element, hence the length 1.0. The loop can build
  // on l because a for opens no scope.
  const int depth = 5000;
  Ran r = runText("l = []; for (i = [1 : " + std::to_string(depth) +
                  "]) l = [l]; echo(l); echo(l == l, len(l));");
  EXPECT_EQ(r.failure, "");
  EXPECT_EQ(r.out, std::string(depth + 1, '[') + std::string(depth + 1, ']') + "\nTrue1.0\n");
}

TEST(RunOpenscad, ScriptFunctionsServeManyThreads) {
  // What an extrusion keeps: a script function turned native, called later from many threads.
  Ran r = runText("k = 3;\nfunction h(p) = p[0] * k + p[1];\nfunction bad(p) = \"x\";");
  ASSERT_TRUE(r.result);
  auto h = fromOObj<std::function<R(R2)>>(r.result->vars.at("h"));
  auto bad = fromOObj<std::function<R(R2)>>(r.result->vars.at("bad"));
  ASSERT_TRUE(h && bad);
  r.result.reset();  // the functions hold what they need
  std::vector<std::thread> threads;
  // Each thread writes to its own slot of both vectors, so the counts need no lock; the vectors
  // have their full size before any thread starts.
  std::vector<R> sums(8, 0);
  std::vector<int> errors(8, 0);
  for (int t = 0; t < 8; ++t) {
    // The index t is captured by value, because the loop variable moves on while the thread runs.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        // With k = 3 the call returns 3 * i + t.
        sums[t] += (*h)(R2{R(i), R(t)});
        try {
          (*bad)(R2{1, 2});
        } catch (const Error& e) {
          // The function returns a string where a number is promised, so each call throws; the
          // full text is compared to catch traces mixed up between threads.
          errors[t] += std::string(e.what()) ==
                       "coercing OVal to a -> b isn't always safe; use a -> Maybe b (trace: "
                       "[1.0,2.0] -> \"x\" )";
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) {
    // The numbers 0 to 499 add up to 124750, so thread 2 must reach 3 * 124750 + 500 * 2 = 375250.
    // Every step is a whole number that a double holds exactly, so plain equality is right.
    EXPECT_EQ(sums[t], 3.0 * (499.0 * 500 / 2) + 500.0 * t);
    EXPECT_EQ(errors[t], 500);
  }
}

TEST(RunOpenscad, ParseErrorsRunNothing) {
  auto parsed = runOpenscad("x = ;");
  ASSERT_TRUE(std::holds_alternative<ParseError>(parsed));
  EXPECT_EQ(std::get<ParseError>(parsed).line, 1);
  // A program needs at least one statement: empty text and a lone comment are parse errors too.
  EXPECT_TRUE(std::holds_alternative<ParseError>(runOpenscad("")));
  EXPECT_TRUE(std::holds_alternative<ParseError>(runOpenscad("// nothing")));
}

TEST(RunOpenscad, FinalVariables) {
  Ran r = runText("x = 1; sin = \"s\"; function f(a) = a; module m() echo(1);");
  ASSERT_TRUE(r.result);
  const auto& vars = r.result->vars;
  // The script binds four names, but sin replaces a built-in entry, so the table grows by three.
  EXPECT_EQ(vars.size(), defaultObjects().size() + 3);
  EXPECT_EQ(show(vars.at("x")), "1.0");
  EXPECT_EQ(show(vars.at("sin")), "\"s\"");
  EXPECT_EQ(show(vars.at("f")), "<function>");
  EXPECT_EQ(show(vars.at("m")), "module");
  EXPECT_TRUE(r.result->objs2.empty());
  EXPECT_TRUE(r.result->objs3.empty());
  // A run can be called again; it starts afresh.
  auto parsed = runOpenscad("echo(1);");
  // Held by reference and called twice below, so the run must not use up the parsed program.
  const ScriptRun& run = std::get<ScriptRun>(parsed);
  testing::internal::CaptureStdout();
  run();
  run();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1.0\n1.0\n");
}

// A failure held for later (the run ends only when the value is needed) can stay in the final
// variables; a caller tells it apart by its kind and reads its message, and its text is plain.
TEST(RunOpenscad, HeldFailuresInFinalVariables) {
  // n is an ordinary 1.0 although s has failed, because the length is known without the character.
  // z inherits the failure of x through the arithmetic.
  Ran r = runText("x = 5 % 0; y = [1, x]; z = x * 2 + 1; s = \"abc\"[-1]; n = len(s); k = 7;");
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.out, "");
  const auto& vars = r.result->vars;
  struct Held {
    const char* name;
    const char* message;
  };
  for (const Held& h :
       {Held{"x", "divide by zero"}, Held{"z", "divide by zero"}, Held{"s", "negative index"}}) {
    const OVal& v = vars.at(h.name);
    EXPECT_EQ(v.kind(), OKind::Pending) << h.name;
    ASSERT_NE(v.as<OPending>(), nullptr) << h.name;
    EXPECT_EQ(v.as<OPending>()->message, h.message) << h.name;
    // A held failure isn't an error value, so code that looks only for OError will miss it.
    EXPECT_EQ(v.as<OError>(), nullptr) << h.name;
    EXPECT_EQ(show(v), std::string("<pending failure: ") + h.message + ">") << h.name;
  }
  // The list itself is an ordinary value; only its second element is held, and showing it prints a
  // marker and doesn't raise.
  EXPECT_EQ(vars.at("y").kind(), OKind::List);
  EXPECT_EQ(show(vars.at("y")), "[1.0,<pending failure: divide by zero>]");
  EXPECT_EQ(show(vars.at("n")), "1.0");
  EXPECT_EQ(vars.at("k").kind(), OKind::Number);
  for (const auto& [name, v] : vars) {
    // The loop covers the built-in entries too: no variable's text may contain a control character
    // such as a newline.
    for (char c : show(v)) EXPECT_GE(static_cast<unsigned char>(c), 32) << name;
  }
}

// A temporary directory that is the working directory while it lives.
class ScratchDir {
 public:
  // mkdtemp overwrites the X characters in place, so it needs a writable buffer and not a literal.
  // The old working directory is noted before the switch so that the destructor can return to it.
  ScratchDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "sorvane-interp-XXXXXX").string();
    root_ = mkdtemp(templ.data());
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
  }
  ~ScratchDir() {
    // Step out first, so that the directory being deleted is no longer the working directory.
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(root_);
  }
  // Missing parent directories are created, so "lib/sub/c.scad" works at once. The temporary
  // stream closes at the end of its statement, so the text is on disk when the method returns.
  void write(const std::string& name, const std::string& text) const {
    std::filesystem::path p = root_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  std::string root() const { return root_.string(); }

 private:
  std::filesystem::path root_, old_;
};

// The built-in table with two object modules, for the object lists.
VarLookup withShapes() {
  // Builds a module that ignores the values handed to it, asks for a number r and returns an
  // action. The object is made when that action runs, not when the arguments are matched.
  auto shape = [](bool is3) {
    return oModule([is3](const std::vector<OVal>&) {
      return sorvane::bind(argument<R>("r"), [is3](const R& r) {
        return pure(ModuleAction([is3, r]() -> std::vector<OVal> {
          if (is3) return {oObj3(make3(Sphere{r}))};
          return {oObj2(make2(Circle{r}))};
        }));
      });
    });
  };
  // Each insert returns an extended table, so the calls can be chained and the shared built-in
  // table stays as it is.
  return defaultObjects().insert("ball", shape(true)).insert("disc", shape(false));
}

// Runs a script against the extended table and throws its output away. Failures aren't caught
// here, so the script must be one that ends normally.
ScriptResult runWithShapes(const std::string& text) {
  auto parsed = parseProgram(text);
  EXPECT_TRUE(std::holds_alternative<std::vector<StatementI>>(parsed)) << text;
  testing::internal::CaptureStdout();
  ScriptResult r = runScript(std::get<std::vector<StatementI>>(parsed), withShapes());
  testing::internal::GetCapturedStdout();
  return r;
}

TEST(RunOpenscad, ObjectListsAreNewestFirst) {
  // The module two makes 4 and then 5, so 5 comes out ahead of 4, and both stand ahead of the
  // earlier 3 and 1. The last call has an argument of the wrong kind and adds no object.
  ScriptResult r = runWithShapes(
      "ball(1);\ndisc(2);\nball(3);\nmodule two() { ball(4); ball(5); }\n"
      "two();\nfor (i = [6:7]) disc(i);\nball(\"bad\");");
  EXPECT_EQ(showList(r.objs3), "[Sphere 5.0,Sphere 4.0,Sphere 3.0,Sphere 1.0]");
  EXPECT_EQ(showList(r.objs2), "[Circle 7.0,Circle 6.0,Circle 2.0]");
}

TEST(RunOpenscad, ArgumentsOfTheWrongKindFailTheMatchQuietly) {
  // The values would end the run if looked into; the failed match's message is never shown, so
  // they are not looked into.
  VarLookup table = withShapes().insert(
      "flag", oModule([](const std::vector<OVal>&) {
        return sorvane::bind(argument<bool>("b"), [](const bool&) {
          return pure(
              ModuleAction([]() -> std::vector<OVal> { return {oObj3(make3(Sphere{1}))}; }));
        });
      }));
  // The first value is a held string where a number is wanted, the second a held number where a
  // Boolean is wanted. The mismatch can be told from the kinds alone, without raising the
  // failures.
  auto parsed = parseProgram("ball(\"abc\"[-1]);\nflag(5 % 0);\necho(\"went on\");");
  ASSERT_TRUE(std::holds_alternative<std::vector<StatementI>>(parsed));
  testing::internal::CaptureStdout();
  std::string failure;
  std::optional<ScriptResult> r;
  // The catch makes sure that the capture below is closed even if the run fails, and the message
  // can then be reported.
  try {
    r = runScript(std::get<std::vector<StatementI>>(parsed), table);
  } catch (const Error& e) {
    failure = e.what();
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "went on\n");
  EXPECT_EQ(failure, "");
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->objs3.empty());
}

TEST(RunOpenscad, IncludeAndUse) {
  ScratchDir dir;
  // The files cover a plain library, nested includes, an include inside a module body, a
  // diagnostic, run-ending failures, text that doesn't parse and a file that includes itself.
  // Names inside a file are relative to that file's own directory, so lib/b.scad finds sub/c.scad
  // under lib.
  dir.write("lib/a.scad", "module am() echo(\"am\");\nav = 1;\nam();\n");
  dir.write("lib/b.scad", "include <sub/c.scad>;\nbv = cv + 1;\n");
  dir.write("lib/sub/c.scad", "cv = 3;\necho(\"c ran\");\n");
  dir.write("lib/decl.scad", "module mi() { include <sub/c.scad>;\necho(cv); }\n");
  dir.write("lib/diag.scad", "\n\necho(nope);\n");
  dir.write("lib/ends.scad", "echo(\"in ends\");\nx = 5 % 0;\necho([1][-1]);\n");
  dir.write("lib/opens.scad", "x = 1;\ninclude <sub/none.scad>;\n");
  dir.write("bad.scad", "x = ;\n");
  dir.write("empty.scad", "// only a comment\n");
  dir.write("self.scad", "include <self.scad>;\n");
  dir.write("shapes.scad", "module both() { ball(1); disc(2); }\nboth();\nsv = 5;\n");
  const std::string root = dir.root();
  expectOutputs({
      {"include <lib/a.scad>;\necho(av); am();", "am\n1.0\nam\n"},
      {"use <lib/a.scad>;\necho(av); am();", "am\n1.0\nam\n"},
      {"include <lib/b.scad>;\necho(cv, bv);", "c ran\n3.04.0\n"},
      {"include <lib/../lib/sub/c.scad>;\necho(cv);", "c ran\n3.0\n"},
      {"use <lib/decl.scad>;\nmi();", "c ran\n3.0\n"},
      {"include <lib/diag.scad>;\necho(\"after\");", "At 3: Variable nope not in scope\nafter\n"},
  });
  {
    // With an absolute name, the nested include must still be resolved from the directory of
    // b.scad. cv is 3, so bv is 4.
    std::string script = "include <" + root + "/lib/b.scad>;\necho(bv);";
    expectOutputs({{script.c_str(), "c ran\n4.0\n"}});
  }
  {
    // The run resolves names against the working directory it finds when it starts.
    auto parsed = runOpenscad("include <sub/c.scad>;\necho(cv);");
    std::filesystem::current_path(root + "/lib");
    testing::internal::CaptureStdout();
    std::get<ScriptRun>(parsed)();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "c ran\n3.0\n");
    // The later cases expect the scratch root as the working directory again.
    std::filesystem::current_path(root);
  }
  for (const char* name : {"bad.scad", "empty.scad"}) {
    Ran r = runText(std::string("include <") + name + ">;\necho(\"after\");");
    EXPECT_EQ(r.failure, "");
    // Searching backwards from position 0 tests for a prefix, so the parser's detailed wording may
    // change freely. A file that doesn't parse is reported and the script goes on, unlike one that
    // can't be opened.
    EXPECT_EQ(r.out.rfind(std::string("Error parsing ") + name + ":(line ", 0), 0u) << r.out;
    // Guards the subtraction below, which would wrap around on a shorter string.
    ASSERT_GE(r.out.size(), 6u);
    EXPECT_EQ(r.out.substr(r.out.size() - 6), "after\n");
  }
  Ran missing = runText("echo(\"before\");\ninclude <missing.scad>;\necho(\"after\");");
  EXPECT_EQ(missing.out, "before\n");
  EXPECT_EQ(missing.failure,
            "At 2: Can't open " + root + "/missing.scad: No such file or directory");
  EXPECT_FALSE(missing.result);
  Ran self = runText("use <self.scad>;");
  // Each level joins "." (the file's own directory) to the path; nothing is normalised.
  std::string dots;
  for (int i = 0; i < kMaxIncludeDepth; ++i) dots += "./";
  // The number 64 is written out in the message while the loop uses kMaxIncludeDepth, so a change
  // of the limit needs a change here too.
  EXPECT_EQ(self.failure, "At 1: include and use nest deeper than 64 files at " + root + "/" +
                              dots + "self.scad");
  Ran directory = runText("include <lib>;");
  EXPECT_EQ(directory.failure.rfind("At 1: Can't open " + root + "/lib: ", 0), 0u)
      << directory.failure;
  // A failure inside an included file names the line of its statement in that file.
  for (const char* kind : {"include", "use"}) {
    Ran ends = runText(std::string("echo(1);\n") + kind + " <lib/ends.scad>;\necho(2);");
    EXPECT_EQ(ends.out, "1.0\nin ends\n") << kind;
    EXPECT_EQ(ends.failure, "At 3: negative index") << kind;
    // The nested name is joined to the directory of opens.scad, which is why the path in the
    // message runs through lib.
    Ran opens = runText(std::string("\n") + kind + " <lib/opens.scad>;");
    EXPECT_EQ(opens.failure,
              "At 2: Can't open " + root + "/lib/sub/none.scad: No such file or directory")
        << kind;
  }

  // include keeps the file's objects, use drops them; both keep its bindings.
  ScriptResult inc = runWithShapes("include <shapes.scad>;\nball(3);\nx = sv;");
  EXPECT_EQ(showList(inc.objs3), "[Sphere 3.0,Sphere 1.0]");
  EXPECT_EQ(showList(inc.objs2), "[Circle 2.0]");
  ScriptResult used = runWithShapes("use <shapes.scad>;\nball(3);\nx = sv;");
  EXPECT_EQ(showList(used.objs3), "[Sphere 3.0]");
  EXPECT_TRUE(used.objs2.empty());
  // Only the objects made while the file is read are dropped. Calling its module afterwards adds
  // new ones to the lists.
  ScriptResult called = runWithShapes("use <shapes.scad>;\nboth();");
  EXPECT_EQ(showList(called.objs3), "[Sphere 1.0]");
  EXPECT_EQ(showList(called.objs2), "[Circle 2.0]");
  EXPECT_EQ(show(used.vars.at("x")), "5.0");
}

TEST(RunOpenscad, IncludeAndUseReadOnlyRegularFiles) {
  ScratchDir dir;
  dir.write("lib/a.scad", "av = 1;\n");
  // Nobody writes to this FIFO, so a plain blocking open for reading would wait without end.
  ASSERT_EQ(mkfifo((dir.root() + "/pipe").c_str(), 0600), 0);
  // Should a run open the FIFO and wait for a writer, this one comes after a while and
  // hands it a script, so the test fails instead of hanging.
  struct Unblocker {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    // Declared last because members are constructed in order: the mutex, the condition and the
    // flag must exist before the thread starts using them.
    std::thread t;
    explicit Unblocker(std::string fifo)
        : t([this, fifo] {
            std::unique_lock<std::mutex> lock(m);
            // Returns as soon as the destructor sets the flag, so a passing test doesn't wait the
            // ten seconds and the FIFO isn't touched.
            if (cv.wait_for(lock, std::chrono::seconds(10), [this] { return done; })) return;
            // Opened for both reading and writing, and without blocking, so that the helper itself
            // can't get stuck if no reader is there.
            int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
            if (fd < 0) return;
            [[maybe_unused]] ssize_t n = ::write(fd, "echo(1);", 8);
            ::close(fd);
          }) {}
    // Ends the helper early and joins it, since destroying a thread that is still joinable would
    // terminate the program.
    ~Unblocker() {
      {
        // Setting the flag under the lock keeps the wake-up from slipping in between the helper's
        // check of the flag and its wait.
        std::lock_guard<std::mutex> lock(m);
        done = true;
      }
      cv.notify_one();
      t.join();
    }
  } unblocker(dir.root() + "/pipe");
  struct Refused {
    std::string name;
    std::string why;
  };
  // Reading /dev/zero would never come to an end and reading the pipe would wait, so both must be
  // refused before any reading. Directories get their own wording, with or without a trailing
  // slash.
  const Refused cases[] = {
      {"/dev/zero", "not a regular file"},
      {"pipe", "not a regular file"},
      {"lib", "Is a directory"},
      {"lib/", "Is a directory"},
  };
  for (const Refused& c : cases) {
    // The message shows the joined path: an absolute name stands alone, a relative one follows the
    // scratch root.
    const std::string path = c.name[0] == '/' ? c.name : dir.root() + "/" + c.name;
    for (const char* kind : {"include", "use"}) {
      Ran r = runText(std::string(kind) + " <" + c.name + ">;\necho(\"after\");");
      // The refusal ends the run, so the echo after it must not appear.
      EXPECT_EQ(r.out, "") << kind << " " << c.name;
      EXPECT_EQ(r.failure, "At 1: Can't open " + path + ": " + c.why) << kind << " " << c.name;
    }
  }
  // A regular file still reads, through a link too.
  std::filesystem::create_symlink(dir.root() + "/lib/a.scad", dir.root() + "/link.scad");
  expectOutputs({{"include <link.scad>;\necho(av);", "1.0\n"}});
}

}  // namespace
}  // namespace sorvane
