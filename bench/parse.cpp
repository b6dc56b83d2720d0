// Parsing large and deeply nested expressions, and a whole script; the
// peak memory of parsing large scripts.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "sorvane/deravuredur/parser/expr.hpp"
#include "sorvane/deravuredur/parser/statements.hpp"

namespace {

using namespace sorvane::parser;

// Generates expressions and scripts of a chosen size and measures how the parsers cope with them.
// The expression and mixed-script benchmarks parse the same text repeatedly in this process and
// report bytes per second. The memory benchmarks instead fork a child for the parse, which sends
// its time and peak growth back through a pipe to become counters. Text is always generated before
// the timed loop starts.
std::string largeExpression(std::size_t chars) {
  std::string s;
  while (s.size() < chars) s += "f(a, b[1:2], [1, 2, 3]) * 2 + x ^ 2 - \"s\" == 3 && !y || ";
  // The repeated piece ends in an operator, so a last operand is needed to complete the
  // expression.
  return s + "1";
}

std::string nestedExpression(int depth, std::size_t chars) {
  std::string inner = "x";
  // Each level adds 24 characters, so depth 50 gives 1201. With a target of 10000, nine such
  // copies are then joined by " * ", 10833 characters in all.
  for (int i = 0; i < depth; ++i) inner = "f(" + inner + ")[0] + (1 - [2, " + "g(y)])";
  std::string s = inner;
  while (s.size() < chars) s += " * " + inner;
  return s;
}

void parse(benchmark::State& state, const std::string& text) {
  // The parser is built once, outside the timing. Requiring the end of input makes leftover text
  // an error instead of a partial success.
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
  // The length target stays at 10000 so that runs differ mainly in depth.
  parse(state, nestedExpression(static_cast<int>(state.range(0)), 10000));
}
BENCHMARK(BM_ParseNested)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// A script of every statement kind, repeated.
std::string script(std::size_t chars) {
  std::string s;
  for (int i = 0; s.size() < chars; ++i) {
    // The number keeps the variable, module and function names distinct from one repetition to the
    // next.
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

// Large scripts of one kind each, parsed in a child process so that its
// peak resident memory is the parse's own: the growth of the peak over the
// parse, per byte of script.
std::string listScript(std::size_t chars) {
  std::string s = "x = [";
  for (int i = 0; s.size() < chars; ++i) s += std::to_string(i % 1000) + ", ";
  return s + "0];\n";
}
std::string statementsScript(std::size_t count) {
  std::string s;
  for (std::size_t i = 0; i < count; ++i) s += "cube(1);\n";
  return s;
}
std::string indexChainScript(std::size_t chars) {
  std::string s = "x = a";
  while (s.size() + 2 < chars) s += "[0]";
  return s + ";\n";
}

long maxRssKb() {
  // The peak is a high-water mark that never falls, so a small parse after a large one in the same
  // process would show no growth. Linux gives it in kilobytes.
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void parseInChild(benchmark::State& state, const std::string& text) {
  double bytesPerByte = 0;
  double seconds = 0;
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds) != 0) {
      state.SkipWithError("pipe failed");
      return;
    }
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      // The child starts with memory inherited from its parent, the script text included, so only
      // the growth from here counts.
      const long before = maxRssKb();
      const auto t0 = std::chrono::steady_clock::now();
      auto r = sorvane::parseProgram(text);
      // Braced initializers are evaluated left to right, so the clock is read before the memory
      // query. A memory value of -1 tells the parent that the parse failed.
      const double out[2] = {
          std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
          r.index() == 1 ? double(maxRssKb() - before) * 1024.0 : -1.0};
      const bool written = write(fds[1], out, sizeof out) == static_cast<ssize_t>(sizeof out);
      // _exit skips the exit handlers and stdio flushing, so output buffered by the parent before
      // the fork is not printed twice.
      _exit(written ? 0 : 1);
    }
    // The parent must drop its own write end before reading; otherwise a child that died without
    // writing would leave the read waiting forever.
    close(fds[1]);
    double in[2] = {0, -1};
    const bool got = pid > 0 && read(fds[0], in, sizeof in) == static_cast<ssize_t>(sizeof in);
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    if (!got || in[1] < 0) {
      state.SkipWithError("the parse failed");
      return;
    }
    seconds = in[0];
    bytesPerByte = in[1] / double(text.size());
  }
  // This is the child's parse alone, while the benchmark's own time also includes the fork, the
  // pipe and the wait.
  state.counters["parse_s"] = seconds;
  state.counters["peak_B_per_byte"] = bytesPerByte;
  state.counters["script_MB"] = double(text.size()) / 1e6;
}

void BM_ParseMemoryList(benchmark::State& state) {
  parseInChild(state, listScript(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_ParseMemoryList)
    ->Arg(400000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The argument counts statements, not characters: at 9 bytes each, 1000000 of them make a 9 MB
// script.
void BM_ParseMemoryStatements(benchmark::State& state) {
  parseInChild(state, statementsScript(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_ParseMemoryStatements)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ParseMemoryIndexChain(benchmark::State& state) {
  parseInChild(state, indexChainScript(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_ParseMemoryIndexChain)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
