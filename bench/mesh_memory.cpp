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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <variant>

#include "sorvane/deravuredur.hpp"
#include "sorvane/export/symbolic/rebound3.hpp"
#include "sorvane/export/symbolic_mesh.hpp"
#include "sorvane/export/writers.hpp"
#include "sorvane/object_util/get_box.hpp"
#include "sorvane/parallel.hpp"
#include "thread_switch.hpp"

namespace {

using namespace sorvane;

// The plate of side 10K + 10 and thickness 6 with K x K holes of radius 3 and 32 sides.
std::string plateScript(int k) {
  const std::string side = std::to_string(10 * k + 10), last = std::to_string(k - 1);
  return "difference() { cube([" + side + ", " + side + ", 6]); for (i = [0:" + last +
         "]) for (j = [0:" + last +
         "]) translate([10 + 10 * i, 10 + 10 * j, -1]) cylinder(r = 3, h = 8, $fn = 32); }";
}

SymbolicObj3 scriptObject(const std::string& text) {
  auto parsed = runOpenscad(text);
  return std::get<ScriptRun>(parsed)().objs3.at(0);
}

// The resolution that gives n cells along the longest axis of the grown box.
R resolutionFor(const SymbolicObj3& obj, int n) {
  Bounds3 b = getBox3(obj);
  auto [f, g] = rebound3(Field3([](R3) { return 0.0; }), b.first, b.second);
  R3 d = g.second - g.first;
  return std::max({d.x, d.y, d.z}) / n;
}

double msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Peak resident memory so far, in bytes (VmHWM).
double peakBytes() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024;
  }
  return 0;
}

int cold(bool sphere) {
  const SymbolicObj3 obj = sphere ? make3(Sphere{1}) : scriptObject(plateScript(10));
  const R res = sphere ? resolutionFor(obj, 512) : 0.5;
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
  const SymbolicObj3 obj = scriptObject(plateScript(k));
  const std::string path = "/tmp/sorvane-bench-memory-" + std::to_string(::getpid()) + ".stl";
  auto t0 = std::chrono::steady_clock::now();
  writeBinSTL(0.5, path, obj);
  const double ms = msSince(t0);
  const double tris = static_cast<double>((std::filesystem::file_size(path) - 84) / 50);
  std::filesystem::remove(path);
  const double mb = 1e6, mesh = tris * sizeof(Triangle), peak = peakBytes();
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
