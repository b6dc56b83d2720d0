// Parsing large and deeply nested expressions, and a whole script.
#include <benchmark/benchmark.h>

#include <string>

#include "sorvane/deravuredur/parser/expr.hpp"
#include "sorvane/deravuredur/parser/statements.hpp"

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

// A script of every statement kind, repeated.
std::string script(std::size_t chars) {
  std::string s;
  for (int i = 0; s.size() < chars; ++i) {
    const std::string n = std::to_string(i);
    s += "x" + n + " = a + b * 3 - f(1, 2)[0];\n";
    s += "translate([1, 0, 0]) rotate([0, 0, 45]) cube(size = [1, 2, 3], center = true);\n";
    s += "module m" + n + "(r, h = 2) { cylinder(r = r, h = h); sphere(r); }\n";
    s += "if (x > 1) { echo(\"big\", x); } else { echo(\"small\"); }\n";
    s += "for (i = [0:10]) translate([i, 0, 0]) cube(1); // comment\n";
    s += "function g" + n + "(a, b) = a ? b : [a, b];\n";
  }
  return s;
}

void BM_ParseScript(benchmark::State& state) {
  const std::string text = script(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto r = sorvane::parseProgram(text);
    if (!std::holds_alternative<std::vector<sorvane::StatementI>>(r)) {
      state.SkipWithError("parse failed");
    }
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseScript)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
