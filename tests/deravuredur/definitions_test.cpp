// Script values and syntax trees: text forms and equality.
#include "sorvane/deravuredur/definitions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sorvane {
namespace {

OVal num(R x) { return oNum(x); }
// Takes code points, not bytes, so control characters and characters beyond ASCII can be written
// directly in the cases.
OVal str(std::u32string s) { return oString(std::move(s)); }

// Strings escape characters outside printable ASCII by name or by decimal code. Where the next
// character could be read as part of the escape, "\&" separates them: code 233 before the digit 1
// gives "\233\&1", and "\SO" before H gives "\SO\&H", since "\SOH" is the escape for code 1.
TEST(OValShow, Kinds) {
  const R nan = std::numeric_limits<R>::quiet_NaN();
  const R inf = std::numeric_limits<R>::infinity();
  struct Case {
    OVal v;
    std::string text;
  } cases[] = {
      {oUndefined(), "Undefined"},
      {oError("x"), "Execution Error:\nx"},
      {oError(std::vector<std::string>{"x", "y"}), "Execution Error:\nx\ny"},
      {oBool(true), "True"},
      {oBool(false), "False"},
      {num(1), "1.0"},
      {num(0.1), "0.1"},
      {num(0.09), "9.0e-2"},
      {num(9999999.5), "9999999.5"},
      {num(1e7), "1.0e7"},
      {num(-0.0), "-0.0"},
      {num(-2.5), "-2.5"},
      {num(nan), "NaN"},
      {num(-inf), "-Infinity"},
      {oList({}), "[]"},
      {oList({num(-1), num(2)}), "[-1.0,2.0]"},
      {oList({oList({num(1)}), oList({}), str(U"a")}), "[[1.0],[],\"a\"]"},
      {str(U"a\"b\n"), "\"a\\\"b\\n\""},
      {str(U"it's \\"), "\"it's \\\\\""},
      {str(U"\x01\x07\x0e\x0eH\x1f\x7f"), "\"\\SOH\\a\\SO\\SO\\&H\\US\\DEL\""},
      {str(U"\u00e91\u00e9x\U0001F600"), "\"\\233\\&1\\233x\\128512\""},
      {oString("caf\xc3\xa9"), "\"caf\\233\""},
      {oFunc([](const OVal& v) { return v; }), "<function>"},
      {oModule([](const std::vector<OVal>&) {
         // The module is only shown, not called, so a parser that ends at once with no actions is
         // enough.
         return ArgParser<ModuleAction>(APTerminator<ModuleAction>{{}});
       }),
       "module"},
      {oObj3(make3(Sphere{1})), "<obj3: " + show(make3(Sphere{1})) + ">"},
      {oObj2(make2(Circle{1})), "<obj2: " + show(make2(Circle{1})) + ">"},
  };
  for (const auto& c : cases) EXPECT_EQ(show(c.v), c.text);
  // Unlike the numeric fields of an object, a negative script number takes no parentheses even at
  // precedence 11.
  EXPECT_EQ(showsPrec(11, num(-1), "!"), "-1.0!");
  EXPECT_EQ(showList({num(1), str(U"")}, "x"), "[1.0,\"\"]x");
}

// Undefined, errors, functions and objects are unequal even to themselves, which is why f and o
// stand on both sides. Numbers follow floating-point rules, and values of different kinds are not
// converted. Lists need equal lengths and equal items, so a list that holds an undefined value is
// not equal to its like either.
TEST(OValEquality, ByKind) {
  const OVal f = oFunc([](const OVal& v) { return v; });
  const OVal o = oObj3(make3(Sphere{1}));
  struct Case {
    OVal a, b;
    bool equal;
  } cases[] = {
      {oUndefined(), oUndefined(), false},
      {oError("x"), oError("x"), false},
      {f, f, false},
      {o, o, false},
      {oBool(true), oBool(true), true},
      {num(1), oBool(true), false},
      {num(1), str(U"1"), false},
      {num(std::nan("")), num(std::nan("")), false},
      {num(0.0), num(-0.0), true},
      {str(U"ab"), str(U"ab"), true},
      {str(U"ab"), str(U"abc"), false},
      {oList({num(1), num(2)}), oList({num(1)}), false},
      {oList({num(1), num(2)}), oList({}), false},
      {oList({num(1), num(2)}), oList({num(1), num(2)}), true},
      {oList({num(1), num(2)}), oList({num(1), num(3)}), false},
      {oList({oUndefined()}), oList({oUndefined()}), false},
      {oList({oList({num(1)})}), oList({oList({num(1), num(5)})}), false},
      {oList({oList({num(1)})}), oList({oList({num(1)})}), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << show(c.a) << " vs " << show(c.b);
    // The two operators must stay exact opposites, also for values that are unequal to themselves.
    EXPECT_EQ(c.a != c.b, !c.equal);
  }
}

// Comparing, showing and releasing these lists must not use one stack frame per level.
TEST(OValDeep, NestedListsNeedNoDeepStack) {
#ifdef SORVANE_SANITIZED
  const int depth = 50000;
#else
  const int depth = 200000;
#endif
  OVal a = oList({});
  OVal b = oList({});
  // Each round makes the list so far the first item of a new one: two rounds give [[[],0.0],1.0].
  // Both lists are built separately, so the comparison has to go all the way down.
  for (int i = 0; i < depth; ++i) {
    a = oList({a, num(i)});
    b = oList({b, num(i)});
  }
  EXPECT_TRUE(a == b);
  const std::string text = show(a);
  EXPECT_EQ(text.substr(0, 3), "[[[");
  // The text ends with the item added last, the number of the outermost level.
  EXPECT_EQ(text.substr(text.size() - 3), ".0]");
}

// ---- Syntax trees -----------------------------------------------------------

Expr lit(R x) { return LitE{num(x)}; }
// The name is UTF-8 and is decoded when shown: the two bytes of the accented letter come out as
// the single escape "\233".
Expr var(std::string n) { return Var{std::move(n)}; }

// Constructors with fields are wrapped from precedence 11, but the infix forms already at 10, as
// the nested :@ row shows. Wild and DoNothing have no fields and are never wrapped. The value
// after LitE follows the rule for script values, so -1 stays bare there, while a negative
// statement number is shown as "(-1)".
TEST(TreeShow, Texts) {
  const Statement assign = Assign{Name{"x"}, lit(1)};
  const Expr call = Apply{var("f"), {lit(1)}};
  struct Case {
    std::string text, expected;
  } cases[] = {
      {show(StatementI{3, assign}), "StatementI 3 (Name \"x\" := LitE 1.0)"},
      {show(call), "Var \"f\" :$ [LitE 1.0]"},
      {show(Expr(Apply{call, {lit(2)}})), "(Var \"f\" :$ [LitE 1.0]) :$ [LitE 2.0]"},
      {show(StatementI{1, ModuleCall{"m", {{std::string("r"), lit(2)}}, {}}}),
       "StatementI 1 (ModuleCall \"m\" [(Just \"r\",LitE 2.0)] [])"},
      {show(StatementI{1, NewModule{"m", {{"a", std::nullopt}}, {}}}),
       "StatementI 1 (NewModule \"m\" [(\"a\",Nothing)] [])"},
      {show(StatementI{1, NewModule{"m", {{"a", lit(1)}, {"b", call}}, {}}}),
       "StatementI 1 (NewModule \"m\" [(\"a\",Just (LitE 1.0)),(\"b\",Just (Var \"f\" :$ "
       "[LitE 1.0]))] [])"},
      {show(StatementI{2, Include{"m", true}}), "StatementI 2 (Include \"m\" True)"},
      {show(StatementI{2, Include{"a\"b", false}}), "StatementI 2 (Include \"a\\\"b\" False)"},
      {show(StatementI{4, DoNothing{}}), "StatementI 4 DoNothing"},
      {showsPrec(11, Statement(DoNothing{})), "DoNothing"},
      {showsPrec(11, var("x")), "(Var \"x\")"},
      {showsPrec(11, Pattern(Wild{})), "Wild"},
      {show(lit(-1)), "LitE -1.0"},
      {show(Expr(LitE{oFunc([](const OVal& v) { return v; })})), "LitE <function>"},
      {show(var("caf\xc3\xa9")), "Var \"caf\\233\""},
      {show(Expr(ListE{{lit(1), ListE{{}}}})), "ListE [LitE 1.0,ListE []]"},
      {show(Expr(LamE{{Name{"a"}, Wild{}}, var("a")})), "LamE [Name \"a\",Wild] (Var \"a\")"},
      {show(Pattern(ListP{{Name{"a"}, ListP{{}}}})), "ListP [Name \"a\",ListP []]"},
      {show(Pattern(AsPattern{"a", Wild{}})), "\"a\" :@ Wild"},
      {showsPrec(10, Pattern(AsPattern{"a", AsPattern{"b", Wild{}}})),
       "(\"a\" :@ (\"b\" :@ Wild))"},
      {show(StatementI{1, Echo{{lit(1), var("x")}}}), "StatementI 1 (Echo [LitE 1.0,Var \"x\"])"},
      {show(StatementI{1, For{Name{"i"}, var("l"), {{2, assign}}}}),
       "StatementI 1 (For (Name \"i\") (Var \"l\") [StatementI 2 (Name \"x\" := LitE 1.0)])"},
      {show(StatementI{1, If{var("c"), {}, {{2, DoNothing{}}}}}),
       "StatementI 1 (If (Var \"c\") [] [StatementI 2 DoNothing])"},
      {show(StatementI{1, ModuleCall{"m", {{std::nullopt, call}}, {}}}),
       "StatementI 1 (ModuleCall \"m\" [(Nothing,Var \"f\" :$ [LitE 1.0])] [])"},
      {show(StatementI{-1, DoNothing{}}), "StatementI (-1) DoNothing"},
      {showList(std::vector<Expr>{var("a"), lit(2)}, "."), "[Var \"a\",LitE 2.0]."},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

// Several operands become one list passed as the only argument of the operator. A single operand
// is returned as it is, without any call, and no operands give a call on an empty list.
TEST(TreeCollector, Shapes) {
  EXPECT_EQ(show(collector("+", {var("a"), var("b"), var("c")})),
            "Var \"+\" :$ [ListE [Var \"a\",Var \"b\",Var \"c\"]]");
  EXPECT_EQ(show(collector("+", {var("a")})), "Var \"a\"");
  EXPECT_EQ(show(collector("+", {})), "Var \"+\" :$ [ListE []]");
}

TEST(TreeEquality, Cases) {
  const Expr l1 = ListE{{lit(1)}};
  const Expr l12 = ListE{{lit(1), lit(2)}};
  EXPECT_FALSE(l1 == l12);
  EXPECT_TRUE(l12 == Expr(ListE{{lit(1), lit(2)}}));
  // Trees compare their literals as script values, so a tree that holds an undefined literal is
  // unequal even to itself.
  const Expr undef = LitE{oUndefined()};
  EXPECT_FALSE(undef == undef);
  EXPECT_TRUE(undef != undef);
  const Statement s = Assign{Name{"x"}, lit(1)};
  // The number in a StatementI takes part in the comparison, at the top and also in nested
  // statements, as the last check with If shows.
  EXPECT_FALSE((StatementI{1, s}) == (StatementI{2, s}));
  EXPECT_TRUE((StatementI{1, s}) == (StatementI{1, Assign{Name{"x"}, lit(1)}}));
  EXPECT_FALSE(Pattern(Name{"a"}) == Pattern(Wild{}));
  // An argument without a name differs from a named one even when the values agree. The same holds
  // below for a parameter with and without a default.
  EXPECT_FALSE((Statement(ModuleCall{"m", {{std::nullopt, lit(1)}}, {}})) ==
               (Statement(ModuleCall{"m", {{std::string("a"), lit(1)}}, {}})));
  EXPECT_FALSE((Statement(NewModule{"m", {{"a", std::nullopt}}, {}})) ==
               (Statement(NewModule{"m", {{"a", lit(1)}}, {}})));
  EXPECT_FALSE((Statement(If{var("c"), {{1, s}}, {}})) == (Statement(If{var("c"), {{2, s}}, {}})));
}

TEST(TreeDeep, LeftNestedChainNeedsNoDeepStack) {
#ifdef SORVANE_SANITIZED
  const int depth = 50000;
#else
  const int depth = 100000;
#endif
  auto build = [&] {
    Expr e = lit(1);
    // Each step puts the expression so far first in the argument list of a new call, the shape of
    // 1 - 1 - 1 grouped from the left.
    for (int i = 0; i < depth; ++i) e = Apply{var("-"), {e, lit(1)}};
    return e;
  };
  const Expr a = build();
  const Expr b = build();
  EXPECT_TRUE(a == b);
  const std::string text = show(a);
  // One level opens with the 12 characters of Var "-" :$ [ so 24 characters show the two outermost
  // levels.
  EXPECT_EQ(text.substr(0, 24), "Var \"-\" :$ [Var \"-\" :$ [");
}

// ---- Argument grammar ---------------------------------------------------------

TEST(ArgGrammar, SequencingAndChoice) {
  // The continuation used throughout this test: it doubles the result, so each expected value
  // shows that it ran exactly once. For a finished parser, bind applies it at once, and 5 becomes
  // 10.
  auto g = [](const int& x) { return pure(x * 2); };
  const ArgParser<int> five = pure(5);
  EXPECT_EQ(bind(five, g).as<APTerminator<int>>()->result, 10);

  // The cast takes for granted that the value is a number, so next must only be given numbers
  // here.
  const ArgParser<int> arg = AP<int>{"r", num(1), "radius", [](const OVal& v) {
                                       return pure(static_cast<int>(v.as<ONum>()->value));
                                     }};
  // With an argument still to be read, bind can't run g yet. It keeps the name, default and
  // description and puts g behind next: 4 is read, then doubled to 8.
  const auto seq = bind(arg, g);
  const auto* node = seq.as<AP<int>>();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->name, "r");
  EXPECT_EQ(node->doc, "radius");
  EXPECT_EQ(show(*node->defaultValue), "1.0");
  EXPECT_EQ(node->next(num(4)).as<APTerminator<int>>()->result, 8);

  // A test entry uses up no argument. Bind leaves its script and invariants alone and applies g to
  // the parser behind it.
  const ArgParser<int> test = APTest<int>{"cube();", {eulerCharacteristicOf(2)}, five};
  const auto boundTest = bind(test, g);
  const auto* t = boundTest.as<APTest<int>>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->script, "cube();");
  EXPECT_EQ(showList(t->invariants), "[EulerCharacteristic 2]");
  EXPECT_EQ(t->next.get().as<APTerminator<int>>()->result, 10);

  const auto ab = choice(arg, arg);
  ASSERT_NE(ab.as<APBranch<int>>(), nullptr);
  EXPECT_EQ(ab.as<APBranch<int>>()->alternatives.get().size(), 2u);
  // Nested choices are merged into one flat list: the two alternatives of ab and the three on the
  // right make five, not a branch of branches.
  const auto abc = choice(ab, choice(arg, choice(arg, arg)));
  EXPECT_EQ(abc.as<APBranch<int>>()->alternatives.get().size(), 5u);

  // The empty parser is not dropped from the choice. It stays as the first alternative, in the
  // form of a failure whose condition is always true.
  const auto e = choice(emptyAP<int>(), arg);
  const auto alts = e.as<APBranch<int>>()->alternatives.get();
  ASSERT_EQ(alts.size(), 2u);
  const auto* fail = alts[0].as<APFailIf<int>>();
  ASSERT_NE(fail, nullptr);
  EXPECT_TRUE(fail->condition);
  EXPECT_EQ(fail->message, "");
  EXPECT_NE(alts[1].as<AP<int>>(), nullptr);

  // The arguments are read from left to right: 3 goes to a and 4 to b, which gives 34. Reading
  // them the other way round would give 43.
  const auto pair = liftA2([](int a, int b) { return a * 10 + b; }, arg, arg);
  const auto* first = pair.as<AP<int>>();
  ASSERT_NE(first, nullptr);
  const auto second = first->next(num(3));
  EXPECT_EQ(second.as<AP<int>>()->next(num(4)).as<APTerminator<int>>()->result, 34);
  // failAP throws when it is called, while emptyAP returns a parser that can still be part of a
  // choice.
  EXPECT_THROW(failAP<int>("no"), Error);
}

// A negative number is a field and gets parentheses even at the top level. Inside a list the
// invariant itself is not wrapped, but its negative number still is.
TEST(ArgGrammar, InvariantText) {
  EXPECT_EQ(show(TestInvariant(eulerCharacteristicOf(2))), "EulerCharacteristic 2");
  EXPECT_EQ(showsPrec(11, TestInvariant(eulerCharacteristicOf(2))), "(EulerCharacteristic 2)");
  EXPECT_EQ(show(TestInvariant(eulerCharacteristicOf(-2))), "EulerCharacteristic (-2)");
  EXPECT_EQ(showList({eulerCharacteristicOf(0), eulerCharacteristicOf(-1)}),
            "[EulerCharacteristic 0,EulerCharacteristic (-1)]");
}

}  // namespace
}  // namespace sorvane
