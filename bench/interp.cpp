// Running scripts: a long loop, and a module called many times. Time per run should grow
// linearly with the count (compare the per-item figures across counts).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "sorvane/deravuredur.hpp"
#include "sorvane/deravuredur/default.hpp"

namespace sorvane {
namespace {

Expr var(const char* n) { return Var{n}; }
Expr num(R x) { return LitE{oNum(x)}; }
Expr op(const char* o, std::vector<Expr> args) { return Apply{var(o), std::move(args)}; }
Expr list(std::vector<Expr> xs) { return ListE{std::move(xs)}; }
StatementI at(int line, Statement s) { return StatementI{line, std::move(s)}; }

// for (i = [0 : n - 1]) { x = i * 2 + 1; y = [x, i]; }
std::vector<StatementI> loopScript(int n) {
  Expr range = op("list_gen", {list({num(0), num(n - 1)})});
  Expr body1 = op("+", {list({op("*", {list({var("i"), num(2)})}), num(1)})});
  return {at(1, For{Name{"i"}, range,
                    {at(2, Assign{Name{"x"}, body1}),
                     at(3, Assign{Name{"y"}, list({var("x"), var("i")})})}})};
}

// module m(a, b = 2) { c = a * b; } for (i = [0 : n - 1]) m(i);
std::vector<StatementI> moduleScript(int n) {
  Expr range = op("list_gen", {list({num(0), num(n - 1)})});
  std::vector<ModuleParam> params = {{"a", std::nullopt}, {"b", num(2)}};
  return {at(1, NewModule{"m", params,
                          {at(2, Assign{Name{"c"}, op("*", {list({var("a"), var("b")})})})}}),
          at(3, For{Name{"i"}, range, {at(4, ModuleCall{"m", {{std::nullopt, var("i")}}, {}})}})};
}

void runQuiet(const std::vector<StatementI>& ss, benchmark::State& state, int n) {
  for (auto _ : state) {
    ScriptResult r = runScript(ss, defaultObjects());
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_Loop(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  runQuiet(loopScript(n), state, n);
}
BENCHMARK(BM_Loop)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ModuleCalls(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  runQuiet(moduleScript(n), state, n);
}
BENCHMARK(BM_ModuleCalls)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sorvane

BENCHMARK_MAIN();
