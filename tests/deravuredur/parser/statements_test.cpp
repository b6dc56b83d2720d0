// The statement grammar: scripts into numbered statements, or exact errors.
#include "sorvane/deravuredur/parser/statements.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

namespace sorvane {
namespace {

std::string parsed(const std::string& script) {
  auto r = parseProgram(script);
  if (auto* e = std::get_if<ParseError>(&r)) return "error " + e->text();
  return showList(std::get<std::vector<StatementI>>(r));
}

TEST(Statements, Scripts) {
  struct Case {
    const char* script;
    const char* statements;
  } cases[] = {
      {"\n\n// c\n  x = 1;", "[StatementI 4 (Name \"x\" := LitE 1.0)]"},
      {"/* a\nb */ x = 1; y = 2;",
       "[StatementI 2 (Name \"x\" := LitE 1.0),StatementI 2 (Name \"y\" := LitE 2.0)]"},
      // A marked statement is read in full and dropped, on the marker's line.
      {"%cube(1);", "[StatementI 1 DoNothing]"},
      {"*\n cube(1);", "[StatementI 1 DoNothing]"},
      {"% * cube(1);", "[StatementI 1 DoNothing]"},
      {"\n\n  %\ncube(1);", "[StatementI 3 DoNothing]"},
      {"* /* off */ if (c) a(); else b();", "[StatementI 1 DoNothing]"},
      {"%module m() {}", "[StatementI 1 DoNothing]"},
      {"union() { a();\n *b(); }",
       "[StatementI 1 (ModuleCall \"union\" [] [StatementI 1 (ModuleCall \"a\" [] []),StatementI "
       "2 DoNothing])]"},
      {"echo(1, x, [2,3]);",
       "[StatementI 1 (Echo [LitE 1.0,Var \"x\",ListE [LitE 2.0,LitE 3.0]])]"},
      {"echo (\"a\", 1 + 2,\n  f(x));",
       "[StatementI 1 (Echo [LitE \"a\",Var \"+\" :$ [ListE [LitE 1.0,LitE 2.0]],Var \"f\" :$ "
       "[Var \"x\"]])]"},
      {"echo();", "[StatementI 1 (Echo [])]"},
      {"f(1, r = 2, g(x) = x);",
       "[StatementI 1 (ModuleCall \"f\" [(Nothing,LitE 1.0),(Just \"r\",LitE 2.0),(Just "
       "\"g\",LamE [Name \"x\"] (Var \"x\"))] [])]"},
      {"f(c == 1);",
       "[StatementI 1 (ModuleCall \"f\" [(Nothing,Var \"==\" :$ [Var \"c\",LitE 1.0])] [])]"},
      {"a() b();", "[StatementI 1 (ModuleCall \"a\" [] [StatementI 1 (ModuleCall \"b\" [] [])])]"},
      {"u() {\n a(); }",
       "[StatementI 1 (ModuleCall \"u\" [] [StatementI 2 (ModuleCall \"a\" [] [])])]"},
      {"u() {}", "[StatementI 1 (ModuleCall \"u\" [] [])]"},
      {"f(1) /* note */ ;", "[StatementI 1 (ModuleCall \"f\" [(Nothing,LitE 1.0)] [])]"},
      {"include <a.scad>;", "[StatementI 1 (Include \"a.scad\" True)]"},
      {"include<a.scad>;", "[StatementI 1 (Include \"a.scad\" True)]"},
      {"include /* c */ < a.scad > ;", "[StatementI 1 (Include \"a.scad\" True)]"},
      {"use <b>;", "[StatementI 1 (Include \"b\" False)]"},
      {"use<b>;", "[StatementI 1 (Include \"b\" False)]"},
      {"\n// c\nuse /* c */\n<dir/b.scad>;", "[StatementI 3 (Include \"dir/b.scad\" False)]"},
      {"include <>;", "[StatementI 1 (Include \"\" True)]"},
      {"for (i = [0:3]) echo(i);",
       "[StatementI 1 (For (Name \"i\") (Var \"list_gen\" :$ [ListE [LitE 0.0,LitE 3.0]]) "
       "[StatementI 1 (Echo [Var \"i\"])])]"},
      {"if (a) b(); else c();",
       "[StatementI 1 (If (Var \"a\") [StatementI 1 (ModuleCall \"b\" [] [])] [StatementI 1 "
       "(ModuleCall \"c\" [] [])])]"},
      // Keywords need a word boundary.
      {"modulefoo(a) cube(a);",
       "[StatementI 1 (ModuleCall \"modulefoo\" [(Nothing,Var \"a\")] [StatementI 1 (ModuleCall "
       "\"cube\" [(Nothing,Var \"a\")] [])])]"},
      {"if (a) x = 1; elsewhere = 2;",
       "[StatementI 1 (If (Var \"a\") [StatementI 1 (Name \"x\" := LitE 1.0)] []),StatementI 1 "
       "(Name \"elsewhere\" := LitE 2.0)]"},
      {"if (a) x = 1; elsecube(1);",
       "[StatementI 1 (If (Var \"a\") [StatementI 1 (Name \"x\" := LitE 1.0)] []),StatementI 1 "
       "(ModuleCall \"elsecube\" [(Nothing,LitE 1.0)] [])]"},
      // A module parameter f(x) = e is the function of x, as among call arguments.
      {"module m(f(x) = x) f(1);",
       "[StatementI 1 (NewModule \"m\" [(\"f\",Just (LamE [Name \"x\"] (Var \"x\")))] "
       "[StatementI 1 (ModuleCall \"f\" [(Nothing,LitE 1.0)] [])])]"},
      // A blank may stand before the ")" of a function's parameters.
      {"function f(a ) = a;", "[StatementI 1 (Name \"f\" := LamE [Name \"a\"] (Var \"a\"))]"},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.script), c.statements) << c.script;
}

TEST(Statements, ErrorPositionsAndExpectedItems) {
  // Where no statement starts: blanks and comments, the labels of the
  // alternatives that failed at once, the first letters of the "module"
  // and "echo" templates, and an identifier for a module call.
  const std::vector<std::string> start = {"\"//\"",      "\"/*\"",  "if ",      "for ",
                                          "\"m\"",       "\"e\"",   "include ", "function ",
                                          "assignment ", "variable"};
  auto startOrEnd = start;
  startOrEnd.push_back("end of input");
  const std::vector<std::string> spaceThen = {"\"//\"", "\"/*\""};
  const auto blanksThen = [&](std::vector<std::string> more) {
    more.insert(more.begin(), spaceThen.begin(), spaceThen.end());
    return more;
  };
  struct Case {
    const char* script;
    int line, column;
    std::vector<std::string> expected;
  } cases[] = {
      {"", 1, 1, start},
      // Read as a call of the module x, which needs "(".
      {"x = 1 2;", 1, 3, blanksThen({"\"(\""})},
      {"x = 1;;", 1, 7, startOrEnd},
      {"echo(1)", 1, 8, blanksThen({" suite", "\";\""})},
      // The operand list ends before the "+"; then a "," or ")" is needed.
      {"echo(1 + 2 + );", 1, 8, blanksThen({"\",\"", "\")\""})},
      {"{ x = 1; }", 1, 1, start},
      {"include <my lib.scad>;", 1, 9, blanksThen({"\"(\""})},
      {"  \n /* only */ ", 2, 13, blanksThen({"variable"})},
      // The else that did not follow the if is expected first.
      {"if (a) x = 1; )", 1, 15,
       blanksThen({"\"e\"", "if ", "for ", "\"m\"", "include ", "function ", "assignment ",
                   "variable", "end of input"})},
  };
  for (const auto& c : cases) {
    auto r = parseProgram(c.script);
    ASSERT_TRUE(std::holds_alternative<ParseError>(r)) << c.script;
    const auto& e = std::get<ParseError>(r);
    EXPECT_EQ(e.line, c.line) << c.script;
    EXPECT_EQ(e.column, c.column) << c.script;
    EXPECT_EQ(e.expected, c.expected) << c.script << "\n" << e.text();
  }
}

TEST(Statements, BrokenNestedStatementsAreReadInLinearTime) {
  // Each if or for that breaks off is read again as a module call with the
  // same children; read literally, the work doubles per level.
  for (const std::string head : {"if (1) ", "for (i = 1) "}) {
    std::string s;
    for (int i = 0; i < 60; ++i) s += head;
    auto r = parseProgram(s + "x");
    ASSERT_TRUE(std::holds_alternative<ParseError>(r)) << head;
    EXPECT_EQ(std::get<ParseError>(r).column, static_cast<int>(60 * head.size() + 2)) << head;
  }
}

TEST(Statements, ShortScriptsOnASmallStack) {
  // A text with little nesting is parsed on the caller's thread only when
  // its stack has room; on a small one it moves to a thread of its own.
  struct Job {
    std::string script = "x = " + std::string(16, '(') + "1" + std::string(16, ')') + ";";
    std::string shown;
  } job;
  pthread_attr_t attr;
  pthread_t thread;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, std::size_t(256) << 10), 0);
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* arg) -> void* {
                  auto* j = static_cast<Job*>(arg);
                  j->shown = parsed(j->script);
                  return nullptr;
                },
                &job),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(job.shown, "[StatementI 1 (Name \"x\" := LitE 1.0)]");
}

TEST(Statements, DeepNestingIsAParseError) {
  std::string s;
  for (int i = 0; i < 3000; ++i) s += "a() ";
  s += "b();";
  auto r = parseProgram(s);
  ASSERT_TRUE(std::holds_alternative<ParseError>(r));
  EXPECT_FALSE(std::get<ParseError>(r).messages.empty());
}

}  // namespace
}  // namespace sorvane
