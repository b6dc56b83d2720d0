// Tests of expression evaluation, function values and pattern matching, on hand-built trees.
#include "sorvane/deravuredur/eval/expr.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "sorvane/deravuredur/util/oval.hpp"
#include "sorvane/deravuredur/util/pending.hpp"

namespace sorvane {
namespace {

// Builds syntax trees by hand with a few short helpers, evaluates them against a variable map and
// compares the displayed result. baseMap() supplies two curried native functions, so that
// application can be tested without the real built-ins. The tests follow a value through name
// lookup, application, function values and patterns, and separate two sorts of failure: error
// values, which are returned and displayed, and pending ones, which throw an Error when they have
// to be examined. matchPat is also tested on its own, because function parameters rely on the same
// patterns.
Expr var(const char* n) { return Var{n}; }
Expr num(R x) { return LitE{oNum(x)}; }
Expr call(Expr f, std::vector<Expr> args) { return Apply{std::move(f), std::move(args)}; }
Expr lam(std::vector<Pattern> ps, Expr body) { return LamE{std::move(ps), std::move(body)}; }
Expr list(std::vector<Expr> xs) { return ListE{std::move(xs)}; }
Pattern name(const char* n) { return Name{n}; }
Pattern listP(std::vector<Pattern> ps) { return ListP{std::move(ps)}; }

// A map with "sub" (curried subtraction) and "pair" (curried list of two).
VarLookup baseMap() {
  VarLookup m;
  // The first argument is captured by value because the returned function outlives this call. Both
  // operands are read as numbers without a check, so a test that gets as far as calling "sub" must
  // pass it numbers.
  m.set("sub", oFunc([](const OVal& a) {
          return oFunc(
              [a](const OVal& b) { return oNum(a.as<ONum>()->value - b.as<ONum>()->value); });
        }));
  m.set("pair", oFunc([](const OVal& a) {
          return oFunc([a](const OVal& b) { return oList({a, b}); });
        }));
  return m;
}

std::string eval(const VarLookup& m, const Expr& e) { return show(evalExpr(m, e)); }

TEST(EvalExpr, NamesLiteralsAndLists) {
  VarLookup m = baseMap().insert("x", oNum(4));
  struct Case {
    Expr e;
    const char* want;
  };
  // An error inside a plain list stays there as an item. In an application it becomes the whole
  // result, however deeply it is nested in the callee or an argument, and "sub" is then not
  // called. An error in an argument also takes precedence over a callee that is no function. Too
  // many arguments fail on the result: 5 - 2 gives 3.0, which is then applied to 1.
  const Case cases[] = {
      {var("x"), "4.0"},
      {var("y"), "Execution Error:\nVariable y not in scope"},
      {list({num(1), var("y")}), "[1.0,Execution Error:\nVariable y not in scope]"},
      {call(var("sub"), {num(5), num(2)}), "3.0"},
      {call(call(var("sub"), {num(5)}), {num(2)}), "3.0"},
      {call(num(5), {}), "5.0"},
      {call(num(5), {num(1)}), "Execution Error:\nCan't apply arguments to Number"},
      {call(num(5), {num(1), var("y")}), "Execution Error:\nVariable y not in scope"},
      {call(var("y"), {num(1)}), "Execution Error:\nVariable y not in scope"},
      {call(list({num(1), var("z")}), {}), "Execution Error:\nVariable z not in scope"},
      {call(var("sub"), {num(1), list({list({var("q")})})}),
       "Execution Error:\nVariable q not in scope"},
      {call(var("sub"), {num(5), num(2), num(1)}),
       "Execution Error:\nCan't apply arguments to Number"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(m, c.e), c.want) << show(c.e);
}

TEST(EvalExpr, FunctionValues) {
  // The outer x is 100 so that a mix-up would show: g(3) must be 2, whereas the map's x would give
  // 99.
  VarLookup m = baseMap().insert("x", oNum(100));
  // f(a, b) = sub(a, b); g(x) = sub(x, 1) sees its parameter, not the map's x.
  Expr f = lam({name("a"), name("b")}, call(var("sub"), {var("a"), var("b")}));
  Expr g = lam({name("x")}, call(var("sub"), {var("x"), num(1)}));
  // Building this function succeeds although its body names an unknown variable; the error appears
  // when it is called.
  Expr later = lam({name("a")}, var("late"));
  // With no parameters there is nothing to wait for, so the expression is the value of its body,
  // and passing it an argument means applying the number 7.
  Expr noParams = lam({}, num(7));
  // A wildcard uses up an argument without naming it, so b is the second argument.
  Expr wild = lam({Pattern(Wild{}), name("b")}, var("b"));
  Expr pairParam = lam({listP({name("p"), name("q")})}, call(var("sub"), {var("p"), var("q")}));
  struct Case {
    Expr e;
    const char* want;
  };
  // A list longer than the pattern is accepted and its surplus ignored: [8, 3, 1] still gives 8 -
  // 3 = 5.
  const Case cases[] = {
      {call(f, {num(9), num(4)}), "5.0"},
      {call(call(f, {num(9)}), {num(4)}), "5.0"},
      {call(f, {num(9)}), "<function>"},
      {call(g, {num(3)}), "2.0"},
      {call(later, {num(1)}), "Execution Error:\nVariable late not in scope"},
      {noParams, "7.0"},
      {call(noParams, {}), "7.0"},
      {call(noParams, {num(1)}), "Execution Error:\nCan't apply arguments to Number"},
      {call(wild, {num(1), num(2)}), "2.0"},
      {call(pairParam, {list({num(8), num(3)})}), "5.0"},
      {call(pairParam, {list({num(8), num(3), num(1)})}), "5.0"},
      {call(pairParam, {num(8)}), "Execution Error:\nPattern match failed"},
      // A list shorter than the parameter's pattern does not match: q would otherwise take
      // a value meant for another position.
      {call(pairParam, {list({num(8)})}), "Execution Error:\nPattern match failed"},
      {call(lam({listP({listP({name("p"), name("q")}), name("r")})}, var("r")),
            {list({list({num(1)}), num(2)})}),
       "Execution Error:\nPattern match failed"},
      {call(lam({Pattern(AsPattern{"a", name("b")})}, num(1)), {num(1)}),
       "Execution Error:\nPattern match failed"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(m, c.e), c.want) << show(c.e);
}

TEST(EvalExpr, ValueFunctionTakesArgumentsInnermostFirst) {
  // Names and values are paired by position, with the innermost parameter listed first: b is 1 and
  // a is 10, so a - b is 9.
  auto fn = evalExprPrime(baseMap(), {"b", "a"}, call(var("sub"), {var("a"), var("b")}));
  EXPECT_EQ(show(fn({oNum(1), oNum(10)})), "9.0");
  // The overload that takes a state reads the variables stored in it.
  InterpreterState s(baseMap().insert("x", oNum(2)), "/");
  EXPECT_EQ(show(evalExpr(s, var("x"))), "2.0");
}

TEST(EvalExpr, SelfApplicationStopsWithAnErrorValue) {
  // f(g) = g(g); f(f) recurses without end.
  VarLookup m = baseMap();
  // The function is made before "f" is in the map. That does no harm, because its body refers to
  // nothing but its own parameter.
  OVal f = evalExpr(m, lam({name("g")}, call(var("g"), {var("g")})));
  m.set("f", f);
  EXPECT_EQ(eval(m, call(var("f"), {var("f")})), std::string("Execution Error:\n") + kEvalTooDeep);
  // The limit resets: an ordinary call afterwards works.
  EXPECT_EQ(eval(m, call(var("sub"), {num(2), num(1)})), "1.0");
}

TEST(EvalExpr, PendingFailuresTravelUntilExamined) {
  VarLookup m = baseMap()
                    .insert("z", oPending("divide by zero", PendingKind::Number))
                    .insert("neg", oPending("negative index"));
  // A pending number is an ordinary argument; one of unknown kind makes the call pending.
  OVal listed = evalExpr(m, call(var("pair"), {var("z"), num(1)}));
  // The pending item is known to be a number and therefore not an error, so the list can be
  // searched without setting it off.
  EXPECT_EQ(getErrors(listed), std::nullopt);
  OVal called = evalExpr(m, call(var("pair"), {var("neg"), num(1)}));
  // With an unknown kind the value might itself be an error, so searching for errors has to
  // examine it, and that throws.
  EXPECT_THROW(getErrors(called), Error);
  // The callee's own error is met before the arguments are looked at.
  EXPECT_EQ(eval(m, call(var("nothing"), {var("neg")})),
            "Execution Error:\nVariable nothing not in scope");
  // The known kind is enough to see that this is no function; the missing digits are not needed.
  EXPECT_EQ(eval(m, call(var("z"), {num(1)})), "Execution Error:\nCan't apply arguments to Number");
  // A callee list holding a value of unknown kind is itself pending.
  OVal listCallee = evalExpr(m, call(list({num(1), var("neg")}), {}));
  EXPECT_TRUE(isPending(listCallee));
}

TEST(EvalExpr, FunctionValuesAreSafeOnManyThreads) {
  VarLookup m = baseMap();
  OVal f = evalExpr(m, lam({name("a"), name("b")}, call(var("sub"), {var("a"), var("b")})));
  // Converts the script function to a native curried one, so that the threads below share a single
  // function value.
  auto native = fromOObj<std::function<std::function<R(R)>(R)>>(f);
  ASSERT_TRUE(native);
  std::vector<std::thread> threads;
  std::vector<R> sums(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      // Each thread writes to its own element, and the vector has its full size before the threads
      // start, so the writes do not conflict.
      for (int i = 0; i < 2000; ++i) sums[t] += (*native)(R(i))(R(t));
    });
  }
  for (auto& th : threads) th.join();
  // The numbers 0 to 1999 add up to 1999000, and t is subtracted 2000 times; for t = 3 that leaves
  // 1993000. These are whole numbers small enough for exact comparison.
  for (int t = 0; t < 8; ++t) EXPECT_EQ(sums[t], 1999.0 * 2000 / 2 - 2000.0 * t);
  // A result that does not convert reaches the caller as an Error.
  OVal toList = evalExpr(m, lam({name("a")}, list({var("a")})));
  // The conversion cannot tell what the function will return, so it succeeds here and the list
  // result is rejected at the call.
  auto bad = fromOObj<std::function<R(R)>>(toList);
  EXPECT_THROW((*bad)(1), Error);
}

// Keeps a failed match apart from a match that binds nothing, which gives an empty string.
std::string bindings(const std::optional<VarLookup>& m) {
  if (!m) return "no match";
  std::string s;
  m->forEach([&](const std::string& k, const OVal& v) { s += k + "=" + show(v) + " "; });
  return s;
}

TEST(MatchPat, Cases) {
  OVal one = oNum(1), two = oNum(2), three = oNum(3);
  OVal l123 = oList({one, two, three});
  struct Case {
    Pattern p;
    OVal v;
    const char* want;
  };
  // A short list is treated differently by depth: at the top, [a, b] against [1] matches and binds
  // just a, while the same shortage inside a nested pattern is a failure. When a name occurs
  // twice, the later item wins.
  const Case cases[] = {
      {name("a"), one, "a=1.0 "},
      {Pattern(Wild{}), l123, ""},
      {listP({name("a"), name("b")}), l123, "a=1.0 b=2.0 "},
      {listP({name("a"), name("b")}), oList({one}), "a=1.0 "},
      {listP({name("a"), name("b")}), oString(std::string_view("ab")), "no match"},
      {listP({name("a"), name("a")}), l123, "a=2.0 "},
      {listP({Pattern(Wild{}), name("b")}), l123, "b=2.0 "},
      {listP({listP({name("a")}), name("b")}), oList({l123, two}), "a=1.0 b=2.0 "},
      {listP({listP({name("a")}), name("b")}), oList({one, two}), "no match"},
      // A nested list shorter than its pattern does not match (b would receive the 2).
      {listP({listP({name("a"), name("b")}), name("c")}), oList({oList({one}), two}), "no match"},
      {Pattern(AsPattern{"a", name("b")}), one, "no match"},
      {listP({name("a")}), oPending("z", PendingKind::Number), "no match"},
  };
  for (const Case& c : cases) EXPECT_EQ(bindings(matchPat(c.p, c.v)), c.want) << show(c.p);
  // Without a known kind the matcher cannot tell whether this is a list, so it has to examine the
  // value; the pending number in the last case above is simply no match.
  EXPECT_THROW(matchPat(listP({name("a")}), oPending("neg")), Error);

  EXPECT_EQ(patternNames({name("a"), Pattern(Wild{}), listP({name("b"), listP({name("c")})})}),
            (std::vector<std::string>{"a", "b", "c"}));
  // The wildcard uses up the 2 without yielding a value, and c finds nothing left, so one value
  // remains and the match still succeeds.
  auto vals = matchPatternValues({name("a"), Pattern(Wild{}), name("c")}, {one, two});
  ASSERT_TRUE(vals);
  EXPECT_EQ(showList(*vals), "[1.0]");
}

}  // namespace
}  // namespace sorvane
