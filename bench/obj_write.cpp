// Writing a panel with 400 holes as OBJ, whose normals sample the field 18 times per triangle,
// against ASCII STL of the same object, which only meshes it.
//
// bench_obj_write [--threads N]   (N caps the threads; all by default)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "sorvane/export/writers.hpp"
#include "sorvane/parallel.hpp"
#include "thread_switch.hpp"

namespace {

using namespace sorvane;

SymbolicObj3 panel() {
  std::vector<SymbolicObj3> parts{make3(Rect3R{0, {0, 0, 0}, {40, 40, 2}})};
  for (int i = 0; i < 20; ++i) {
    for (int j = 0; j < 20; ++j) {
      parts.push_back(
          make3(Translate3{{2.0 * i + 1, 2.0 * j + 1, -1}, make3(Cylinder{4, 0.5, 0.5})}));
    }
  }
  return make3(DifferenceR3{0, parts});
}

constexpr R kRes = 0.1;

std::string outPath(const char* ext) {
  return "/tmp/sorvane-bench-" + std::to_string(::getpid()) + ext;
}

void BM_PanelSTL(benchmark::State& state) {
  SymbolicObj3 obj = panel();
  std::string path = outPath(".stl");
  for (auto _ : state) writeSTL(kRes, path, obj);
  ::unlink(path.c_str());
}

void BM_PanelOBJ(benchmark::State& state) {
  SymbolicObj3 obj = panel();
  std::string path = outPath(".obj");
  for (auto _ : state) writeOBJ(kRes, path, obj);
  ::unlink(path.c_str());
}

BENCHMARK(BM_PanelSTL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PanelOBJ)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  std::optional<ThreadLimit> limit;
  bench::takeThreadSwitch(argc, argv, limit);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
