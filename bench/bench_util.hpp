// What several benchmarks share, and the output hashes, which mesh the same grids: the grid
// step for a cell count, the peak memory, a test part.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

#include "sorvane/export/symbolic/rebound3.hpp"
#include "sorvane/object_util/get_box.hpp"

namespace sorvane::bench {

// The resolution that gives n cells along the longest axis of obj's grown box.
inline R resolutionFor(const SymbolicObj3& obj, int n) {
  Bounds3 b = getBox3(obj);
  auto [f, g] = rebound3(Field3([](R3) { return 0.0; }), b.first, b.second);
  R3 d = g.second - g.first;
  R m = d.x;
  if (d.y > m) m = d.y;
  if (d.z > m) m = d.z;
  return m / n;
}

// Peak resident memory of the process so far, in bytes (VmHWM), or 0 where it is not known.
inline std::size_t peakRss() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  }
  return 0;
}

// The K x K plate of $fn holes (fn 0: without $fn): holes of radius 3 at a 10 mm pitch in a
// 6 mm plate of side 10K + 10.
// Triangles of a binary STL file: an 80-byte header, a count, 50 bytes per triangle.
inline double binaryStlTriangles(const std::string& path) {
  const auto size = std::filesystem::file_size(path);
  return size >= 84 ? static_cast<double>((size - 84) / 50) : 0;
}

inline std::string holePlate(int k, int fn) {
  const std::string side = std::to_string(10 * k + 10);
  const std::string last = std::to_string(k - 1);
  return "difference() { cube([" + side + ", " + side + ", 6]); for (i = [0:" + last +
         "]) for (j = [0:" + last +
         "]) translate([10 + 10 * i, 10 + 10 * j, -1]) cylinder(r = 3, h = 8" +
         (fn > 0 ? ", $fn = " + std::to_string(fn) : std::string()) + "); }";
}

}  // namespace sorvane::bench
