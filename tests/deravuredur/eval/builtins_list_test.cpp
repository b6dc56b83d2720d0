// The list and string built-ins, called through the name table.
#include <gtest/gtest.h>

#include "builtin_calls.hpp"

namespace sorvane::testing {
namespace {

// Drives the list and string built-ins through tables of rows, where a row holds a built-in's
// name, its arguments and the text expected for the result. That text also tells failures apart:
// an "error:" prefix marks an error value, and "pending" marks a failure that is held back, with
// the kind of value it stands for if that is known. Arguments may themselves come from call(), so
// a held-back failure made by one built-in can be fed to another. numbers() builds the inclusive
// run from..to, which is empty when from is greater than to.
OVal numbers(int from, int to) {
  std::vector<OVal> items;
  for (int i = from; i <= to; ++i) items.push_back(N(i));
  return L(std::move(items));
}

TEST(ListBuiltins, Index) {
  // Positions count from 0 and are rounded down first: 1.7 becomes 1 and picks 20.0, while -0.5
  // becomes -1 and so counts as negative. -0.0 is plain 0.
  const OVal l = L({N(10), N(20), N(30)});
  // Strings are indexed by character, not by byte: position 1 of the second string is the accented
  // letter, shown by its decimal code 233.
  expectCalls({
      {"index", {l, N(1)}, "20.0"},
      {"index", {l, N(1.7)}, "20.0"},
      {"index", {l, N(-0.0)}, "10.0"},
      {"index", {l, N(3)}, "error: List accessd out of bounds"},
      {"index", {L({}), N(0)}, "error: List accessd out of bounds"},
      {"index", {S("abc"), N(1)}, "\"b\""},
      {"index", {S("h\u00e9!"), N(1)}, "\"\\233\""},
      {"index", {S("abc"), N(3)}, "error: List accessd out of bounds"},
      {"index", {N(5), N(0)}, "error: Can't index objects of types Number and Number."},
      {"index", {l, S("a")}, "error: Can't index objects of types List and String."},
      {"index", {oError("e"), S("a")}, "error: e"},
      {"index", {l, oError("e")}, "error: e"},
      // A negative position ends the run once the item is looked at; for a string the
      // one-character string is there, its character is not.
      {"index", {l, N(-0.5)}, "pending unknown: negative index"},
      {"index", {l, N(-kInf)}, "pending unknown: negative index"},
      {"index", {S("abc"), N(-1)}, "pending String: negative index"},
      {"len", {call("index", {S("abc"), N(-1)})}, "1.0"},
      // Positions with no 64-bit floor: NaN and huge ones are out of bounds.
      {"index", {l, N(kNaN)}, "error: List accessd out of bounds"},
      {"index", {l, N(1e300)}, "error: List accessd out of bounds"},
      {"index", {l, N(kInf)}, "error: List accessd out of bounds"},
      {"index", {S("abc"), N(kNaN)}, "error: List accessd out of bounds"},
  });
}

TEST(ListBuiltins, Splice) {
  // Five items, so that the rows below can be traced by hand: the item at position i is the number
  // i.
  const OVal l = numbers(0, 4);
  // The start is included and the end is not, and Undefined leaves a bound open. A negative bound
  // has the length added until it is no longer negative: -2 becomes 3, and -7 becomes -2 and then
  // 3, hence the same result. An end before the start need not give an empty list: 3 and 1 over
  // ten items give six. That fits a walk which lowers both bounds per skipped item: after two
  // skips they are 1 and -1 over eight items, the end wraps to 7, and one more skip leaves six to
  // take.
  expectCalls({
      {"splice", {l, N(1), N(3)}, "[1.0,2.0]"},
      {"splice", {l, N(0), N(2)}, "[0.0,1.0]"},
      {"splice", {l, N(3), U}, "[3.0,4.0]"},
      {"splice", {l, N(-2), U}, "[3.0,4.0]"},
      {"splice", {l, N(0), N(-1)}, "[0.0,1.0,2.0,3.0]"},
      {"splice", {l, N(-7), U}, "[3.0,4.0]"},
      {"splice", {l, N(2), N(2)}, "[]"},
      {"splice", {l, N(1), N(100)}, "[1.0,2.0,3.0,4.0]"},
      {"splice", {l, N(1.9), N(3.2)}, "[1.0,2.0]"},
      {"splice", {l, U, N(-0.5)}, "[0.0,1.0,2.0,3.0]"},
      {"splice", {numbers(0, 9), N(3), N(1)}, "[3.0,4.0,5.0,6.0,7.0,8.0]"},
      {"splice", {numbers(0, 2), N(2), N(0)}, "[]"},
      {"splice", {L({}), N(-1), U}, "[]"},
      {"splice", {S("hello"), N(1), N(3)}, "\"el\""},
      {"splice", {S("hello"), N(-3), U}, "\"llo\""},
      {"splice", {N(5), N(0), U}, "Undefined"},
      {"splice", {l, T, U}, "Undefined"},
      {"splice", {l, N(0), S("x")}, "Undefined"},
      // Positions beyond 64 bits keep their exact meaning; infinities and NaN do not convert.
      {"splice", {l, N(1), N(1e300)}, "[1.0,2.0,3.0,4.0]"},
      {"splice", {l, N(-1e300), N(1)}, "[0.0]"},
      {"splice", {l, N(1e300), U}, "[]"},
      {"splice", {l, N(kNaN), U}, "Undefined"},
      {"splice", {l, N(0), N(kInf)}, "Undefined"},
  });
}

TEST(ListBuiltins, LengthTextAndConcatenation) {
  // str gives a list of one-character strings, cut from the value's displayed form. The number 5
  // is displayed as 5.0 and so has length 3, and a string brings its quotes and escapes along.
  // "++" takes one list of parts and joins neighbours of the same kind; a single part comes back
  // unchanged, even a number.
  expectCalls({
      {"len", {L({N(1), N(2), N(3)})}, "3.0"},
      {"len", {S("")}, "0.0"},
      {"len", {S("h\u00e9llo")}, "5.0"},
      {"len", {N(5)}, "error: Can't take length of a Number."},
      {"len", {oError("e")}, "error: Can't take length of a Error."},
      {"len", {oObj3(make3(Sphere{1}))}, "error: Can't take length of a 3D Object."},
      {"str", {N(5)}, "[\"5\",\".\",\"0\"]"},
      {"len", {call("str", {N(5)})}, "3.0"},
      {"str", {S("a\"")}, "[\"\\\"\",\"a\",\"\\\\\",\"\\\"\",\"\\\"\"]"},
      {"str",
       {L({T, U})},
       "[\"[\",\"T\",\"r\",\"u\",\"e\",\",\",\"U\",\"n\",\"d\",\"e\",\"f\",\"i\",\"n\","
       "\"e\",\"d\",\"]\"]"},
      {"str", {S("\u00e9")}, "[\"\\\"\",\"\\\\\",\"2\",\"3\",\"3\",\"\\\"\"]"},
      {"++", {L({L({N(1)}), L({N(2), N(3)})})}, "[1.0,2.0,3.0]"},
      {"++", {L({S("ab"), S(""), S("c")})}, "\"abc\""},
      {"++", {L({L({N(1)}), S("s")})}, "error: Can't append objects of types List and String."},
      {"++", {L({S("s"), L({}), S("t")})}, "error: Can't append objects of types String and List."},
      {"++", {N(5)}, "error: concat takes a list"},
      {"++", {L({})}, "[]"},
      {"++", {L({N(5)})}, "5.0"},
  });
}

TEST(ListBuiltins, Ranges) {
  // Two items mean start and end with step 1; three mean start, step and end. The start is rounded
  // up and the end down, so 0.5 to 3.5 gives 1, 2, 3. The effective step is the rounded-up start
  // plus step, less the rounded-up start: 0 and 0.5 give 1 - 0 = 1, but 0.5 and 0.25 give 1 - 1 =
  // 0, which is an error. A zero step with the start already past the end is still an empty list.
  expectCalls({
      {"list_gen", {L({N(1), N(3)})}, "[1.0,2.0,3.0]"},
      {"list_gen", {L({N(0.5), N(3.5)})}, "[1.0,2.0,3.0]"},
      {"list_gen", {L({N(3), N(1)})}, "[]"},
      {"list_gen", {L({N(-1.5), N(0.5)})}, "[-1.0,0.0]"},
      {"list_gen", {L({N(0), N(2), N(7)})}, "[0.0,2.0,4.0,6.0]"},
      {"list_gen", {L({N(0), N(2), N(6)})}, "[0.0,2.0,4.0,6.0]"},
      {"list_gen", {L({N(10), N(-3), N(0)})}, "[10.0,7.0,4.0,1.0]"},
      {"list_gen", {L({N(0), N(0.5), N(2)})}, "[0.0,1.0,2.0]"},
      {"list_gen", {L({N(0), N(-1), N(5)})}, "[]"},
      {"list_gen", {L({N(0), S("a")})}, "error: bad input type"},
      {"list_gen", {N(3)}, "error: bad input type"},
      {"list_gen", {L({N(1), N(2), N(3), N(4)})}, "Undefined"},
      {"list_gen", {L({N(1)})}, "Undefined"},
      {"list_gen", {L({})}, "Undefined"},
      // Ranges that would never end, or not fit in memory, are errors.
      {"list_gen", {L({N(0), N(0), N(5)})}, "error: Range step is 0"},
      {"list_gen", {L({N(0.5), N(0.25), N(3)})}, "error: Range step is 0"},
      {"list_gen", {L({N(5), N(0), N(1)})}, "[]"},
      {"list_gen", {L({N(0), N(kInf)})}, "error: Range bound or step is not finite"},
      {"list_gen", {L({N(kNaN), N(1), N(3)})}, "error: Range bound or step is not finite"},
      {"list_gen", {L({N(0), N(1e8)})}, "error: Range has more than 10000000 elements"},
      {"list_gen",
       {L({N(9007199254740992.0), N(18014398509481984.0)})},
       "error: Range has more than 10000000 elements"},
  });
}

TEST(ListBuiltins, PendingValues) {
  // A remainder by zero is known to be a number although it has no digits, so its kind can be
  // tested without setting off the failure.
  const OVal zeroDiv = call("%", {N(5), N(0)});
  // This is known to be a string of length 1 whose one character is missing. That is why position
  // 1 is out of bounds below and a splice from 1 is an empty string, while position 0 hands the
  // failure on.
  const OVal noChar = call("index", {S("abc"), N(-1)});
  expectCalls({
      // Only the kind is looked at: no failure yet.
      {"len", {L({zeroDiv, noChar})}, "2.0"},
      {"index", {L({zeroDiv}), N(0)}, "pending Number: divide by zero"},
      {"index", {noChar, N(0)}, "pending String: negative index"},
      {"index", {noChar, N(1)}, "error: List accessd out of bounds"},
      {"splice", {noChar, N(1), U}, "\"\""},
      {"splice", {noChar, N(0), U}, "pending String: negative index"},
      {"splice", {L({N(1), zeroDiv}), N(1), U}, "[pending Number: divide by zero]"},
      {"++", {L({L({zeroDiv}), L({N(1)})})}, "[pending Number: divide by zero,1.0]"},
      {"len", {zeroDiv}, "error: Can't take length of a Number."},
      {"index", {zeroDiv, N(0)}, "error: Can't index objects of types Number and Number."},
      // Where the content decides even the kind of the result, the result is a failure of
      // unknown kind.
      {"index", {L({N(1)}), zeroDiv}, "pending unknown: divide by zero"},
      {"splice", {L({N(1)}), zeroDiv, U}, "pending unknown: divide by zero"},
      {"str", {L({N(1), zeroDiv})}, "pending unknown: divide by zero"},
      {"++", {L({S("a"), noChar})}, "pending unknown: negative index"},
      {"list_gen", {L({N(0), zeroDiv})}, "pending unknown: divide by zero"},
  });
}

}  // namespace
}  // namespace sorvane::testing
