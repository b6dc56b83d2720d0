// Running scripts: a long loop, and a module called many times. Each script is parsed once;
// the timed part is the run. Time per item should stay flat as the count grows (linear cost).
#include <benchmark/benchmark.h>

#include <string>

#include "sorvane/deravuredur.hpp"

namespace sorvane {
namespace {

ScriptRun parse(const std::string& text) {
  auto parsed = runOpenscad(text);
  if (auto* e = std::get_if<ParseError>(&parsed)) throw Error("bench script: " + e->text());
  return std::get<ScriptRun>(std::move(parsed));
}

void runTimed(const ScriptRun& run, benchmark::State& state) {
  for (auto _ : state) {
    ScriptResult r = run();
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Loop(benchmark::State& state) {
  std::string n = std::to_string(state.range(0));
  runTimed(parse("for (i = [0 : " + n + " - 1]) { x = i * 2 + 1; y = [x, i]; }"), state);
}
BENCHMARK(BM_Loop)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ModuleCalls(benchmark::State& state) {
  std::string n = std::to_string(state.range(0));
  runTimed(parse("module m(a, b = 2) { c = a * b; if (c < 0) echo(c); }\n"
                 "for (i = [0 : " +
                 n + " - 1]) m(i);"),
           state);
}
BENCHMARK(BM_ModuleCalls)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A function applied many times: application copies no map.
void BM_FunctionCalls(benchmark::State& state) {
  std::string n = std::to_string(state.range(0));
  runTimed(parse("function f(a, b) = a * b + 1;\nfor (i = [0 : " + n + " - 1]) x = f(i, 2);"),
           state);
}
BENCHMARK(BM_FunctionCalls)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sorvane

BENCHMARK_MAIN();
