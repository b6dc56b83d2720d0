// The numeric built-ins, called through the name table.
#include <gtest/gtest.h>

#include "builtin_calls.hpp"
#include "sorvane/deravuredur/util/oval.hpp"

namespace sorvane::testing {
namespace {

// Checks the numeric built-ins by table, then the conversion of numbers to Integer directly. The
// tables cover special values such as NaN, infinities and negative zero, rounding, and the point
// in a chain of arguments at which bad input is noticed.
TEST(NumericBuiltins, Functions) {
  const OVal neg = builtin("negate");
  // max and min are not symmetric about NaN: with NaN first, max gives NaN but min gives the other
  // number. A two-argument function given one argument yields a function, which is why map with
  // max gives a list of functions. map goes down into nested lists, and an item that fails leaves
  // its error in its own place while the others are kept.
  expectCalls({
      {"pi", {}, "3.141592653589793"},
      {"sin", {N(0)}, "0.0"},
      {"cos", {N(0)}, "1.0"},
      {"tan", {N(-0.0)}, "-0.0"},
      {"asin", {N(1)}, "1.5707963267948966"},
      {"acos", {N(2)}, "NaN"},
      {"atan", {N(1)}, "0.7853981633974483"},
      {"sinh", {N(1)}, "1.1752011936438014"},
      {"cosh", {N(0)}, "1.0"},
      {"tanh", {N(kInf)}, "1.0"},
      {"abs", {N(-0.0)}, "0.0"},
      {"abs", {N(-2.5)}, "2.5"},
      {"sign", {N(-3)}, "-1.0"},
      {"sign", {N(0.25)}, "1.0"},
      {"sign", {N(-0.0)}, "-0.0"},
      {"sign", {N(kNaN)}, "NaN"},
      {"exp", {N(0)}, "1.0"},
      {"ln", {N(1)}, "0.0"},
      {"log", {call("exp", {N(1)})}, "1.0"},
      {"sqrt", {N(2.25)}, "1.5"},
      {"sqrt", {N(-1)}, "NaN"},
      {"max", {N(1), N(2)}, "2.0"},
      {"max", {N(2), N(1)}, "2.0"},
      {"max", {N(kNaN), N(1)}, "NaN"},
      {"min", {N(1), N(2)}, "1.0"},
      {"min", {N(kNaN), N(1)}, "1.0"},
      {"max", {N(1)}, "<function>"},
      {"atan2", {N(1), N(0)}, "1.5707963267948966"},
      {"atan2", {N(0.0), N(-0.0)}, "3.141592653589793"},
      {"atan2", {N(-0.0), N(-0.0)}, "-3.141592653589793"},
      {"pow", {N(2), N(10)}, "1024.0"},
      {"^", {N(2), N(0.5)}, "1.4142135623730951"},
      {"map", {L({N(1), L({N(2)})}), neg}, "[-1.0,[-2.0]]"},
      {"map", {L({}), N(5)}, "error: bad input type"},
      {"map",
       {L({N(1), S("a")}), builtin("sin")},
       "[0.8414709848078965,Execution Error:\nbad input type]"},
      {"map", {L({N(1), N(2)}), builtin("max")}, "[<function>,<function>]"},
  });
}

TEST(NumericBuiltins, RoundingThroughIntegers) {
  // Results pass through an integer, so the sign of zero is lost: floor of -0.0 and ceil of -0.5
  // both show 0.0. round sends ties to the even neighbour, so 1.5 and 2.5 both give 2. The integer
  // is not limited to 64 bits, since 1e300 comes back intact.
  expectCalls({
      {"floor", {N(-0.5)}, "-1.0"},
      {"floor", {N(-0.0)}, "0.0"},
      {"floor", {N(2.7)}, "2.0"},
      {"floor", {N(1e300)}, "1.0e300"},
      {"ceil", {N(-0.5)}, "0.0"},
      {"ceil", {N(0.1)}, "1.0"},
      {"ceil", {N(-1.5)}, "-1.0"},
      {"round", {N(0.5)}, "0.0"},
      {"round", {N(1.5)}, "2.0"},
      {"round", {N(2.5)}, "2.0"},
      {"round", {N(3.5)}, "4.0"},
      {"round", {N(-0.5)}, "0.0"},
      {"round", {N(-0.4)}, "0.0"},
      {"round", {N(-2.5)}, "-2.0"},
      {"round", {N(-2.6)}, "-3.0"},
      // Non-finite numbers have no integer: they come back as they are.
      {"floor", {N(kInf)}, "Infinity"},
      {"ceil", {N(-kInf)}, "-Infinity"},
      {"round", {N(kNaN)}, "NaN"},
  });
}

TEST(NumericBuiltins, BadInputAtEachApplication) {
  const OVal f = builtin("sin");
  // max with a lone string is an error at once and not a function waiting for its second argument.
  expectCalls({
      {"sin", {S("a")}, "error: bad input type"},
      {"sin", {L({N(1)})}, "error: bad input type"},
      {"sin", {T}, "error: bad input type"},
      {"floor", {U}, "error: bad input type"},
      // The first bad argument already stops the chain.
      {"max", {S("a")}, "error: bad input type"},
      {"max", {N(1), S("a")}, "error: bad input type"},
      {"atan2", {f, N(1)}, "error: bad input type"},
      {"map", {S("abc"), f}, "error: bad input type"},
      {"map", {L({N(1)}), N(5)}, "error: bad input type"},
  });
}

// Integer arguments such as "$fn" convert only from finite whole numbers.
TEST(NumericBuiltins, IntegerConversionOfNonFiniteNumbers) {
  EXPECT_FALSE(fromOObj<Integer>(N(kInf)));
  EXPECT_FALSE(fromOObj<Integer>(N(-kInf)));
  EXPECT_FALSE(fromOObj<Integer>(N(kNaN)));
  // 1e300 is finite and whole, so it does convert; it merely has no 64-bit form, as the next check
  // shows. The assertion stops the test before that check would read an empty result.
  ASSERT_TRUE(fromOObj<Integer>(N(1e300)));
  EXPECT_FALSE(fromOObj<Integer>(N(1e300))->toInt64());
  EXPECT_EQ(fromOObj<Integer>(N(-0.0))->toInt64(), 0);
}

}  // namespace
}  // namespace sorvane::testing
