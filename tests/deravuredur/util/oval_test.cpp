// Tests of the conversion between script values and native types, kind names, the error check
// and the split of produced values.
#include "sorvane/deravuredur/util/oval.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sorvane {
namespace {

// Converts script values to native types and back, and checks which inputs are refused. A failed
// conversion gives an empty optional, while a converted function reports trouble only when it is
// called. The later tests cover kind names, dispatch by type, the search for the first error
// inside nested lists, and the split of values into 2D objects, 3D objects and the rest. The
// helpers str and nums build the script strings and number lists used throughout.
OVal str(const char* s) { return oString(std::string_view(s)); }
OVal nums(std::vector<R> xs) {
  std::vector<OVal> out;
  for (R x : xs) out.push_back(oNum(x));
  return oList(out);
}

TEST(OTypeMirror, Numbers) {
  EXPECT_EQ(fromOObj<R>(oNum(2.5)), 2.5);
  // None of these is coerced: true doesn't become 1 and "1" isn't parsed, and an error value is
  // refused like any other kind.
  for (const OVal& v : {oBool(true), str("1"), oUndefined(), oError("e")}) {
    EXPECT_FALSE(fromOObj<R>(v)) << show(v);
  }
  struct Case {
    R x;
    std::optional<R> whole;
  };
  const R inf = std::numeric_limits<R>::infinity();
  // Negative zero must come back as plain zero. 1e300 is whole although no machine integer holds
  // it. 4503599627370497 lies just above 2 to the 52, where neighbouring doubles are 1 apart, so
  // rounding by adding 0.5 would move it to 4503599627370498.
  const Case cases[] = {{3.0, 3.0},     {-0.0, 0.0},
                        {1e300, 1e300}, {2.5, {}},
                        {-0.5, {}},     {std::nan(""), {}},
                        {inf, {}},      {-inf, {}},
                        {-7.0, -7.0},   {4503599627370497.0, 4503599627370497.0}};
  for (const Case& c : cases) {
    std::optional<Integer> n = fromOObj<Integer>(oNum(c.x));
    ASSERT_EQ(n.has_value(), c.whole.has_value()) << c.x;
    if (n) {
      EXPECT_EQ(n->value, *c.whole);
      // Zero and negative zero compare equal, so the sign needs its own check.
      EXPECT_EQ(std::signbit(n->value), std::signbit(*c.whole));
    }
  }
  EXPECT_EQ(Integer{1e300}.toInt64(), std::nullopt);
  // The 64-bit range includes minus 2 to the 63 but stops short of plus 2 to the 63. The largest
  // int64 has no exact double, so an upper bound written as "at most INT64_MAX" would be rounded
  // up and let the next value through.
  EXPECT_EQ(Integer{-9223372036854775808.0}.toInt64(), INT64_MIN);
  EXPECT_EQ(Integer{9223372036854775808.0}.toInt64(), std::nullopt);
}

TEST(OTypeMirror, StringsAndLists) {
  EXPECT_EQ(fromOObj<std::u32string>(str("ab")), U"ab");
  EXPECT_EQ(fromOObj<std::u32string>(str("")), U"");
  // A list of one-letter strings isn't read as a string, yet native text becomes just such a list
  // on the way back. Text therefore doesn't survive a round trip as a script string.
  EXPECT_FALSE(fromOObj<std::u32string>(oList({str("a"), str("b")})));
  EXPECT_EQ(show(toOObj(std::u32string(U"ab"))), "[\"a\",\"b\"]");
  EXPECT_EQ(show(toOObj(std::u32string())), "[]");
  // The first character is taken and the rest ignored; only an empty string has nothing to give.
  EXPECT_EQ(fromOObj<char32_t>(str("xy")), U'x');
  EXPECT_FALSE(fromOObj<char32_t>(str("")));

  EXPECT_EQ(fromOObj<std::vector<R>>(oList({})), std::vector<R>{});
  // One element of the wrong kind fails the whole list; no partial vector is returned.
  EXPECT_FALSE(fromOObj<std::vector<R>>(oList({oNum(1), oBool(true)})));
  EXPECT_FALSE(fromOObj<std::vector<R>>(oNum(1)));

  using P = std::pair<R, R>;
  EXPECT_EQ(fromOObj<P>(nums({1, 2})), P(1, 2));
  // Pairs want exactly two elements: a longer list is refused, not cut short.
  EXPECT_FALSE(fromOObj<P>(nums({1, 2, 3})));
  EXPECT_FALSE(fromOObj<P>(nums({1})));
  std::optional<R3> r3 = fromOObj<R3>(nums({1, 2, 3}));
  ASSERT_TRUE(r3);
  EXPECT_EQ(*r3, (R3{1, 2, 3}));
  EXPECT_EQ(show(toOObj(std::tuple<R, bool, R>(1, true, 2))), "[1.0,True,2.0]");
}

TEST(OTypeMirror, OptionalsEithersAndValues) {
  // The outer optional tells whether the conversion worked, the inner one whether there is a
  // value. A value that isn't a number gives a success holding nothing, so "x" is treated like
  // Undefined.
  EXPECT_EQ(fromOObj<std::optional<R>>(oNum(1)), std::optional<std::optional<R>>(1.0));
  for (const OVal& v : {oUndefined(), str("x")}) {
    std::optional<std::optional<R>> o = fromOObj<std::optional<R>>(v);
    ASSERT_TRUE(o);
    EXPECT_FALSE(*o);
  }
  EXPECT_EQ(show(toOObj(std::optional<R>())), "Undefined");

  using E = std::variant<R, std::pair<R, R>>;
  // The index shows which alternative accepted the value: a number is 0, a list of two numbers is
  // 1, and a list of one number fits neither.
  std::optional<E> e1 = fromOObj<E>(oNum(1));
  ASSERT_TRUE(e1);
  EXPECT_EQ(e1->index(), 0u);
  std::optional<E> e2 = fromOObj<E>(nums({1, 2}));
  ASSERT_TRUE(e2);
  EXPECT_EQ(e2->index(), 1u);
  EXPECT_FALSE(fromOObj<E>(nums({1})));

  std::optional<OVal> err = fromOObj<OVal>(oError("boom"));
  ASSERT_TRUE(err);
  EXPECT_EQ(show(*err), "Execution Error:\nboom");
}

TEST(OTypeMirror, Functions) {
  // The lambda dereferences the number without a check, so it may only be applied to numbers.
  OVal doubler = oFunc([](const OVal& v) { return oNum(2 * v.as<ONum>()->value); });
  auto f = fromOObj<std::function<R(R)>>(doubler);
  ASSERT_TRUE(f);
  EXPECT_EQ((*f)(2), 4);

  OVal yes = oFunc([](const OVal&) { return oBool(true); });
  auto g = fromOObj<std::function<R(R)>>(yes);
  ASSERT_TRUE(g);  // the conversion itself never fails
  try {
    (*g)(2);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    // The result is checked at call time: True isn't a number, so the call throws, with the input
    // and the output in the trace.
    EXPECT_STREQ(e.what(),
                 "coercing OVal to a -> b isn't always safe; use a -> Maybe b (trace: 2.0 -> "
                 "True )");
  }
  auto maybe = fromOObj<std::function<std::optional<R>(R)>>(yes);
  // With an optional result type the same mismatch comes back as an empty value, not as an
  // exception.
  EXPECT_EQ((*maybe)(2), std::nullopt);
  EXPECT_FALSE(fromOObj<std::function<R(R)>>(oNum(1)));

  OVal neg = toOObj(std::function<R(R)>([](R x) { return -x; }));
  EXPECT_EQ(show(neg.as<OFunc>()->fn(oNum(3))), "-3.0");
  // In this direction a bad argument gives an error value, because the caller is a script and not
  // native code.
  EXPECT_EQ(show(neg.as<OFunc>()->fn(str("x"))), "Execution Error:\nbad input type");
  // Several parameters: each application checks its own argument.
  OVal sub = toOObj(std::function<std::function<R(R)>(R)>(
      [](R a) { return std::function<R(R)>([a](R b) { return a - b; }); }));
  EXPECT_EQ(show(sub.as<OFunc>()->fn(str("x"))), "Execution Error:\nbad input type");
  // The first application returns another function value that keeps a = 5, so applying it to 1
  // gives 4.
  OVal partial = sub.as<OFunc>()->fn(oNum(5));
  EXPECT_EQ(show(partial.as<OFunc>()->fn(oNum(1))), "4.0");
  EXPECT_EQ(show(partial.as<OFunc>()->fn(oBool(true))), "Execution Error:\nbad input type");
}

TEST(OTypeMirror, KindNames) {
  const std::pair<OVal, const char*> cases[] = {
      {oUndefined(), "Undefined"},
      {oError("e"), "Error"},
      {oBool(false), "Bool"},
      {oNum(1), "Number"},
      {oList({}), "List"},
      {str("s"), "String"},
      {oFunc([](const OVal& v) { return v; }), "Function"},
      {oModule([](const std::vector<OVal>&) { return pure(ModuleAction()); }), "Module"},
      {oObj3(make3(Sphere{1})), "3D Object"},
      {oObj2(make2(Circle{1})), "2D Object"},
  };
  for (const auto& [v, name] : cases) EXPECT_EQ(oTypeStr(v), name);
  // A pending value made with a kind answers with that kind's name; without one there is no name
  // to give, and asking throws.
  EXPECT_EQ(oTypeStr(oPending("x", PendingKind::Number)), "Number");
  EXPECT_THROW(oTypeStr(oPending("x")), Error);
}

TEST(OTypeMirror, Dispatch) {
  // The handlers are tried from the outside in: number, then Boolean, then the last one, which
  // takes whatever is left.
  auto kind = orOType<R>([](R x) { return "number " + std::to_string(int(x)); },
                         orOType<bool>([](bool) { return std::string("bool"); },
                                       [](const OVal& v) { return "other " + oTypeStr(v); }));
  EXPECT_EQ(caseOType(oNum(3), kind), "number 3");
  EXPECT_EQ(caseOType(oBool(true), kind), "bool");
  EXPECT_EQ(caseOType(str("s"), kind), "other String");
}

TEST(GetErrors, FirstMessageDepthFirst) {
  EXPECT_EQ(getErrors(oError(std::vector<std::string>{"m1", "m2"})), "m1");
  // The error "a" sits three lists deep but comes before "b" in reading order, so it is found
  // first.
  EXPECT_EQ(getErrors(oList({oNum(1), oList({oList({oError("a")})}), oError("b")})), "a");
  EXPECT_EQ(getErrors(nums({1, 2})), std::nullopt);
  EXPECT_EQ(getErrors(oNum(1)), std::nullopt);
  // A pending number is no error; a pending value of unknown kind is raised when met.
  EXPECT_EQ(getErrors(oList({oPending("z", PendingKind::Number)})), std::nullopt);
  EXPECT_THROW(getErrors(oList({oNum(1), oPending("neg")})), Error);
  // The search stops at the first error and doesn't reach the pending value that would raise.
  EXPECT_EQ(getErrors(oList({oError("first"), oPending("neg")})), "first");
}

TEST(GetErrors, DeepListsDoNotRecurse) {
  OVal deep = oNum(1);
  // With 200000 levels, a walk that used one stack frame per level would be likely to overflow the
  // stack. The same goes for releasing the list when the test ends.
  for (int i = 0; i < 200000; ++i) deep = oList({deep});
  EXPECT_EQ(getErrors(deep), std::nullopt);
  OVal deepErr = oError("bottom");
  for (int i = 0; i < 200000; ++i) deepErr = oList({oNum(i), deepErr});
  EXPECT_EQ(getErrors(deepErr), "bottom");
}

TEST(DivideObjs, SplitsByKindInOrder) {
  SymbolicObj3 p = make3(Sphere{1}), s = make3(Sphere{2});
  SymbolicObj2 q = make2(Circle{3});
  // The parts come back as 2D objects, 3D objects and the rest, each in input order.
  auto [objs2, objs3, rest] = divideObjs({oObj3(p), oNum(1), oObj2(q), oObj3(s)});
  EXPECT_EQ(showList(objs2), "[Circle 3.0]");
  EXPECT_EQ(showList(objs3), "[Sphere 1.0,Sphere 2.0]");
  EXPECT_EQ(showList(rest), "[1.0]");
  auto [e2, e3, er] = divideObjs({});
  EXPECT_TRUE(e2.empty() && e3.empty() && er.empty());
}

TEST(DivideObjs, LargeListsMatchTheSmallRule) {
  std::vector<OVal> vals;
  for (int i = 0; i < 40000; ++i) {
    // The kinds rotate with i modulo 3. As 40000 is 3 * 13333 + 1, the circles get one more than
    // the other two.
    vals.push_back(i % 3 == 0   ? oObj2(make2(Circle{R(i)}))
                   : i % 3 == 1 ? oNum(i)
                                : oObj3(make3(Sphere{R(i)})));
  }
  auto [objs2, objs3, rest] = divideObjs(vals);
  ASSERT_EQ(objs2.size(), 13334u);
  ASSERT_EQ(objs3.size(), 13333u);
  ASSERT_EQ(rest.size(), 13333u);
  for (std::size_t k = 0; k < rest.size(); ++k) {
    // Numbers sit at the places 1, 4, 7 and so on, so the k-th one must be 3k + 1; this catches a
    // lost or reordered value.
    EXPECT_EQ(rest[k].as<ONum>()->value, R(3 * k + 1));
  }
  EXPECT_EQ(show(objs3.back()), "Sphere 39998.0");
}

}  // namespace
}  // namespace sorvane
