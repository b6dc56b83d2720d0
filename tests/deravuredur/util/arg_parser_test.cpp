// Tests of the module argument builders and the matcher.
#include "sorvane/deravuredur/util/arg_parser.hpp"

#include <gtest/gtest.h>

namespace sorvane {
namespace {

using Args = CallArgs;
// Feeds small argument builders and hand-made call arguments to argMap and compares the outcome as
// text. The helpers build named and positional arguments, and outcome flattens a match into one
// string, so the value and its messages are checked together. The cases go from one argument with
// a default to chained arguments, alternatives and documentation nodes.
std::pair<std::optional<std::string>, OVal> named(const char* n, OVal v) { return {n, v}; }
std::pair<std::optional<std::string>, OVal> pos(OVal v) { return {std::nullopt, v}; }

// r: a number, default 1.
ArgParser<R> radius() { return defaultTo(doc(argument<R>("r"), "radius"), R(1)); }

// The value is cut to an int and each message follows after a bar, so a match that succeeds but
// leaves something over reads "2 | unused arguments".
std::string outcome(const MatchResult<R>& m) {
  std::string s = m.result ? std::to_string(int(*m.result)) : "none";
  for (const std::string& msg : m.messages) s += " | " + msg;
  return s;
}

TEST(ArgMap, NamePositionAndDefault) {
  struct Case {
    Args args;
    const char* want;
  };
  // A named value beats a positional one, which is then left over, and of two values with the same
  // name the later counts. An unknown name leaves r at its default of 1. The messages of an error
  // value are run together without a separator, so "a" and "b" end up as "ab".
  const Case cases[] = {
      {{}, "1"},
      {{named("r", oNum(2))}, "2"},
      {{pos(oNum(3))}, "3"},
      {{named("r", oNum(2)), pos(oNum(3))}, "2 | unused arguments"},
      {{named("r", oNum(2)), named("r", oNum(5))}, "5"},
      {{named("q", oNum(2))}, "1 | unused arguments"},
      {{named("r", oString(std::string_view("s")))}, "none | arg \"s\" not compatible with r"},
      {{pos(oError(std::vector<std::string>{"a", "b"}))},
       "none | error in computing value for arugment r: ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(argMap(c.args, radius())), c.want);
  EXPECT_EQ(outcome(argMap({}, argument<R>("h"))), "none | No value and no default for argument h");
}

TEST(ArgMap, PositionalGoesToTheFirstUnnamedNode) {
  // a (default 10) then b (no default): one positional value fills a.
  auto both = sorvane::bind(defaultTo(argument<R>("a"), R(10)), [](const R& a) {
    // Both values are packed into one number: a = 1 and b = 2 give 1 * 100 + 2 = 102. With a named
    // 3, the positional 4 passes a by and fills b, giving 304.
    return sorvane::bind(argument<R>("b"), [a](const R& b) { return pure(a * 100 + b); });
  });
  EXPECT_EQ(outcome(argMap({pos(oNum(1)), pos(oNum(2))}, both)), "102");
  EXPECT_EQ(outcome(argMap({named("a", oNum(3)), pos(oNum(4))}, both)), "304");
  // The single value goes to a although a has a default and b has none, so b is the one that
  // fails.
  EXPECT_EQ(outcome(argMap({pos(oNum(1))}, both)), "none | No value and no default for argument b");
}

TEST(ArgMap, ErrorValuesPassToValueArguments) {
  auto anyValue = argument<OVal>("v");
  // An OVal argument accepts the error value as its result, where a number argument would turn it
  // into a failed match.
  MatchResult<OVal> m = argMap({pos(oError("boom"))}, anyValue);
  ASSERT_TRUE(m.clean());
  EXPECT_EQ(show(*m.result), "Execution Error:\nboom");
}

TEST(ArgMap, Branches) {
  auto fails = [](const char* why) {
    return ArgParser<R>(APFailIf<R>{true, why, Lazy<ArgParser<R>>(pure(R(0)))});
  };
  auto unused = [](R x) {  // succeeds with "unused arguments" when given the positional 9
    // Argument k takes the positional 9, so nothing is left over; a bare pure takes nothing and
    // leaves the 9 unused.
    return sorvane::bind(argument<R>("k"), [x](const R&) { return pure(x); });
  };
  auto clean = [](R x) { return pure(x); };
  Args nine = {pos(oNum(9))};
  EXPECT_EQ(outcome(argMap({}, fails("A") | clean(2))), "2");
  // The first alternative succeeds but leaves the 9 over, so the second, which uses it up, is
  // preferred.
  EXPECT_EQ(outcome(argMap(nine, clean(1) | unused(2))), "2");
  EXPECT_EQ(outcome(argMap(nine, unused(1) | unused(2))), "1");
  // Each alternative takes the 9 and leaves the 8, and on such a tie the first one stands.
  EXPECT_EQ(outcome(argMap({pos(oNum(9)), pos(oNum(8))}, unused(1) | unused(2))),
            "1 | unused arguments");
  // When both alternatives fail, the message of the second is reported.
  EXPECT_EQ(outcome(argMap({}, fails("A") | fails("B"))), "none | B");
  // A clean first alternative decides; the second is never looked at.
  bool touched = false;
  // The inner parser is built on demand, so the flag records whether the matcher ever forced it.
  ArgParser<R> watched = APExample<R>{"", Lazy<ArgParser<R>>(std::function<ArgParser<R>()>([&] {
                                        touched = true;
                                        return pure(R(7));
                                      }))};
  EXPECT_EQ(outcome(argMap({}, clean(3) | watched)), "3");
  EXPECT_FALSE(touched);
  // Each alternative sees the arguments that reached the branch.
  auto take = [](const char* n) {
    return sorvane::bind(argument<R>(n), [](const R& v) { return pure(v); });
  };
  // The first alternative finds no value for a and fails; the second still finds the named b.
  EXPECT_EQ(outcome(argMap({named("b", oNum(6))}, take("a") | take("b"))), "6");
}

TEST(ArgMap, DocumentationNodesArePassedOver) {
  auto g = sorvane::then(example("sphere(3);"),
                         sorvane::then(eulerCharacteristic(test("sphere(1);"), 2), radius()));
  EXPECT_EQ(outcome(argMap({pos(oNum(4))}, g)), "4");
  ArgParser<Unit> withInvariant = eulerCharacteristic(test("x"), -2);
  // The invariant is attached to the test node itself, so the outermost node is still an APTest
  // whose list can be read.
  const APTest<Unit>* t = withInvariant.as<APTest<Unit>>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(showList(t->invariants), "[EulerCharacteristic (-2)]");
  // A description can't be attached to a pure value, nor an Euler characteristic to a builder that
  // isn't a test; both raise an Error while the builder is being made, before any matching.
  EXPECT_THROW(doc(pure(R(1)), "x"), Error);
  EXPECT_THROW(eulerCharacteristic(radius(), 2), Error);
}

}  // namespace
}  // namespace sorvane
