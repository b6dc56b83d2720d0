// Outlines and fills of a rounded union of polygons and circles at growing grid sizes, on one
// thread and on all threads.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "sorvane/export/symbolic/rebound2.hpp"
#include "sorvane/export/symbolic_obj2.hpp"
#include "sorvane/object_util/get_box.hpp"
#include "sorvane/parallel.hpp"

namespace {

using namespace sorvane;

// Times tracing the outline and filling the area of one fixed 2D scene: a five-pointed star, a
// hexagon and three circles, joined with rounding 0.4. Both benchmarks hand a callable to
// runBench, which builds the scene, turns the requested cell count into a resolution before the
// clock starts, and then calls it on one thread or on all of them. The callable returns the size
// of its output, which is reported as a counter.
SymbolicObj2 scene() {
  std::vector<R2> star;
  for (int k = 0; k < 10; ++k) {
    // Even k gives a tip at radius 3.0 and odd k a notch at 1.2, one vertex every 36 degrees.
    const R a = k * M_PI / 5, r = k % 2 ? 1.2 : 3.0;
    star.push_back({r * std::cos(a) - 1.5, r * std::sin(a) + 0.5});
  }
  std::vector<R2> hexagon;
  for (int k = 0; k < 6; ++k) {
    const R a = k * M_PI / 3 + 0.2;
    hexagon.push_back({2.0 * std::cos(a) + 2.5, 2.0 * std::sin(a) - 1.0});
  }
  std::vector<SymbolicObj2> parts = {
      make2(PolygonR{0, star}),
      make2(PolygonR{0, hexagon}),
      make2(Translate2{{2.2, 2.6}, make2(Circle{1.4})}),
      make2(Translate2{{-2.0, -3.0}, make2(Circle{1.8})}),
      make2(Translate2{{0.6, -0.4}, make2(Circle{0.9})}),
  };
  return make2(UnionR2{0.4, parts});
}

// The resolution that puts `cells` squares along the longer side of the sampled box.
R resolutionFor(const SymbolicObj2& obj, int cells) {
  const Bounds2 box = getBox2(obj);
  // Only the grown box is used, so a constant field is enough here.
  const auto grown = rebound2(Field2([](R2) { return 0.0; }), box.first, box.second).second;
  const R w = grown.second.x - grown.first.x, h = grown.second.y - grown.first.y;
  return (w < h ? h : w) / cells;
}

template <class Run>
void runBench(benchmark::State& state, Run run) {
  const SymbolicObj2 obj = scene();
  const int cells = static_cast<int>(state.range(0));
  const bool oneThread = state.range(1) == 1;
  const R res = resolutionFor(obj, cells);
  std::size_t items = 0;
  for (auto _ : state) {
    if (oneThread) {
      // The scope lasts for one run, so parallelThreads below is read outside it; that is why the
      // one-thread case reports 1 explicitly.
      SequentialScope sequential;
      items = run(res, obj);
    } else {
      items = run(res, obj);
    }
  }
  state.counters["items"] = static_cast<double>(items);
  state.counters["threads"] = oneThread ? 1.0 : static_cast<double>(parallelThreads());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(cells) * cells);
}

void BM_Outline2D(benchmark::State& state) {
  runBench(state, [](R res, const SymbolicObj2& obj) {
    auto lines = symbolicGetContour(res, obj);
    std::size_t n = 0;
    for (const auto& p : lines) n += p.size();
    return n;
  });
}

void BM_Fill2D(benchmark::State& state) {
  runBench(state,
           [](R res, const SymbolicObj2& obj) { return symbolicGetContourMesh(res, obj).size(); });
}

void gridSizes(benchmark::internal::Benchmark* b) {
  for (int cells : {1024, 4096})
    for (int oneThread : {1, 0}) b->Args({cells, oneThread});
  // Wall time is the measure because the default CPU time covers only the main thread and would
  // miss work done on others.
  b->ArgNames({"cells", "one_thread"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Outline2D)->Apply(gridSizes);
BENCHMARK(BM_Fill2D)->Apply(gridSizes);

}  // namespace

BENCHMARK_MAIN();
