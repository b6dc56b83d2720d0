// The comparison and logic built-ins, called through the name table.
#include <gtest/gtest.h>

#include "builtin_calls.hpp"

namespace sorvane::testing {
namespace {

// Checks comparison, equality, the conditional and the boolean built-ins, mostly through tables of
// name, arguments and expected text. The recurring question is how much of a value a built-in has
// to look at: operands of the wrong kind give an error value, unequal kinds or lengths settle an
// equality at once, and a held-back failure surfaces where its content would decide the answer.
// The last test leaves the tables and calls scriptEquals directly on very deep lists.
TEST(LogicBuiltins, Comparisons) {
  // Division of zero by zero gives an ordinary NaN, unlike "%", whose zero divisor gives a
  // held-back failure. The ordering rows with NaN therefore come out False, ">=" included.
  const OVal nan = call("/", {N(0), N(0)});
  expectCalls({
      {"<", {N(1), N(2)}, "True"},
      {"<", {N(2), N(2)}, "False"},
      {"<=", {N(2), N(2)}, "True"},
      {">", {N(3), N(2)}, "True"},
      {">=", {N(-0.0), N(0)}, "True"},
      {"<", {nan, N(1)}, "False"},
      {">=", {nan, N(1)}, "False"},
      {"<=", {N(1), nan}, "False"},
      {"<", {S("a"), S("b")}, "error: bad input type"},
      {"<", {L({N(1)}), L({N(2)})}, "error: bad input type"},
      {">", {N(1), T}, "error: bad input type"},
  });
}

TEST(LogicBuiltins, Equality) {
  const OVal f = builtin("sin");
  const OVal nan = call("/", {N(0), N(0)});
  // Undefined, functions and error values are unequal even to themselves, so "!=" on two Undefined
  // values is True. Operands of different kinds are simply unequal here, where "<" would report
  // bad input.
  expectCalls({
      {"==", {N(1), N(1)}, "True"},
      {"==", {N(0), N(-0.0)}, "True"},
      {"==", {nan, nan}, "False"},
      {"==", {L({N(1), N(2)}), L({N(1), N(2)})}, "True"},
      {"==", {L({N(1), N(2)}), L({N(1), N(3)})}, "False"},
      // Lists of different lengths are unequal, a prefix included.
      {"==", {L({N(1), N(2)}), L({N(1), N(2), N(3)})}, "False"},
      {"==", {L({N(1), N(2)}), L({N(1)})}, "False"},
      {"==", {L({}), L({N(5)})}, "False"},
      {"==", {L({L({N(1)})}), L({L({N(1), N(2)})})}, "False"},
      {"==", {L({}), L({})}, "True"},
      {"==", {N(1), L({N(1)})}, "False"},
      {"==", {N(1), T}, "False"},
      {"==", {N(1), S("1")}, "False"},
      {"==", {S("ab"), S("ab")}, "True"},
      {"==", {S("ab"), S("abc")}, "False"},
      {"==", {T, T}, "True"},
      {"==", {U, U}, "False"},
      {"==", {f, f}, "False"},
      {"==", {oError("e"), oError("e")}, "False"},
      {"!=", {U, U}, "True"},
      {"!=", {N(1), S("a")}, "True"},
      {"!=", {L({N(1)}), L({N(1), N(2)})}, "True"},
      {"!=", {S("a"), S("a")}, "False"},
  });
}

TEST(LogicBuiltins, ConditionalAndBooleans) {
  // The branch that is not chosen may be an error value without spoiling the result.
  const OVal e = oError("unused branch");
  // The condition is checked on its own, so a wrong kind is reported even when no branches follow.
  // "&&" and "||" do not stop early: with False or True on the left, a number on the right is
  // still bad input.
  expectCalls({
      {"?", {T, N(1), N(2)}, "1.0"},
      {"?", {F, N(1), N(2)}, "2.0"},
      {"?", {T, N(1), e}, "1.0"},
      {"?", {N(1), N(2), N(3)}, "error: bad input type"},
      {"?", {U}, "error: bad input type"},
      {"&&", {T, F}, "False"},
      {"&&", {T, T}, "True"},
      {"&&", {F, N(5)}, "error: bad input type"},
      {"||", {T, N(5)}, "error: bad input type"},
      {"||", {F, T}, "True"},
      {"||", {N(0), T}, "error: bad input type"},
      {"!", {F}, "True"},
      {"!", {N(0)}, "error: bad input type"},
      {"all", {L({T, T, T})}, "True"},
      {"all", {L({T, F, T})}, "False"},
      {"all", {L({})}, "True"},
      {"all", {L({T, N(1)})}, "error: bad input type"},
      {"all", {T}, "error: bad input type"},
      {"all", {S("TT")}, "error: bad input type"},
  });
}

TEST(LogicBuiltins, PendingValues) {
  const OVal zeroDiv = call("%", {N(5), N(0)});
  const OVal noChar = call("index", {S("abc"), N(-1)});
  // In the row comparing [1, pending] with [2, 1], the first items already differ, so the pending
  // one is not needed. The one-character string differs from the empty string by length alone.
  expectCalls({
      // The kinds alone decide these.
      {"==", {zeroDiv, S("s")}, "False"},
      {"==", {noChar, N(1)}, "False"},
      {"==", {noChar, S("")}, "False"},
      {"==", {L({zeroDiv}), L({N(1), N(2)})}, "False"},
      {"==", {L({N(1), zeroDiv}), L({N(2), N(1)})}, "False"},
      {"?", {zeroDiv, N(1), N(2)}, "error: bad input type"},
      // Here the content is needed.
      {"==", {zeroDiv, N(1)}, "pending unknown: divide by zero"},
      {"==", {noChar, S("c")}, "pending unknown: negative index"},
      {"==", {L({N(1), zeroDiv}), L({N(1), N(2)})}, "pending unknown: divide by zero"},
      {"<", {N(1), zeroDiv}, "pending unknown: divide by zero"},
      {"all", {L({T, call("<", {zeroDiv, N(1)})})}, "pending unknown: divide by zero"},
  });
}

TEST(LogicBuiltins, DeepEqualityDoesNotRecurse) {
  const int depth =
#ifdef SORVANE_SANITIZED
      20000;
#else
      200000;
#endif
  // The three values get the same shape and differ at most in the innermost number. The answer
  // therefore cannot be known before the comparison has gone down through the whole depth, where
  // one stack frame per level could exhaust the stack.
  OVal a = N(1);
  OVal b = N(1);
  OVal c = N(2);
  for (int i = 0; i < depth; ++i) {
    a = L({a});
    b = L({b});
    c = L({c});
  }
  EXPECT_TRUE(scriptEquals(a, b));
  EXPECT_FALSE(scriptEquals(a, c));
}

}  // namespace
}  // namespace sorvane::testing
