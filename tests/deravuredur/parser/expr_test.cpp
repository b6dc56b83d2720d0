// The expression grammar: trees of expression texts, and exact parse errors.
#include "sorvane/deravuredur/parser/expr.hpp"

#include <gtest/gtest.h>

#include "parse_helpers.hpp"

namespace sorvane::parser {
namespace {

using testing::showWhole;

// One row of a table test: an expression text and the exact rendering its parse must give. The
// rows go through expectTrees to showWhole, which renders a failed parse as a string starting with
// "error", so a row can pin an error message as well as a tree.
struct TreeCase {
  const char* text;
  const char* tree;
};

// showWhole demands the end of input after the expression, so a row also fails when the parser
// stops early. EXPECT_EQ lets the remaining rows run after a mismatch, and the streamed text tells
// which row it was.
void expectTrees(const std::vector<TreeCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(showWhole(expr0(), c.text), c.tree) << c.text;
}

// The rows fix a precedence that differs from C. The operators - and / bind tighter than + and *,
// so 1+2-3 is 1+(2-3); % is looser than *; && and || share one level that groups to the right; !
// takes in a whole comparison but ends before &&; and negation binds tighter than ^, so -2^2 is
// (-2)^2. Operands of +, * and ++ are gathered in one list, while - and / nest to the left.
TEST(ExprTree, LevelsAndAssociativity) {
  expectTrees({
      {"1-2-3", "Var \"-\" :$ [Var \"-\" :$ [LitE 1.0,LitE 2.0],LitE 3.0]"},
      {"1+2+3", "Var \"+\" :$ [ListE [LitE 1.0,LitE 2.0,LitE 3.0]]"},
      {"1+2-3", "Var \"+\" :$ [ListE [LitE 1.0,Var \"-\" :$ [LitE 2.0,LitE 3.0]]]"},
      {"1-2+3", "Var \"+\" :$ [ListE [Var \"-\" :$ [LitE 1.0,LitE 2.0],LitE 3.0]]"},
      {"a && b || c", "Var \"&&\" :$ [Var \"a\",Var \"||\" :$ [Var \"b\",Var \"c\"]]"},
      {"-2^2", "Var \"^\" :$ [Var \"negate\" :$ [LitE 2.0],LitE 2.0]"},
      {"2^3^2", "Var \"^\" :$ [LitE 2.0,Var \"^\" :$ [LitE 3.0,LitE 2.0]]"},
      {"2^-2", "Var \"^\" :$ [LitE 2.0,Var \"negate\" :$ [LitE 2.0]]"},
      {"!a == b", "Var \"!\" :$ [Var \"==\" :$ [Var \"a\",Var \"b\"]]"},
      {"!a && b", "Var \"&&\" :$ [Var \"!\" :$ [Var \"a\"],Var \"b\"]"},
      {"!-a", "Var \"!\" :$ [Var \"negate\" :$ [Var \"a\"]]"},
      {"!(!a)", "Var \"!\" :$ [Var \"!\" :$ [Var \"a\"]]"},
      {"a % b * c", "Var \"%\" :$ [Var \"a\",Var \"*\" :$ [ListE [Var \"b\",Var \"c\"]]]"},
      {"a * b % c", "Var \"%\" :$ [Var \"*\" :$ [ListE [Var \"a\",Var \"b\"]],Var \"c\"]"},
      {"a / b / c * d",
       "Var \"*\" :$ [ListE [Var \"/\" :$ [Var \"/\" :$ [Var \"a\",Var \"b\"],Var \"c\"],Var "
       "\"d\"]]"},
      {"a + b ++ c",
       "Var \"+\" :$ [ListE [Var \"a\",Var \"++\" :$ [ListE [Var \"b\",Var \"c\"]]]]"},
      {"a--b", "Var \"-\" :$ [Var \"a\",Var \"negate\" :$ [Var \"b\"]]"},
      {"+a", "Var \"a\""},
      {"-a[0]", "Var \"negate\" :$ [Var \"index\" :$ [Var \"a\",LitE 0.0]]"},
      {"1 /* one */ + 2", "Var \"+\" :$ [ListE [LitE 1.0,LitE 2.0]]"},
      {"c ? a : b ? d : e",
       "Var \"?\" :$ [Var \"c\",Var \"a\",Var \"?\" :$ [Var \"b\",Var \"d\",Var \"e\"]]"},
      {"a ? b ? x : y : z",
       "Var \"?\" :$ [Var \"a\",Var \"?\" :$ [Var \"b\",Var \"x\",Var \"y\"],Var \"z\"]"},
      {"a == b ? x : y", "Var \"?\" :$ [Var \"==\" :$ [Var \"a\",Var \"b\"],Var \"x\",Var \"y\"]"},
      {" ( a == b ) ", "Var \"==\" :$ [Var \"a\",Var \"b\"]"},
  });
}

// A single comparison stays a plain call. From two on, each neighbouring pair becomes its own
// comparison under "all", with the shared operand repeated: a < b < c gives a < b and b < c.
TEST(ExprTree, ComparisonChainsBecomeAll) {
  expectTrees({
      {"a<b", "Var \"<\" :$ [Var \"a\",Var \"b\"]"},
      {"a<=b", "Var \"<=\" :$ [Var \"a\",Var \"b\"]"},
      {"a < b < c",
       "Var \"all\" :$ [ListE [Var \"<\" :$ [Var \"a\",Var \"b\"],Var \"<\" :$ [Var \"b\",Var "
       "\"c\"]]]"},
      {"a <= b > c == d",
       "Var \"all\" :$ [ListE [Var \"<=\" :$ [Var \"a\",Var \"b\"],Var \">\" :$ [Var \"b\",Var "
       "\"c\"],Var \"==\" :$ [Var \"c\",Var \"d\"]]]"},
  });
}

// Suffixes apply from left to right, so f(x)[1](y) calls the element taken from the result of
// f(x). In a splice a missing start becomes 0 and a missing end becomes Undefined; with both
// missing no splice is built and the operand itself comes back.
TEST(ExprTree, CallsIndexingSplicing) {
  expectTrees({
      {"f(x)[1](y)", "(Var \"index\" :$ [Var \"f\" :$ [Var \"x\"],LitE 1.0]) :$ [Var \"y\"]"},
      {"f()", "Var \"f\" :$ []"},
      {"f( )", "Var \"f\" :$ []"},
      {"f (x)", "Var \"f\" :$ [Var \"x\"]"},
      {"f(a, b)", "Var \"f\" :$ [Var \"a\",Var \"b\"]"},
      {"f(1, 2)[0]", "Var \"index\" :$ [Var \"f\" :$ [LitE 1.0,LitE 2.0],LitE 0.0]"},
      {"a [1]", "Var \"index\" :$ [Var \"a\",LitE 1.0]"},
      {"a[1:2]", "Var \"splice\" :$ [Var \"a\",LitE 1.0,LitE 2.0]"},
      {"a[:2]", "Var \"splice\" :$ [Var \"a\",LitE 0.0,LitE 2.0]"},
      {"a[1:]", "Var \"splice\" :$ [Var \"a\",LitE 1.0,LitE Undefined]"},
      {"a[:]", "Var \"a\""},
      {"a[ : ]", "Var \"a\""},
  });
}

// Round brackets around one expression only group it, but around none or several they make a list,
// whereas [1] stays a list of one. A colon between the items turns square brackets into a list_gen
// call. Names may hold letters beyond ASCII: the two bytes c3 a9 are code point 233, rendered as
// \233.
TEST(ExprTree, Primaries) {
  expectTrees({
      {"true", "LitE True"},
      {"false", "LitE False"},
      {"x1", "Var \"x1\""},
      {"e5", "Var \"e5\""},
      {"$fn", "Var \"$fn\""},
      {"caf\xc3\xa9", "Var \"caf\\233\""},
      {"(1)", "LitE 1.0"},
      {"((1))", "LitE 1.0"},
      {"(1,2)", "ListE [LitE 1.0,LitE 2.0]"},
      {"[1,2]", "ListE [LitE 1.0,LitE 2.0]"},
      {"[ 1 , 2 ]", "ListE [LitE 1.0,LitE 2.0]"},
      {"[1]", "ListE [LitE 1.0]"},
      {"[]", "ListE []"},
      {"()", "ListE []"},
      {"[0:10]", "Var \"list_gen\" :$ [ListE [LitE 0.0,LitE 10.0]]"},
      {"[0:0.5:2]", "Var \"list_gen\" :$ [ListE [LitE 0.0,LitE 0.5,LitE 2.0]]"},
      {"[1:2:3:4]", "Var \"list_gen\" :$ [ListE [LitE 1.0,LitE 2.0,LitE 3.0,LitE 4.0]]"},
      {"[ 1:2 ]", "Var \"list_gen\" :$ [ListE [LitE 1.0,LitE 2.0]]"},
      {"[[1,2],[3]]", "ListE [ListE [LitE 1.0,LitE 2.0],ListE [LitE 3.0]]"},
      {"[[0:2]]", "ListE [Var \"list_gen\" :$ [ListE [LitE 0.0,LitE 2.0]]]"},
  });
}

// The values show the mantissa being scaled by a power of ten in double arithmetic, not the
// nearest double to the decimal text: 1.1 times 100 gives 110.00000000000001, and 0 times an
// overflowed power gives NaN. Replacing this with a library conversion would change those rows.
TEST(ExprTree, NumberForms) {
  expectTrees({
      {"0", "LitE 0.0"},
      {"007", "LitE 7.0"},
      {"1.5", "LitE 1.5"},
      {"2e3", "LitE 2000.0"},
      {"1.5e3", "LitE 1500.0"},
      {"1.5e+3", "LitE 1500.0"},
      {"1.5e-3", "LitE 1.5e-3"},
      {"2e-3", "LitE 2.0e-3"},
      {"1.", "LitE 1.0"},
      {"2.e1", "LitE 20.0"},
      {"12.e-3", "LitE 1.2e-2"},
      {"1.1e2", "LitE 110.00000000000001"},
      {"1e400", "LitE Infinity"},
      {"0e400", "LitE NaN"},
      {"1e-400", "LitE 0.0"},
      {"1e0000000000000000000001", "LitE 10.0"},
      {"1x",
       "error (line 1, column 2): unexpected \"x\"; expecting digit, \"//\", \"/*\", \"/\", "
       "\"*\", \"%\", \"++\", \"-\", \"+\", \"==\", \"!=\", \">=\", \"<=\", \">\", \"<\" or "
       "end of input"},
  });
  // About 1e400 lies above the largest double, so digits alone overflow to Infinity without any
  // exponent.
  EXPECT_EQ(showWhole(expr0(), std::string(400, '9')), "LitE Infinity");
}

TEST(ExprTree, StringEscapes) {
  expectTrees({
      {"\"\"", "LitE \"\""},
      {"\"a\\nb\"", "LitE \"a\\nb\""},
      {"\"a\\tb\\rc\"", "LitE \"a\\tb\\rc\""},
      {"\"\\\\\"", "LitE \"\\\\\""},
      {"\"\\\"x\"", "LitE \"\\\"x\""},
      {"\"\\q\\u\\1\"", "LitE \"\\\\q\\\\u\\\\1\""},
      {"\"\\\\n\"", "LitE \"\\\\n\""},
      {"\"a\tb\rc\"", "LitE \"a\\tb\\rc\""},
      {"\"// /* \"", "LitE \"// /* \""},
      {"\"\xc3\xa9\"", "LitE \"\\233\""},
  });
}

// A text that must fail, with the 1-based place of the error. The expected items are compared as a
// vector, so their order counts too.
struct ErrorCase {
  const char* text;
  int line, column;
  std::vector<std::string> expected;
};

TEST(ExprError, PositionsAndExpectedItems) {
  // The operators that can follow a finished operand, in the order the parser reports them. The
  // longer lists below are built from this one.
  const std::vector<std::string> afterOperand = {"//", "/*", "/",  "*",  "%",  "++", "-",
                                                 "+",  "==", "!=", ">=", "<=", ">",  "<"};
  // Takes its argument by value, so afterOperand stays unquoted and can be used again. Literal
  // tokens are reported in quotes, labels such as "ternary" without.
  const auto quotedAll = [](std::vector<std::string> xs) {
    for (auto& x : xs) x = "\"" + x + "\"";
    return xs;
  };
  auto withEnd = quotedAll(afterOperand);
  withEnd.push_back("end of input");
  // Right after a number one more digit would also fit, and it is reported ahead of the operators.
  auto withDigit = withEnd;
  withDigit.insert(withDigit.begin(), "digit");
  auto listEnd = quotedAll(afterOperand);
  listEnd.insert(listEnd.begin(), "digit");
  listEnd.push_back("\":\"");
  listEnd.push_back("\"]\"");
  const std::vector<std::string> levels = {
      "ternary", "logical and/or",          "addition/subtraction", "append",
      "modulo",  "multiplication/division", "exponentiation"};
  auto unterminated = levels;
  // The escapes a string accepts, then its closing quote. Each item is itself rendered as a quoted
  // string, which doubles its backslashes: the escape \n is listed as "\\n".
  for (const char* e :
       {"\"\\\\\\\"\"", "\"\\\\n\"", "\"\\\\r\"", "\"\\\\t\"", "\"\\\\\\\\\"", "\"\\\"\""})
    unterminated.push_back(e);
  auto noExpr = std::vector<std::string>{"\"//\"",
                                         "\"/*\"",
                                         "ternary",
                                         "logical and/or",
                                         "logical-not",
                                         "addition/subtraction",
                                         "append",
                                         "modulo",
                                         "multiplication/division",
                                         "exponentiation",
                                         "negation",
                                         "\"+\"",
                                         "literal",
                                         "variable",
                                         "bracketed expression",
                                         "vector/list",
                                         "vector/list generator"};
  const ErrorCase cases[] = {
      {"\"abc", 1, 5, unterminated},
      {"\"ab\nc\"", 1, 4, unterminated},
      {"1 /* x", 1, 7, {"\"*/\""}},
      {"[1,]", 1, 3, listEnd},
      {"2e+3", 1, 2, withDigit},
      {"trueValue", 1, 5, withEnd},
      {"x = 1", 1, 3, {"\"//\"", "\"/*\"", "end of input"}},
      {"f(a,)", 1, 2, withEnd},
      {".5", 1, 1, noExpr},
      {"\n\t x ? ", 2, 5, {"\"//\"", "\"/*\"", "end of input"}},
  };
  for (const auto& c : cases) {
    // Without eof the parser could succeed on a prefix: in "trueValue" it reads the literal true
    // and leaves "Value", which is an error only because the end must follow.
    auto r = runParser(thenSkip(expr0(), eof()), c.text);
    ASSERT_TRUE(std::holds_alternative<ParseError>(r)) << c.text;
    const auto& e = std::get<ParseError>(r);
    EXPECT_EQ(e.line, c.line) << c.text;
    EXPECT_EQ(e.column, c.column) << c.text;
    EXPECT_EQ(e.expected, c.expected) << c.text << "\n" << e.text();
  }
}

// Each prefix operator is taken once at its own level, so "!!a" fails although "!-a" parses. The
// other rows are near misses of valid forms, such as "[ ]" beside "[]". Only the failure is
// checked, not its place.
TEST(ExprError, PrefixOperatorsDoNotRepeat) {
  for (const char* text : {"--a", "-+a", "+-a", "-!a", "!!a", "(0:10)", "[,1]", "[1:]", "[ ]",
                           "( )", "[/* c */]", "[1,2:3]", "a ? b", "x ^ 2 ^ "}) {
    // With a start position of 0, rfind looks at the beginning of the string alone and returns 0
    // exactly when the text starts with "error".
    EXPECT_EQ(showWhole(expr0(), text).rfind("error", 0), 0u) << text;
  }
}

// 999 brackets stay within the limit. Of the 5000, those in columns 1 to 1000 are accepted and the
// next one is refused, hence column 1001.
TEST(ExprNesting, DeepBracketsEndInAParseError) {
  const std::string ok = std::string(999, '(') + "1" + std::string(999, ')');
  EXPECT_EQ(showWhole(expr0(), ok), "LitE 1.0");
  const std::string deep = std::string(5000, '[') + "1" + std::string(5000, ']');
  auto r = runParser(expr0(), deep);
  ASSERT_TRUE(std::holds_alternative<ParseError>(r));
  EXPECT_EQ(std::get<ParseError>(r).column, 1001);
  EXPECT_EQ(std::get<ParseError>(r).messages,
            std::vector<std::string>{"nesting deeper than 1000 levels"});
}

TEST(ExprNesting, RightNestedChainsAreNoNesting) {
  // Chains of right-nested operators are read in a loop: only brackets and
  // the middle branch of ?: count toward the nesting limit.
  const auto chain = [](const std::string& first, const std::string& link, int n) {
    std::string s = first;
    for (int i = 0; i < n; ++i) s += link;
    return s;
  };
  // The first three texts hold thousands of links, far beyond 1000. The last opens 901 real
  // brackets, which do count but stay below the limit.
  for (const std::string& text : {chain("a", " && b || c", 1500), chain("2", "^2", 3000),
                                  chain("c ? 1", " : c ? 1", 3000) + " : 0",
                                  chain("(a", " && (b", 900) + std::string(901, ')')}) {
    // Only the root is compared: an operator tree starts with Var, a failure with "error".
    EXPECT_EQ(showWhole(expr0(), text).rfind("Var \"", 0), 0u) << text.substr(0, 20);
  }
  // A short chain shows that the loop still builds a tree nested to the right.
  EXPECT_EQ(showWhole(expr0(), chain("2", "^2", 2)),
            "Var \"^\" :$ [LitE 2.0,Var \"^\" :$ [LitE 2.0,LitE 2.0]]");
  // This opens 1001 conditionals, each inside the middle branch of the one before, and then
  // supplies their 1001 else branches, so only the depth can make it fail.
  const std::string middle = chain("c", " ? c", 1001) + chain(" : 1", " : 1", 1000);
  auto r = runParser(thenSkip(expr0(), eof()), middle);
  ASSERT_TRUE(std::holds_alternative<ParseError>(r));
  EXPECT_EQ(std::get<ParseError>(r).messages,
            std::vector<std::string>{"nesting deeper than 1000 levels"});
}

TEST(ExprWork, NestedExpressionsParseInLinearTime) {
  // Literally, each nesting level multiplies the work up to sixteen times.
  std::string inner = "x";
  // Each round adds 18 characters and one level, so 50 rounds turn "x" into 901 characters. The
  // text grows evenly while repeated reading of the inner part would multiply the work.
  for (int i = 0; i < 50; ++i) inner = "f(" + inner + ")[0] + (1 - [" + inner.substr(0, 0) + "2])";
  std::string text = inner;
  while (text.size() < 10000) text += " * " + inner;
  // Nothing is timed here: if the work multiplied with the depth, the test would not finish in any
  // useful time.
  auto r = runParser(thenSkip(expr0(), eof()), text);
  EXPECT_TRUE(std::holds_alternative<Expr>(r));
}

}  // namespace
}  // namespace sorvane::parser
