// Built-ins reached the way scripts reach them: operator calls in echo and assignment
// statements, run by the interpreter, with the exact lines on standard output.
#include <gtest/gtest.h>

#include "builtin_calls.hpp"
#include "sorvane/deravuredur/eval/statement.hpp"

namespace sorvane::testing {
namespace {

// Expressions as the parser builds them: operators are calls of table names.
Expr n(R x) { return LitE{oNum(x)}; }
Expr s(const char* utf8) { return LitE{oString(std::string_view(utf8))}; }
Expr v(const char* name) { return Var{name}; }
Expr lst(std::vector<Expr> items) { return ListE{std::move(items)}; }
Expr op(const char* name, std::vector<Expr> args) { return Apply{Var{name}, std::move(args)}; }
Expr plus(std::vector<Expr> xs) { return op("+", {lst(std::move(xs))}); }
Expr times(std::vector<Expr> xs) { return op("*", {lst(std::move(xs))}); }
Expr at(Expr l, Expr i) { return op("index", {std::move(l), std::move(i)}); }
// a < b < c and longer chains: `all` of the pairwise comparisons.
Expr chain(std::vector<Expr> xs, std::vector<const char*> ops) {
  std::vector<Expr> pairs;
  for (std::size_t i = 0; i < ops.size(); ++i) pairs.push_back(op(ops[i], {xs[i], xs[i + 1]}));
  return op("all", {lst(std::move(pairs))});
}

Statement echo(std::vector<Expr> xs) { return Echo{std::move(xs)}; }
Statement assign(const char* name, Expr e) { return Assign{Name{name}, std::move(e)}; }

// Runs the statements on lines 1, 2, ... and returns standard output, with "ENDS: " and the
// message appended when the run ends in failure.
std::string run(const std::vector<Statement>& ss) {
  InterpreterState state(defaultObjects(), "/");
  ::testing::internal::CaptureStdout();
  std::string ended;
  try {
    int line = 1;
    for (const Statement& st : ss) runStatementI(StatementI{line++, st}, state);
  } catch (const Error& e) {
    ended = std::string("ENDS: ") + e.what();
  }
  return ::testing::internal::GetCapturedStdout() + ended;
}

struct ScriptCase {
  std::vector<Statement> statements;
  std::string output;
};

void expectRuns(const std::vector<ScriptCase>& cases) {
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(run(cases[i].statements), cases[i].output) << "case " << i;
  }
}

TEST(BuiltinsInScripts, Operators) {
  expectRuns({
      {{echo({plus({n(1), n(2), n(3)})})}, "6.0\n"},
      {{echo({op("-", {op("-", {n(1), n(2)}), n(3)})})}, "-4.0\n"},
      {{echo({plus({lst({n(1), n(2), n(3)}), lst({n(10), n(20)})})})}, "[11.0,22.0]\n"},
      {{echo({plus({lst({n(1), n(2)}), n(1)})})},
       "At 1: Can't add objects of types List and Number.\n"},
      {{echo({times({lst({s("a")}), n(2)})})},
       "At 1: Can't multiply objects of types Number and String.\n"},
      {{echo({op("negate", {s("x")})})}, "At 1: Can't negate String(\"x\")\n"},
      {{echo({op("^", {n(2), n(10)}), s(" "), op("%", {n(-7), n(3)})})}, "1024.0 2.0\n"},
      {{echo({op("sum", {n(5)})})}, "At 1: Sum takes a list\n"},
      {{echo(
           {op("floor", {n(-0.5)}), s(","), op("ceil", {n(-0.5)}), s(","), op("round", {n(2.5)})})},
       "-1.0,0.0,2.0\n"},
      {{echo({op("max", {s("a"), n(1)})})}, "At 1: bad input type\n"},
  });
}

TEST(BuiltinsInScripts, ListsAndStrings) {
  const Expr l = lst({n(10), n(20), n(30)});
  expectRuns({
      {{echo({at(l, n(1.7)), s(" "), at(s("abc"), n(1))})}, "20.0 b\n"},
      {{echo({at(l, n(3))})}, "At 1: List accessd out of bounds\n"},
      {{echo({at(n(5), n(0))})}, "At 1: Can't index objects of types Number and Number.\n"},
      {{echo({op("splice", {lst({n(0), n(1), n(2), n(3), n(4)}), n(-2), LitE{oUndefined()}})})},
       "[3.0,4.0]\n"},
      {{echo({op("str", {n(5)})})}, "[\"5\",\".\",\"0\"]\n"},
      {{echo({op("len", {s("h\u00e9")}), op("len", {op("str", {s("a")})})})}, "2.03.0\n"},
      {{echo({op("++", {lst({lst({n(1)}), s("s")})})})},
       "At 1: Can't append objects of types List and String.\n"},
      {{echo({op("list_gen", {lst({n(10), n(-3), n(0)})})})}, "[10.0,7.0,4.0,1.0]\n"},
      {{echo({op("list_gen", {lst({n(0), s("a")})})})}, "At 1: bad input type\n"},
  });
}

TEST(BuiltinsInScripts, ComparisonsAndLogic) {
  expectRuns({
      // Chained comparisons reach `all`.
      {{echo({chain({n(1), n(2), n(3)}, {"<", "<"})})}, "True\n"},
      {{echo({chain({n(1), n(3), n(2)}, {"<", "<"})})}, "False\n"},
      {{echo({chain({n(1), n(1), n(2), n(0)}, {"==", "<", ">="})})}, "True\n"},
      {{echo({chain({s("a"), n(1), n(2)}, {"<", "<"})})}, "At 1: bad input type\n"},
      {{echo({op("==", {lst({n(1), n(2)}), lst({n(1), n(2), n(3)})})})}, "False\n"},
      {{echo({op("==", {lst({}), lst({n(5)})})})}, "False\n"},
      {{echo({op("?", {LitE{T}, n(1), n(2)})})}, "1.0\n"},
      {{echo({op("?", {n(1), n(2), n(3)})})}, "At 1: bad input type\n"},
      // No short-circuit: the operand not needed is still evaluated.
      {{echo({op("||", {LitE{T}, v("x")})})}, "At 1: Variable x not in scope\n"},
      {{echo({op("?", {LitE{T}, n(1), v("x")})})}, "At 1: Variable x not in scope\n"},
      {{echo({op("&&", {LitE{F}, n(5)})})}, "At 1: bad input type\n"},
  });
}

TEST(BuiltinsInScripts, RunEndingFailures) {
  const Expr l = lst({n(10), n(20), n(30)});
  expectRuns({
      // The remainder by zero waits in the number until something needs it.
      {{assign("x", op("%", {n(5), n(0)})), assign("y", plus({v("x"), n(1)})), echo({s("ok")})},
       "ok\n"},
      {{echo({s("a")}), echo({op("%", {n(5), n(0.5)})}), echo({s("b")})},
       "a\nENDS: divide by zero"},
      {{assign("x", op("%", {n(5), n(0)})), echo({op("len", {lst({v("x")})})}),
        echo({op("<", {v("x"), n(1)})})},
       "1.0\nENDS: divide by zero"},
      // A negative subscript ends the run where the item is looked at.
      {{echo({at(l, n(-0.5))})}, "ENDS: negative index"},
      {{assign("c", at(s("abc"), n(-1))), echo({op("len", {v("c")})}), echo({v("c")})},
       "1.0\nENDS: negative index"},
      // An error found first is reported and the run goes on.
      {{echo({v("nope"), at(l, n(-1))}), echo({s("after")})},
       "At 1: Variable nope not in scope\nafter\n"},
      {{echo({op("list_gen", {lst({n(0), n(0), n(5)})})})}, "At 1: Range step is 0\n"},
  });
}

}  // namespace
}  // namespace sorvane::testing
