// Tests of statement execution on hand-built trees: what each statement writes and leaves in
// the state.
#include "sorvane/deravuredur/eval/statement.hpp"

#include <gtest/gtest.h>

#include "sorvane/deravuredur/default.hpp"
#include "sorvane/deravuredur/util/pending.hpp"

namespace sorvane {
namespace {

// Runs hand-built statement lists and checks three results: the text printed, the error that ended
// the run, if any, and the state left behind. Small helpers build the trees, table() adds two
// pending values to the default objects, and run() executes the statements and packs the results
// into an Outcome. Ordinary mistakes are printed with their script line and the run goes on; a
// pending failure that has to be examined ends it. Where another variable map or a single function
// is under test, the code calls it directly.
Expr var(const char* n) { return Var{n}; }
Expr num(R x) { return LitE{oNum(x)}; }
Expr text(const char* s) { return LitE{oString(std::string_view(s))}; }
Expr call(Expr f, std::vector<Expr> args) { return Apply{std::move(f), std::move(args)}; }
Expr list(std::vector<Expr> xs) { return ListE{std::move(xs)}; }
Pattern name(const char* n) { return Name{n}; }
Pattern listP(std::vector<Pattern> ps) { return ListP{std::move(ps)}; }

StatementI at(int line, Statement s) { return StatementI{line, std::move(s)}; }
StatementI assign(int line, Pattern p, Expr e) {
  return at(line, Assign{std::move(p), std::move(e)});
}
StatementI echo(int line, std::vector<Expr> xs) { return at(line, Echo{std::move(xs)}); }
StatementI callM(int line, const char* m, std::vector<CallArg> args,
                 std::vector<StatementI> children = {}) {
  return at(line, ModuleCall{m, std::move(args), std::move(children)});
}
// An argument without a name is matched to a parameter by its position.
CallArg pos(Expr e) { return {std::nullopt, std::move(e)}; }
CallArg named(const char* n, Expr e) { return {n, std::move(e)}; }

// A value that ends the run when examined, and a number that does when its digits are needed.
VarLookup table() {
  return defaultObjects()
      .insert("negIndex", oPending("negative index"))
      .insert("zeroMod", oPending("divide by zero", PendingKind::Number));
}

struct Outcome {
  std::string out;
  std::string failure;  // the run-ending error, if any
  InterpreterState state;
};

// Runs the statements on a fresh state, so that tests do not affect one another. An Error is
// caught inside the capture, so the captured output is still collected and the text printed before
// the failure can be checked.
Outcome run(const std::vector<StatementI>& ss) {
  Outcome o;
  o.state = InterpreterState(table(), "/");
  testing::internal::CaptureStdout();
  try {
    runStatements(ss, o.state);
  } catch (const Error& e) {
    o.failure = e.what();
  }
  o.out = testing::internal::GetCapturedStdout();
  return o;
}

TEST(RunStatement, AssignmentAndEcho) {
  // A failed assignment prints one message and binds nothing. In the nested pattern, [1] is too
  // short for [p, q], so the whole assignment fails. Echo puts no separator between its items and
  // prints a string bare, but quotes it inside a list; when an item holds an error, that message
  // replaces the whole line, so the 1.0 before it is not printed.
  Outcome o = run({
      assign(3, name("x"), var("nowhere")),
      assign(4, listP({name("a"), name("b")}), num(5)),
      assign(5, listP({name("a"), name("b")}), list({num(1), num(2), num(3)})),
      assign(6, listP({listP({name("p"), name("q")}), name("r")}), list({list({num(1)}), num(2)})),
      echo(7, {text("s\"\xc3\xa9"), num(1), list({num(1), text("t")})}),
      echo(8, {num(1), list({var("nowhere")})}),
      echo(9, {}),
      echo(10, {var("a"), var("b")}),
  });
  EXPECT_EQ(o.out,
            "At 3: Variable nowhere not in scope\n"
            "At 4: pattern match failed in assignment\n"
            "At 6: pattern match failed in assignment\n"
            "s\"\xc3\xa9"
            "1.0[1.0,\"t\"]\n"
            "At 8: Variable nowhere not in scope\n"
            "\n"
            "1.02.0\n");
  EXPECT_FALSE(o.state.lookupVar("x"));
  // A failed nested match must not leave part of its names behind.
  EXPECT_FALSE(o.state.lookupVar("p"));
}

TEST(RunStatement, ForAndIfOpenNoScope) {
  // The item 7 does not fit [i, j] and is skipped silently, so the body runs twice. The loop's
  // names and the body's assignment survive it with their last values, 3, 4 and 3. Looping over a
  // number, or testing a condition that is no boolean, runs nothing and prints nothing.
  Outcome o = run({
      at(1, For{listP({name("i"), name("j")}),
                list({list({num(1), num(2)}), num(7), list({num(3), num(4)})}),
                {echo(2, {var("i"), var("j")}), assign(2, name("seen"), var("i"))}}),
      echo(3, {var("i"), var("j"), var("seen")}),
      at(4, For{name("k"), num(5), {echo(4, {text("never")})}}),
      at(5, If{num(1), {echo(5, {text("never")})}, {echo(5, {text("never")})}}),
      at(6, If{var("nowhere"), {}, {}}),
      at(7, If{call(var("=="), {num(1), num(1)}), {assign(7, name("t"), num(1))}, {}}),
      at(8, If{call(var("=="), {num(1), num(2)}), {}, {assign(8, name("e"), num(2))}}),
      echo(9, {var("t"), var("e")}),
      at(10, For{name("k"), var("nowhere"), {}}),
  });
  EXPECT_EQ(o.out,
            "1.02.0\n3.04.0\n3.04.03.0\n"
            "At 6: In conditional expression of if statement: Variable nowhere not in scope\n"
            "1.02.0\n"
            "At 10: Variable nowhere not in scope\n");
}

TEST(RunStatement, ModulesSeeTheirDeclarationMap) {
  // module m(a, b = 2) { echo(a, b, v); w = 1; inner(); }
  std::vector<ModuleParam> params = {{"a", std::nullopt}, {"b", num(2)}};
  // The body sees the map as it was at the declaration: v, assigned later, and m itself are both
  // unknown inside it. w stays local to the call. Surplus arguments, positional or named, are
  // ignored, while the call that leaves out a prints nothing at all.
  Outcome o = run({
      at(1, NewModule{"m",
                      params,
                      {echo(2, {var("a"), var("b")}), echo(3, {var("v")}),
                       assign(4, name("w"), num(1)), callM(5, "m", {})}}),
      assign(6, name("v"), num(9)),
      callM(7, "m", {pos(num(1))}),
      callM(8, "m", {named("b", num(5)), named("a", num(3))}),
      callM(9, "m", {pos(num(1)), pos(num(2)), pos(num(3)), named("zz", num(0))}),
      callM(10, "m", {named("b", num(1))}),
      echo(11, {var("w")}),
      callM(12, "nowhere", {}),
      callM(13, "v", {}),
      at(14, NewModule{"p", {{"f", std::nullopt}}, {callM(15, "f", {})}}),
      callM(16, "p", {pos(var("nowhere"))}),
      callM(17, "p", {pos(list({num(1), list({var("deep")})}))}),
      at(18, DoNothing{}),
  });
  EXPECT_EQ(o.out,
            "1.02.0\nAt 3: Variable v not in scope\nAt 5: Module m not in scope.\n"
            "3.05.0\nAt 3: Variable v not in scope\nAt 5: Module m not in scope.\n"
            "1.02.0\nAt 3: Variable v not in scope\nAt 5: Module m not in scope.\n"
            "At 11: Variable w not in scope\n"
            "At 12: Module nowhere not in scope.\n"
            "At 13: Object called not module!\n"
            "At 15: Variable nowhere not in scope\n"
            "At 15: Variable deep not in scope\n"
            "Do Nothing?\n");
}

TEST(RunStatement, ChildrenRunButOnlyTheModuleProduces) {
  // module two() { leaf(); leaf(); } where leaf is a built-in module producing its argument.
  VarLookup m =
      table().insert("leaf", oModule([](const std::vector<OVal>& children) {
                       return sorvane::bind(argument<OVal>("v"), [children](const OVal& v) {
                         return pure(ModuleAction([v, children] {
                           std::vector<OVal> out = children;
                           out.insert(out.begin(), v);
                           return out;
                         }));
                       });
                     }));
  // The state is built here and not through run(), because the map needs the extra module.
  InterpreterState s(m, "/");
  testing::internal::CaptureStdout();
  // The children given to "two" are executed, as the echoed text shows, but its body makes no use
  // of them, so the 7 does not reach the result.
  runStatements(
      {at(1,
          NewModule{"two", {}, {callM(2, "leaf", {pos(num(1))}), callM(3, "leaf", {pos(num(2))})}}),
       callM(4, "two", {}, {echo(4, {text("child")}), callM(4, "leaf", {pos(num(7))})}),
       callM(5, "leaf", {pos(num(3))},
             {callM(5, "leaf", {pos(num(8))}), callM(5, "leaf", {pos(num(9))})})},
      s);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "child\n");
  // Newest first: leaf(3) with its children 8, 9 (oldest first), then two's 2 and 1.
  EXPECT_EQ(showList(s.getVals()), "[3.0,8.0,9.0,2.0,1.0]");
}

TEST(RunStatement, RunEndingFailuresKeepTheirTiming) {
  // Storing a number whose digits are missing examines nothing but its kind, alone or in a list,
  // so the run ends without a failure.
  Outcome quiet = run({assign(1, name("x"), var("zeroMod")), echo(2, {text("ok")}),
                       assign(3, name("y"), list({var("zeroMod")}))});
  EXPECT_EQ(quiet.out, "ok\n");
  EXPECT_EQ(quiet.failure, "");

  // Printing needs the digits. The earlier line is already out, the later echo is not reached, and
  // the failure carries the line of the statement that examined the value.
  Outcome echoed =
      run({echo(1, {text("before")}), echo(2, {var("zeroMod")}), echo(3, {text("after")})});
  EXPECT_EQ(echoed.out, "before\n");
  EXPECT_EQ(echoed.failure, "At 2: divide by zero");

  // A value of unknown kind may be passed as an argument or serve as a default without harm, as
  // long as the body does not read it.
  Outcome unused = run({at(1, NewModule{"m", {{"a", std::nullopt}}, {echo(1, {text("ran")})}}),
                        callM(2, "m", {pos(var("negIndex"))}),
                        at(3, NewModule{"d", {{"a", var("negIndex")}}, {echo(3, {text("ran")})}}),
                        callM(4, "d", {})});
  EXPECT_EQ(unused.out, "ran\nran\n");
  EXPECT_EQ(unused.failure, "");

  // The line is that of the innermost statement, here in the module body.
  Outcome used = run({at(1, NewModule{"m", {{"a", std::nullopt}}, {echo(5, {var("a")})}}),
                      callM(2, "m", {pos(var("negIndex"))})});
  EXPECT_EQ(used.failure, "At 5: negative index");

  // Unlike passing an argument, these three statements examine the value themselves: its kind is
  // unknown, so they cannot go on without finding out what it is.
  for (const StatementI& s :
       {assign(7, name("x"), var("negIndex")), at(7, For{name("i"), list({var("negIndex")}), {}}),
        at(7, If{var("negIndex"), {}, {}})}) {
    EXPECT_EQ(run({s}).failure, "At 7: negative index") << show(s);
  }
}

TEST(RunStatement, ModuleSelfApplicationStops) {
  // module a(m) m(m); a(a);
  Outcome o = run({at(1, NewModule{"a", {{"m", std::nullopt}}, {callM(1, "m", {pos(var("m"))})}}),
                   callM(2, "a", {pos(var("a"))}), echo(3, {text("still running")})});
  EXPECT_EQ(o.failure, "");
  EXPECT_EQ(o.out, std::string("At 1: ") + kModulesTooDeep + "\nstill running\n");
}

TEST(RunStatement, DeepListsEchoWithoutDeepRecursion) {
  const int depth = 300000;
  OVal deep = oList({});
  // Nests to the left, giving [[[],0.0],1.0] after two rounds. The depth would overflow the stack
  // if the text were built with one call per level.
  for (int i = 0; i < depth; ++i) deep = oList({deep, oNum(i)});
  std::string line = echoText({oString(std::string_view("l=")), deep});
  // There are depth + 1 lists, counting the empty innermost one, at two brackets apiece. After two
  // rounds that is 6 brackets plus two numbers with commas at 4 characters each, 14 in all.
  std::size_t want = 2 + 2 * std::size_t(depth + 1);                 // "l=" and the brackets
  for (int i = 0; i < depth; ++i) want += show(oNum(i)).size() + 1;  // each number and its comma
  EXPECT_EQ(line.size(), want);
  EXPECT_EQ(line.substr(0, 4), "l=[[");
  EXPECT_EQ(line.substr(line.size() - 10), ",299999.0]");
}

TEST(RunStatement, UserModuleGrammar) {
  // Parameter a has no default and must be supplied; b falls back to 2.
  ArgParser<ModuleArgPairs> g = userModuleArgParser({{"a", std::nullopt}, {"b", oNum(2)}});
  MatchResult<ModuleArgPairs> m = argMap({{std::nullopt, oError("e")}}, g);
  // An error value is accepted as an argument like any other value, so the match itself is clean
  // and the error simply becomes the value of a.
  ASSERT_TRUE(m.clean());
  ASSERT_EQ(m.result->pairs.size(), 2u);
  EXPECT_EQ(m.result->pairs[0].first, "a");
  EXPECT_EQ(show(m.result->pairs[0].second), "Execution Error:\ne");
  EXPECT_EQ(show(m.result->pairs[1].second), "2.0");
  // With no arguments, the missing a is reported, while b causes no message thanks to its default.
  EXPECT_EQ(argMap({}, g).messages,
            std::vector<std::string>{"No value and no default for argument a"});
}

}  // namespace
}  // namespace sorvane
