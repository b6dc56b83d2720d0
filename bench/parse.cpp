// Parsing large and deeply nested expressions.
#include <benchmark/benchmark.h>

#include <string>

#include "sorvane/deravuredur/parser/expr.hpp"

namespace {

using namespace sorvane::parser;

std::string largeExpression(std::size_t chars) {
  std::string s;
  while (s.size() < chars) s += "f(a, b[1:2], [1, 2, 3]) * 2 + x ^ 2 - \"s\" == 3 && !y || ";
  return s + "1";
}

std::string nestedExpression(int depth, std::size_t chars) {
  std::string inner = "x";
  for (int i = 0; i < depth; ++i) inner = "f(" + inner + ")[0] + (1 - [2, " + "g(y)])";
  std::string s = inner;
  while (s.size() < chars) s += " * " + inner;
  return s;
}

void parse(benchmark::State& state, const std::string& text) {
  const auto p = thenSkip(expr0(), eof());
  for (auto _ : state) {
    auto r = runParser(p, text);
    if (!std::holds_alternative<sorvane::Expr>(r)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ParseLarge(benchmark::State& state) {
  parse(state, largeExpression(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_ParseLarge)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParseNested(benchmark::State& state) {
  parse(state, nestedExpression(static_cast<int>(state.range(0)), 10000));
}
BENCHMARK(BM_ParseNested)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
