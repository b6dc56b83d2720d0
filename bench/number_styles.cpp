// Formatting random coordinates with bf against std::to_chars.
#include "sorvane/number_styles.hpp"

#include <benchmark/benchmark.h>

#include <charconv>
#include <random>
#include <vector>

namespace {

// Times several ways of turning a double into text or digits, all on the same 65536 values. The
// values are built once, on the first call, from a fixed seed, so each run of the program formats
// the same sequence. Each benchmark fetches them before its loop, which keeps their generation out
// of the timing, and then steps through them in order, starting again at the end.
const std::vector<double>& coordinates() {
  static const std::vector<double> xs = [] {
    std::mt19937_64 rng(42);
    // The exponent is drawn uniformly, so each decade from 1e-6 to 1e6 is equally likely; drawing
    // the value itself would put about 90% above 1e5.
    std::uniform_real_distribution<double> logU(-6.0, 6.0);
    // The size must stay a power of two: the loops wrap their index with & (size - 1), so 65536 &
    // 65535 is 0.
    std::vector<double> v(1 << 16);
    for (double& x : v) x = std::pow(10.0, logU(rng));
    return v;
  }();
  return xs;
}

void BM_Bf(benchmark::State& state) {
  const auto& xs = coordinates();
  char buf[64];
  std::size_t i = 0;
  for (auto _ : state) {
    char* end = sorvane::writeBf(buf, xs[i++ & (xs.size() - 1)]);
    benchmark::DoNotOptimize(end);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Bf);

void BM_ToChars(benchmark::State& state) {
  const auto& xs = coordinates();
  char buf[64];
  std::size_t i = 0;
  for (auto _ : state) {
    auto res = std::to_chars(buf, buf + sizeof buf, xs[i++ & (xs.size() - 1)]);
    benchmark::DoNotOptimize(res.ptr);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ToChars);

void BM_ToCharsScientific(benchmark::State& state) {
  const auto& xs = coordinates();
  char buf[64];
  std::size_t i = 0;
  for (auto _ : state) {
    auto res = std::to_chars(buf, buf + sizeof buf, xs[i++ & (xs.size() - 1)],
                             std::chars_format::scientific);
    benchmark::DoNotOptimize(res.ptr);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ToCharsScientific);

void BM_TruncFloat(benchmark::State& state) {
  const auto& xs = coordinates();
  char buf[sorvane::kMaxTruncFloatChars];
  std::size_t i = 0;
  for (auto _ : state) {
    char* end = sorvane::writeTruncFloat(buf, xs[i++ & (xs.size() - 1)]);
    benchmark::DoNotOptimize(end);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TruncFloat);

// This yields digits only and writes no text, so its time leaves out the layout step.
void BM_BfExactReference(benchmark::State& state) {
  const auto& xs = coordinates();
  std::size_t i = 0;
  for (auto _ : state) {
    auto d = sorvane::detail::shortestDigitsExact(xs[i++ & (xs.size() - 1)]);
    benchmark::DoNotOptimize(d);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BfExactReference);

}  // namespace

BENCHMARK_MAIN();
