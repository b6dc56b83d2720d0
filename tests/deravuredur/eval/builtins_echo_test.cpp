// Built-ins reached the way scripts reach them: expressions parsed from text, run in echo and
// assignment statements by the interpreter, with the exact lines on standard output.
#include <gtest/gtest.h>

#include "builtin_calls.hpp"
#include "sorvane/deravuredur/eval/statement.hpp"
#include "sorvane/deravuredur/parser/expr.hpp"

namespace sorvane::testing {
namespace {

// Runs short scripts through the parser and the interpreter and compares everything they print.
// `statement` turns each line of text into a statement, `run` numbers the statements from 1 and
// executes them with standard output captured, and `expectRuns` compares the text. Failures show
// up in two ways. An ordinary error is printed as "At n: ..." and the run goes on; a failure that
// escapes `runStatements` as an Error stops it and is appended after "ENDS: ".
Expr parse(std::string_view text) {
  // Requiring the end of input makes leftover text a parse error instead of silently testing only
  // the first part of a line.
  auto r = parser::runParser(parser::thenSkip(parser::expr0(), parser::eof()), text);
  if (auto* e = std::get_if<ParseError>(&r)) throw Error("parse: " + e->text());
  return std::get<Expr>(r);
}

// A line is "NAME = EXPR", a function definition "NAME(P, ...) = EXPR", or an expression
// to echo. Runs the lines as statements 1, 2, ... and returns standard output, with "ENDS: "
// and the message when the run ends in failure.
Statement statement(const std::string& line) {
  // The spaces are part of the match, so `==`, `<=` and `>=` inside an expression do not turn it
  // into an assignment.
  const std::size_t eq = line.find(" = ");
  if (eq == std::string::npos) return Echo{{parse(line)}};
  const std::string target = line.substr(0, eq);
  const Expr value = parse(line.substr(eq + 3));
  const std::size_t open = target.find('(');
  if (open == std::string::npos) return Assign{Name{target}, value};
  std::vector<Pattern> params;
  // Cuts out the text between the parentheses: for "pick(l, i)" the open one is at 4 and the size
  // is 10, which leaves 4 characters, "l, i".
  std::string names = target.substr(open + 1, target.size() - open - 2);
  // For "l, i" the first pass takes "l" and moves to 3; the second finds no comma, takes "i" up to
  // the end and moves past it, which stops the loop.
  for (std::size_t at = 0; at <= names.size();) {
    std::size_t comma = names.find(", ", at);
    if (comma == std::string::npos) comma = names.size();
    params.push_back(Name{names.substr(at, comma - at)});
    at = comma + 2;
  }
  // A function definition is the assignment of a lambda to the name before the parenthesis.
  return Assign{Name{target.substr(0, open)}, LamE{params, value}};
}

std::string run(const std::vector<std::string>& lines) {
  std::vector<StatementI> ss;
  int n = 1;
  // Parsing happens outside the try block, so a mistyped test line raises its own exception and is
  // not taken for a script that "ENDS".
  for (const std::string& line : lines) ss.push_back(StatementI{n++, statement(line)});
  // Each script gets its own state, so names assigned in one case are not seen by the next.
  InterpreterState state(defaultObjects(), "/");
  ::testing::internal::CaptureStdout();
  std::string ended;
  try {
    runStatements(ss, state);
  } catch (const Error& e) {
    // Catching the failure here also lets the capture be closed below; GoogleTest allows only one
    // standard output capture at a time.
    ended = std::string("ENDS: ") + e.what();
  }
  // The failure message goes last and has no newline, so lines printed before the failure remain
  // part of the comparison.
  return ::testing::internal::GetCapturedStdout() + ended;
}

struct ScriptCase {
  // The lines share one state, so later ones can use names assigned by earlier ones.
  std::vector<std::string> lines;
  std::string output;
};

void expectRuns(const std::vector<ScriptCase>& cases) {
  for (const ScriptCase& c : cases) {
    EXPECT_EQ(run(c.lines), c.output) << c.lines.back();
  }
}

TEST(BuiltinsInScripts, Numeric) {
  // `max(1)` has only one of its two arguments and so yields a function. Mapping over an empty
  // list still rejects 5 as the function, though there is no item to apply it to. `abs(-0)` drops
  // the sign of zero, while `sign(-0)` keeps it.
  expectRuns({
      {{"pi"}, "3.141592653589793\n"},
      {{"[sin(0), cos(pi), tan(0), asin(1), acos(1), atan(1)]"},
       "[0.0,-1.0,0.0,1.5707963267948966,0.0,0.7853981633974483]\n"},
      {{"[sinh(0), cosh(0), tanh(0), exp(0), ln(1), log(exp(1)), sqrt(2.25), sqrt(-1)]"},
       "[0.0,1.0,0.0,1.0,0.0,1.0,1.5,NaN]\n"},
      {{"[abs(-0), abs(-2), sign(-0), sign(-3), sign(5)]"}, "[0.0,2.0,-0.0,-1.0,1.0]\n"},
      {{"[max(1, 2), max(2, 1), min(1, 2), atan2(1, 0), pow(2, 0.5), 2 ^ 10]"},
       "[2.0,2.0,1.0,1.5707963267948966,1.4142135623730951,1024.0]\n"},
      {{"max(1)"}, "<function>\n"},
      {{"max(\"a\", 1)"}, "At 1: bad input type\n"},
      {{"sin(true)"}, "At 1: bad input type\n"},
      {{"map([1, 4, 9], sqrt)"}, "[1.0,2.0,3.0]\n"},
      {{"map([], 5)"}, "At 1: bad input type\n"},
      {{"map(\"ab\", sqrt)"}, "At 1: bad input type\n"},
      // Never -0, halves to even.
      {{"[floor(-0.5), floor(-0), ceil(-0.5), round(-0.4), round(-0.5)]"},
       "[-1.0,0.0,0.0,0.0,0.0]\n"},
      {{"[round(0.5), round(1.5), round(2.5), round(3.5), round(-2.5)]"},
       "[0.0,2.0,2.0,4.0,-2.0]\n"},
      {{"[floor(1e300), floor(1e400), ceil(-1e400), round(0e400)]"},
       "[1.0e300,Infinity,-Infinity,NaN]\n"},
  });
}

TEST(BuiltinsInScripts, Arithmetic) {
  // Unlike in the direct calls, an error inside a list does not print as an item: `["s"] * 2`
  // prints a single error line for the whole statement. Subtraction groups from the left, (1 - 2)
  // - 3 = -4. A leading minus binds tighter than `%`: -7 % 3 is 2, where -(7 % 3) would be -1.
  expectRuns({
      {{"1 + 2 + 3.5"}, "6.5\n"},
      {{"1 - 2 - 3"}, "-4.0\n"},
      {{"[1, 2, 3] + [10, 20]"}, "[11.0,22.0]\n"},
      {{"[[1, 2], [3]] + [[10, 20], [30]]"}, "[[11.0,22.0],[33.0]]\n"},
      {{"[1, 2] + 1"}, "At 1: Can't add objects of types List and Number.\n"},
      {{"\"a\" + \"b\""}, "At 1: Can't add objects of types String and String.\n"},
      {{"[sum([]), prod([])]"}, "[0.0,1.0]\n"},
      {{"sum([\"s\"])"}, "s\n"},
      {{"sum(5)"}, "At 1: Sum takes a list\n"},
      {{"prod(5)"}, "At 1: Product takes a list\n"},
      {{"sum([1, \"s\", 2])"}, "At 1: Can't add objects of types Number and String.\n"},
      {{"[2 * [1, [2, 3]], [1, 2] * 2]"}, "[[2.0,[4.0,6.0]],[2.0,4.0]]\n"},
      {{"[1, 2] * [3, 4]"}, "At 1: Can't multiply objects of types List and List.\n"},
      {{"[\"s\"] * 2"}, "At 1: Can't multiply objects of types Number and String.\n"},
      {{"[2, 4] / 2"}, "[1.0,2.0]\n"},
      {{"2 / [2, 4]"}, "At 1: Can't divide objects of types Number and List.\n"},
      {{"[\"s\"] / 2"}, "At 1: Can't divide objects of types String and Number.\n"},
      {{"[1 / 0, -1 / 0, 0 / 0]"}, "[Infinity,-Infinity,NaN]\n"},
      {{"[5, 7] - [1]"}, "[4.0]\n"},
      {{"[1] - 1"}, "At 1: Can't subtract objects of types List and Number.\n"},
      {{"[7 % 3, -7 % 3, 7 % -3, -7 % -3, 7.9 % 3.9]"}, "[1.0,2.0,-2.0,-1.0,1.0]\n"},
      {{"\"a\" % 2"}, "At 1: Can't modulo objects of types String and Number.\n"},
      {{"-[1, [2]]"}, "[-1.0,[-2.0]]\n"},
      {{"-true"}, "At 1: Can't negate Bool(True)\n"},
      {{"-\"s\""}, "At 1: Can't negate String(\"s\")\n"},
  });
}

TEST(BuiltinsInScripts, ListsAndStrings) {
  // Slice bounds are floored, and negative ones wrap around the length: -7 on 5 items is 3. In [0,
  // 1, 2][2:0] the end wraps to 1 after one drop and reaches 0 after the second, so nothing is
  // taken. Slicing a number, or slicing by a non-number, gives Undefined and no error. `str`
  // returns a list of one-character strings, so str(5) has length 3, as has str("a") with its
  // quotes. `len` counts characters, not UTF-8 bytes.
  expectRuns({
      {{"[[10, 20, 30][1], [10, 20, 30][1.7]]"}, "[20.0,20.0]\n"},
      {{"[10, 20, 30][3]"}, "At 1: List accessd out of bounds\n"},
      {{"\"abc\"[1]"}, "b\n"},
      {{"\"abc\"[3]"}, "At 1: List accessd out of bounds\n"},
      {{"5[0]"}, "At 1: Can't index objects of types Number and Number.\n"},
      {{"[1][\"a\"]"}, "At 1: Can't index objects of types List and String.\n"},
      {{"l = [0, 1, 2, 3, 4]",
        "[l[1:3], l[:2], l[3:], l[-2:], l[:-1], l[-7:], l[2:2], l[1:100], l[1.5:3.5]]"},
       "[[1.0,2.0],[0.0,1.0],[3.0,4.0],[3.0,4.0],[0.0,1.0,2.0,3.0],[3.0,4.0],[],"
       "[1.0,2.0,3.0,4.0],[1.0,2.0]]\n"},
      {{"[[0 : 9][3:1], [0, 1, 2][2:0]]"}, "[[3.0,4.0,5.0,6.0,7.0,8.0],[]]\n"},
      {{"\"hello\"[1:3]"}, "el\n"},
      {{"[5[0:1], [1][true:]]"}, "[Undefined,Undefined]\n"},
      {{"[len([1, 2, 3]), len(\"\"), len(\"h\u00e9\")]"}, "[3.0,0.0,2.0]\n"},
      {{"len(5)"}, "At 1: Can't take length of a Number.\n"},
      {{"str(5)"}, "[\"5\",\".\",\"0\"]\n"},
      {{"[len(str(5)), len(str(\"a\"))]"}, "[3.0,3.0]\n"},
      {{"str(5)[0]"}, "5\n"},
      {{"[1] ++ [2, 3]"}, "[1.0,2.0,3.0]\n"},
      {{"\"ab\" ++ \"cd\""}, "abcd\n"},
      {{"[1] ++ \"s\""}, "At 1: Can't append objects of types List and String.\n"},
      {{"[[1 : 3], [0.5 : 3.5], [3 : 1], [0 : 2 : 7], [0 : 2 : 6]]"},
       "[[1.0,2.0,3.0],[1.0,2.0,3.0],[],[0.0,2.0,4.0,6.0],[0.0,2.0,4.0,6.0]]\n"},
      {{"[[10 : -3 : 0], [0 : 0.5 : 2], [0 : -1 : 5]]"}, "[[10.0,7.0,4.0,1.0],[0.0,1.0,2.0],[]]\n"},
      {{"[0 : \"a\"]"}, "At 1: bad input type\n"},
      {{"list_gen([1, 2, 3, 4])"}, "Undefined\n"},
      // Ranges that would never end, or not fit in memory.
      {{"[0 : 0 : 5]"}, "At 1: Range step is 0\n"},
      {{"[0.5 : 0.25 : 3]"}, "At 1: Range step is 0\n"},
      {{"[0 : 1e400]"}, "At 1: Range bound or step is not finite\n"},
      {{"[0 : 1e8]"}, "At 1: Range has more than 10000000 elements\n"},
      {{"[9007199254740992 : 18014398509481984]"}, "At 1: Range has more than 10000000 elements\n"},
  });
}

TEST(BuiltinsInScripts, ComparisonsAndLogic) {
  // Equality between different types is simply False, whereas ordering anything but numbers is an
  // error. A chain tests neighbouring pairs: 1 < 3 < 2 is 1 < 3 and 3 < 2, so False.
  expectRuns({
      {{"[1 < 2, 2 <= 2, 3 > 3, 0 >= -0]"}, "[True,True,False,True]\n"},
      {{"\"a\" < \"b\""}, "At 1: bad input type\n"},
      {{"[0/0 < 1, 0/0 >= 1, 0/0 == 0/0]"}, "[False,False,False]\n"},
      // Chained comparisons call `all`.
      {{"[1 < 2 < 3, 1 < 3 < 2, 3 > 2 >= 2, 1 == 1 < 2]"}, "[True,False,True,True]\n"},
      {{"1 < \"a\" < 3"}, "At 1: bad input type\n"},
      // Lists of different lengths are unequal.
      {{"[[1, 2] == [1, 2], [1, 2] == [1, 2, 3], [] == [5], [1, 2] == [1, 3]]"},
       "[True,False,False,False]\n"},
      {{"[1 == [1], 1 != \"a\", \"ab\" == \"ab\", true == true]"}, "[False,True,True,True]\n"},
      {{"[true ? 1 : 2, false ? 1 : 2]"}, "[1.0,2.0]\n"},
      {{"1 ? 2 : 3"}, "At 1: bad input type\n"},
      {{"[true && false, false || true, !false]"}, "[False,True,True]\n"},
      {{"true || 5"}, "At 1: bad input type\n"},
      {{"!0"}, "At 1: bad input type\n"},
      // No short-circuit: every operand is evaluated.
      {{"true || x"}, "At 1: Variable x not in scope\n"},
      {{"false && x"}, "At 1: Variable x not in scope\n"},
      {{"true ? 1 : x"}, "At 1: Variable x not in scope\n"},
  });
}

TEST(BuiltinsInScripts, RunEndingFailures) {
  // Storing a pending value, adding to it or counting it in a list does not need its value;
  // echoing or comparing it does. In the third script `len([x])` therefore prints 1.0, and only `x
  // < 1` ends the run, reported at statement 3, where the value was needed, not at 1, where it
  // arose. The length of the pending character is likewise known to be 1.
  expectRuns({
      // The remainder by zero waits in the number until something needs it.
      {{"x = 5 % 0", "y = x + 1", "\"ok\""}, "ok\n"},
      {{"\"a\"", "5 % 0.5", "\"b\""}, "a\nENDS: At 2: divide by zero"},
      {{"x = 5 % 0", "len([x])", "x < 1"}, "1.0\nENDS: At 3: divide by zero"},
      // A negative subscript ends the run where the item is looked at.
      {{"[10, 20, 30][-0.5]"}, "ENDS: At 1: negative index"},
      {{"c = \"abc\"[-1]", "len(c)", "c"}, "1.0\nENDS: At 3: negative index"},
      // An error found first is reported and the run goes on.
      {{"[nope, [1][-1]]", "\"after\""}, "At 1: Variable nope not in scope\nafter\n"},
  });
}

TEST(BuiltinsInScripts, WordOperatorsAreOrdinaryNames) {
  // Subscripts and unary minus look up `index` and `negate` by name when they run, so rebinding
  // those names changes the operators. In `f(pick)` the body's `[5, 6][1]` becomes pick([5, 6],
  // 1), which returns its second argument, 1, and not the item 6. With `negate` bound to `sin`,
  // `-[1]` fails because `sin` does not accept a list.
  expectRuns({
      {{"index = 2", "[1, 2][0]"}, "At 2: Can't apply arguments to Number\n"},
      // A parameter named index is what a subscript in the body calls.
      {{"pick(l, i) = i", "f(index) = [5, 6][1]", "f(pick)"}, "1.0\n"},
      {{"negate = sin", "-[1]"}, "At 2: bad input type\n"},
  });
}

}  // namespace
}  // namespace sorvane::testing
