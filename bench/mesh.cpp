// Meshing at growing resolution on one thread and on all threads, against the sampling floor.
//
// bench_mesh [--threads N] [benchmark flags]
//     runs the benchmarks (mesh and floor, sphere and scene, 64^3..512^3); all threads means at
//     most N of them with --threads; cpu_ms is the CPU time summed over all threads
// bench_mesh [--threads N] --peak SCENE N [1]
//     meshes once (on one thread with the 1) and prints the time and the peak memory beyond the
//     returned mesh
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bench_util.hpp"
#include "sorvane/export/render/grid.hpp"
#include "sorvane/export/symbolic/rebound3.hpp"
#include "sorvane/export/symbolic_mesh.hpp"
#include "sorvane/object_util/get_box.hpp"
#include "sorvane/object_util/get_sorvane.hpp"
#include "sorvane/parallel.hpp"
#include "thread_switch.hpp"

namespace {

using namespace sorvane;
using bench::peakRss;
using bench::resolutionFor;

// The scene of the field benchmark: a rotated rounded union of a box and a ball, minus a
// cylinder.
SymbolicObj3 scene() {
  SymbolicObj3 box = make3(Rect3R{0, {-1, -1, -1}, {1, 1, 1}});
  SymbolicObj3 blob = make3(UnionR3{0.3, {box, make3(Sphere{1.25})}});
  SymbolicObj3 hole = make3(Translate3{{0, 0, -2}, make3(Cylinder{4, 0.5, 0.5})});
  return make3(Rotate3{{0.3, 0.4, 0.5}, make3(DifferenceR3{0, {blob, hole}})});
}

SymbolicObj3 object(int which) { return which == 0 ? make3(Sphere{1}) : scene(); }

// Samples the field on the mesher's grid, row by row, and nothing else.
R sampleGrid(const SymbolicObj3& obj, R res) {
  Bounds3 b = getBox3(obj);
  auto [f, g] = rebound3(getSorvane3(obj), b.first, b.second);
  Grid3 grid = grid3(g.first, g.second, res, "floor");
  std::vector<R> xs = grid.x.coords(), ys = grid.y.coords();
  std::size_t nx = xs.size(), ny = ys.size(), nz = static_cast<std::size_t>(grid.z.n) + 1;
  std::vector<R> firsts(ny * nz);
  parallelFor(ny * nz, [&](std::size_t row) {
    thread_local std::vector<R3> pts;
    thread_local std::vector<R> vals;
    pts.resize(nx);
    vals.resize(nx);
    R y = ys[row % ny], z = grid.z.coord(static_cast<std::int64_t>(row / ny));
    for (std::size_t i = 0; i < nx; ++i) pts[i] = R3{xs[i], y, z};
    f.evalBatch(pts.data(), vals.data(), nx);
    firsts[row] = vals[0];
  });
  return firsts[0];
}

// CPU time of the process so far, summed over its threads, in ms.
double processCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

void BM_Mesh(benchmark::State& state) {
  SymbolicObj3 obj = object(static_cast<int>(state.range(0)));
  R res = resolutionFor(obj, static_cast<int>(state.range(1)));
  std::optional<SequentialScope> seq;
  if (state.range(2) == 1) seq.emplace();
  std::size_t tris = 0;
  double cpu = 0;
  for (auto _ : state) {
    double c0 = processCpuMs();
    TriangleMesh m = symbolicGetMesh(res, obj);
    cpu += processCpuMs() - c0;
    tris = m.size();
    benchmark::DoNotOptimize(m.data());
  }
  state.counters["triangles"] = static_cast<double>(tris);
  state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

void BM_SamplingFloor(benchmark::State& state) {
  SymbolicObj3 obj = object(static_cast<int>(state.range(0)));
  R res = resolutionFor(obj, static_cast<int>(state.range(1)));
  std::optional<SequentialScope> seq;
  if (state.range(2) == 1) seq.emplace();
  double cpu = 0;
  for (auto _ : state) {
    double c0 = processCpuMs();
    benchmark::DoNotOptimize(sampleGrid(obj, res));
    cpu += processCpuMs() - c0;
  }
  state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

// Arguments: object (0 sphere, 1 scene), cells along the longest axis, threads (1 or 0 = all).
void args(benchmark::internal::Benchmark* b) {
  for (int obj : {0, 1}) {
    for (int n : {64, 128, 256, 512}) {
      for (int threads : {1, 0}) b->Args({obj, n, threads});
    }
  }
  b->ArgNames({"scene", "cells", "one_thread"});
  b->Unit(benchmark::kMillisecond);
  b->Iterations(1);
  b->Repetitions(3);
  b->ReportAggregatesOnly(true);
}

BENCHMARK(BM_Mesh)->Apply(args);
BENCHMARK(BM_SamplingFloor)->Apply(args);

int peakMode(int which, int n, bool oneThread) {
  SymbolicObj3 obj = object(which);
  R res = resolutionFor(obj, n);
  std::optional<SequentialScope> seq;
  if (oneThread) seq.emplace();
  std::size_t before = peakRss();
  auto t0 = std::chrono::steady_clock::now();
  TriangleMesh m = symbolicGetMesh(res, obj);
  auto t1 = std::chrono::steady_clock::now();
  std::size_t after = peakRss();
  std::size_t meshBytes = m.capacity() * sizeof(Triangle);
  std::printf(
      "%s %d^3: %.1f ms, %zu triangles, mesh %.1f MB, peak growth %.1f MB, beyond the mesh %.1f "
      "MB\n",
      which == 0 ? "sphere" : "scene", n,
      std::chrono::duration<double, std::milli>(t1 - t0).count(), m.size(), meshBytes / 1048576.0,
      (after - before) / 1048576.0, (static_cast<double>(after) - before - meshBytes) / 1048576.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<ThreadLimit> limit;
  bench::takeThreadSwitch(argc, argv, limit);
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--peak") == 0) {
    return peakMode(std::strcmp(argv[2], "sphere") == 0 ? 0 : 1, std::atoi(argv[3]),
                    argc == 5 && std::strcmp(argv[4], "1") == 0);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
