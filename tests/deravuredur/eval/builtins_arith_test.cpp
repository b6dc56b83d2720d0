// The arithmetic operators, called through the name table.
#include <gtest/gtest.h>

#include "builtin_calls.hpp"

namespace sorvane::testing {
namespace {

// Calls the arithmetic built-ins by table name and compares the text of each result. `+`, `*`,
// `sum` and `prod` take one list of operands, while `-`, `/` and `%` take two arguments applied in
// turn. The cases move from plain values to the two kinds of failure: error values, which are
// results in their own right, and pending failures, which stand in for a number until it is
// needed. In the expected text, "error: " marks an error as the whole result, and "Execution
// Error:" an error inside a list that holds nothing pending.
TEST(ArithmeticBuiltins, SumsAndProducts) {
  // Operands are folded from the left, so [1, "a", 2] fails on Number and String before the 2 is
  // reached. A single operand is returned without a type check, which is why the sum of ["s"] is
  // "s".
  expectCalls({
      {"+", {L({N(1), N(2), N(3.5)})}, "6.5"},
      // Lists add item by item over the shorter length.
      {"+", {L({L({N(1), N(2), N(3)}), L({N(10), N(20)})})}, "[11.0,22.0]"},
      {"+",
       {L({L({L({N(1), N(2)}), L({N(3)})}), L({L({N(10), N(20)}), L({N(30)})})})},
       "[[11.0,22.0],[33.0]]"},
      {"+", {L({L({N(1), N(2)}), N(1)})}, "error: Can't add objects of types List and Number."},
      {"+", {L({S("a"), S("b")})}, "error: Can't add objects of types String and String."},
      {"sum", {L({N(1), S("a"), N(2)})}, "error: Can't add objects of types Number and String."},
      {"sum", {L({})}, "0.0"},
      {"sum", {L({S("s")})}, "\"s\""},
      {"sum", {N(5)}, "error: Sum takes a list"},
      {"*", {L({N(2), N(3), N(4)})}, "24.0"},
      {"*", {L({N(2), L({N(1), L({N(2), N(3)})})})}, "[2.0,[4.0,6.0]]"},
      {"*", {L({L({N(1), N(2)}), N(2)})}, "[2.0,4.0]"},
      {"*",
       {L({L({N(1), N(2)}), L({N(3), N(4)})})},
       "error: Can't multiply objects of types List and List."},
      // The number stays the left operand of every item product.
      {"*",
       {L({L({S("s")}), N(2)})},
       "[Execution Error:\nCan't multiply objects of types Number and String.]"},
      {"prod", {L({})}, "1.0"},
      {"prod", {S("ab")}, "error: Product takes a list"},
      {"*", {L({T, N(2)})}, "error: Can't multiply objects of types Bool and Number."},
  });
}

TEST(ArithmeticBuiltins, DifferenceQuotientNegation) {
  // Subtraction pairs lists item by item over the shorter length, so [5, 7] - [1] is [4]. Division
  // spreads a number over a list only when the number is the divisor. A type error in one item
  // stays in that item and the list is still returned. Dividing by 0 follows floating point and
  // gives an infinity or NaN, not a failure.
  expectCalls({
      {"-", {N(5), N(7.5)}, "-2.5"},
      {"-", {L({N(5), N(7)}), L({N(1)})}, "[4.0]"},
      {"-", {L({N(1)}), N(1)}, "error: Can't subtract objects of types List and Number."},
      {"-", {U, N(1)}, "error: Can't subtract objects of types Undefined and Number."},
      {"/", {N(1), N(4)}, "0.25"},
      {"/", {L({N(2), L({N(4)})}), N(2)}, "[1.0,[2.0]]"},
      {"/", {N(2), L({N(2), N(4)})}, "error: Can't divide objects of types Number and List."},
      {"/",
       {L({S("s")}), N(2)},
       "[Execution Error:\nCan't divide objects of types String and Number.]"},
      {"/", {L({N(1)}), L({N(1)})}, "error: Can't divide objects of types List and List."},
      {"/", {N(1), N(0)}, "Infinity"},
      {"/", {N(-1), N(0)}, "-Infinity"},
      {"/", {N(0), N(0)}, "NaN"},
      {"negate", {N(0)}, "-0.0"},
      {"negate", {L({N(1), L({N(2)})})}, "[-1.0,[-2.0]]"},
      {"negate", {T}, "error: Can't negate Bool(True)"},
      {"negate", {S("a\"")}, "error: Can't negate String(\"a\\\"\")"},
      {"negate", {L({N(1), U})}, "[-1.0,Execution Error:\nCan't negate Undefined(Undefined)]"},
      {"^", {N(2), N(10)}, "1024.0"},
  });
}

TEST(ArithmeticBuiltins, FlooredModulo) {
  // The divisor is checked before the dividend: infinity modulo 0 is a pending failure, while
  // infinity modulo 2 is NaN. Operands of the wrong type give an error value at once.
  expectCalls({
      {"%", {N(7), N(3)}, "1.0"},
      {"%", {N(-7), N(3)}, "2.0"},
      {"%", {N(7), N(-3)}, "-2.0"},
      {"%", {N(-7), N(-3)}, "-1.0"},
      {"%", {N(7.9), N(3.9)}, "1.0"},
      {"%", {N(-6), N(3)}, "0.0"},
      {"%", {N(1e300), N(7)}, "1.0"},
      {"%", {S("a"), N(1)}, "error: Can't modulo objects of types String and Number."},
      {"%", {N(1), L({})}, "error: Can't modulo objects of types Number and List."},
      // A divisor that floors to 0 ends the run, but only once the number is needed.
      {"%", {N(5), N(0.5)}, "pending Number: divide by zero"},
      {"%", {N(kInf), N(0)}, "pending Number: divide by zero"},
      {"%", {N(kInf), N(2)}, "NaN"},
      {"%", {N(2), N(-kInf)}, "NaN"},
      {"%", {N(2), N(kNaN)}, "NaN"},
  });
}

TEST(ArithmeticBuiltins, ErrorsPassLeftFirst) {
  // The two messages differ so that the result shows which operand's error was passed on.
  const OVal e1 = oError("first");
  const OVal e2 = oError("second");
  // The leftmost error operand wins, and it also beats a type mismatch: "s" times the second error
  // gives "second", not a complaint about types. In item-by-item addition an error fills only its
  // own place, so the other item still becomes 1 + 2 = 3.
  expectCalls({
      {"+", {L({e1, e2})}, "error: first"},
      {"+", {L({N(1), e2, e1})}, "error: second"},
      {"+", {L({e1, N(1), S("s")})}, "error: first"},
      {"-", {N(1), e2}, "error: second"},
      {"-", {e1, e2}, "error: first"},
      {"*", {L({S("s"), e2})}, "error: second"},
      {"/", {e1, L({})}, "error: first"},
      {"%", {L({}), e2}, "error: second"},
      {"+", {L({L({e1, N(1)}), L({N(1), N(2)})})}, "[Execution Error:\nfirst,3.0]"},
  });
}

TEST(ArithmeticBuiltins, PendingNumbersTravel) {
  // Carried through arithmetic, the failure stays a number that is not known yet.
  const OVal zeroDiv = call("%", {N(5), N(0)});
  // 0.25 floors to 0, so this is a pending number as well.
  const OVal other = call("%", {N(1), N(0.25)});
  // A pending operand still counts as a Number, so mismatched types are reported as errors without
  // its value. In the negated list the bad item reads "error: " because a list holding something
  // pending is described item by item.
  expectCalls({
      {"+", {L({N(1), zeroDiv})}, "pending Number: divide by zero"},
      {"+", {L({L({N(1), zeroDiv}), L({N(1), N(1)})})}, "[2.0,pending Number: divide by zero]"},
      {"-", {zeroDiv, other}, "pending Number: divide by zero"},
      {"*", {L({N(3), L({zeroDiv})})}, "[pending Number: divide by zero]"},
      {"/", {N(3), zeroDiv}, "pending Number: divide by zero"},
      {"%", {zeroDiv, N(2)}, "pending Number: divide by zero"},
      {"%", {N(2), zeroDiv}, "pending Number: divide by zero"},
      {"negate", {zeroDiv}, "pending Number: divide by zero"},
      {"sin", {zeroDiv}, "pending Number: divide by zero"},
      {"max", {N(1), zeroDiv}, "pending Number: divide by zero"},
      {"floor", {zeroDiv}, "pending Number: divide by zero"},
      // Kinds are known without the number: type errors need no value.
      {"+", {L({zeroDiv, S("s")})}, "error: Can't add objects of types Number and String."},
      {"*",
       {L({L({N(1)}), L({zeroDiv})})},
       "error: Can't multiply objects of types List and List."},
      {"negate",
       {L({S("x"), zeroDiv})},
       "[error: Can't negate String(\"x\"),pending Number: divide by zero]"},
      {"max", {zeroDiv, S("s")}, "error: bad input type"},
      {"sum", {zeroDiv}, "error: Sum takes a list"},
  });
}

TEST(ArithmeticBuiltins, DeepListsDoNotRecurse) {
  // Deep enough that using a stack frame or more per level would risk running out of stack. The
  // nested values are also destroyed when the test ends, so destruction has to cope with the same
  // depth.
  const int depth =
#ifdef SORVANE_SANITIZED
      20000;
#else
      200000;
#endif
  OVal v = N(1);
  for (int i = 0; i < depth; ++i) v = L({v});
  // The innermost number goes 1 + 1 = 2, then -2, then 2 * -2 = -4, then -4 / -4 = 1.
  OVal sum = call("+", {L({v, v})});
  OVal neg = call("negate", {sum});
  OVal scaled = call("*", {L({N(2), neg})});
  OVal halved = call("/", {scaled, N(-4)});
  // Peels off the layers one by one, so that `show` gets a plain number. It also confirms that the
  // nesting depth survived all four operations.
  for (int i = 0; i < depth; ++i) halved = halved.as<OList>()->items.front();
  EXPECT_EQ(show(halved), "1.0");
}

}  // namespace
}  // namespace sorvane::testing
