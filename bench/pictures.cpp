// Renders the 3D picture of the field benchmark's scene on all threads and on one.
#include <benchmark/benchmark.h>

#include "sorvane/export/render_picture.hpp"
#include "sorvane/parallel.hpp"

namespace {

using namespace sorvane;

// A rounded union of a box and a ball, minus a cylinder, under a rotation: the scene of the
// field benchmark.
SymbolicObj3 scene() {
  const SymbolicObj3 box = make3(Rect3R{0, {-1, -1, -1}, {1, 1, 1}});
  const SymbolicObj3 blob = make3(UnionR3{0.3, {box, make3(Sphere{1.25})}});
  const SymbolicObj3 hole = make3(Translate3{{0, 0, -2}, make3(Cylinder{4, 0.5, 0.5})});
  return make3(Rotate3{{0.3, 0.4, 0.5}, make3(DifferenceR3{0, {blob, hole}})});
}

void renderScene(benchmark::State& state) {
  const SymbolicObj3 obj = scene();
  for (auto _ : state) benchmark::DoNotOptimize(renderPicture3(obj));
  state.counters["rays/s"] = benchmark::Counter(4.0 * pictureSide * pictureSide,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RenderPicture3(benchmark::State& state) { renderScene(state); }
BENCHMARK(BM_RenderPicture3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderPicture3OneThread(benchmark::State& state) {
  SequentialScope oneThread;
  renderScene(state);
}
BENCHMARK(BM_RenderPicture3OneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
