// What a mesh costs beyond its triangles, one process per figure: the first mesh of a process
// against the second, and the peak memory of a script written as binary STL.
//
// bench_mesh_memory [--threads N] cold sphere|plate [1]
//     meshes the sphere at 512^3 or the $fn plate with 100 holes at 0.5 twice in this process
//     (on one thread with the 1) and prints both times and their ratio
// bench_mesh_memory [--threads N] stl K [1]
//     writes the $fn plate with K x K holes at 0.5 as binary STL and prints the time, the
//     mesh's own size (72 bytes a triangle), the peak memory and what lies beyond the mesh
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "bench_util.hpp"
#include "sorvane/deravuredur.hpp"
#include "sorvane/export/symbolic_mesh.hpp"
#include "sorvane/export/writers.hpp"
#include "sorvane/parallel.hpp"
#include "thread_switch.hpp"

namespace {

using namespace sorvane;

SymbolicObj3 scriptObject(const std::string& text) {
  auto parsed = runOpenscad(text);
  return std::get<ScriptRun>(parsed)().objs3.at(0);
}

double msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

int cold(bool sphere) {
  const SymbolicObj3 obj = sphere ? make3(Sphere{1}) : scriptObject(bench::holePlate(10, 32));
  const R res = sphere ? bench::resolutionFor(obj, 512) : 0.5;
  double ms[2];
  std::size_t tris = 0;
  for (double& t : ms) {
    auto t0 = std::chrono::steady_clock::now();
    tris = symbolicGetMesh(res, obj).size();
    t = msSince(t0);
  }
  std::printf("%s: %zu triangles, first %.1f ms, second %.1f ms, first / second %.2f\n",
              sphere ? "sphere 512^3" : "plate 100 holes", tris, ms[0], ms[1], ms[0] / ms[1]);
  return 0;
}

int stl(int k) {
  const SymbolicObj3 obj = scriptObject(bench::holePlate(k, 32));
  const std::string path = "/tmp/sorvane-bench-memory-" + std::to_string(::getpid()) + ".stl";
  auto t0 = std::chrono::steady_clock::now();
  writeBinSTL(0.5, path, obj);
  const double ms = msSince(t0);
  const double tris = bench::binaryStlTriangles(path);
  std::filesystem::remove(path);
  const double mb = 1e6, mesh = tris * sizeof(Triangle),
               peak = static_cast<double>(bench::peakRss());
  std::printf(
      "plate %d x %d to binary STL: %.0f ms, %.0f triangles, mesh %.1f MB, peak %.1f MB, beyond "
      "the mesh %.1f MB\n",
      k, k, ms, tris, mesh / mb, peak / mb, (peak - mesh) / mb);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<ThreadLimit> limit;
  bench::takeThreadSwitch(argc, argv, limit);
  std::optional<SequentialScope> seq;
  if (argc == 4 && std::strcmp(argv[3], "1") == 0) seq.emplace();
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "cold") == 0)
    return cold(std::strcmp(argv[2], "sphere") == 0);
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "stl") == 0) return stl(std::atoi(argv[2]));
  std::fprintf(stderr, "usage: %s [--threads N] cold sphere|plate [1] | stl K [1]\n", argv[0]);
  return 2;
}
