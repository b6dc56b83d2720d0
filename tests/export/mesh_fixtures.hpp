// Meshes shared by the export tests, with the file helpers they use.
#pragma once

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "file_util.hpp"
#include "sorvane/definitions.hpp"
#include "sorvane/export/stl.hpp"

namespace sorvane::testing {

// A unit sphere approximated by a subdivided icosahedron, outward-oriented,
// with equal corners bit for bit where triangles meet.
inline TriangleMesh icosphere(int subdivisions, R radius = 1.0) {
  const R t = (1.0 + std::sqrt(5.0)) / 2.0;
  std::vector<R3> v = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                       {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
  std::vector<std::array<int, 3>> f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                       {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                       {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                       {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  for (R3& p : v) p = (radius / norm(p)) * p;
  for (int s = 0; s < subdivisions; ++s) {
    std::map<std::pair<int, int>, int> mid;
    auto midpoint = [&](int a, int b) {
      auto key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
      auto it = mid.find(key);
      if (it != mid.end()) return it->second;
      R3 m = 0.5 * (v[a] + v[b]);
      v.push_back((radius / norm(m)) * m);
      return mid[key] = static_cast<int>(v.size()) - 1;
    };
    std::vector<std::array<int, 3>> next;
    for (const auto& tri : f) {
      int ab = midpoint(tri[0], tri[1]), bc = midpoint(tri[1], tri[2]),
          ca = midpoint(tri[2], tri[0]);
      next.push_back({tri[0], ab, ca});
      next.push_back({tri[1], bc, ab});
      next.push_back({tri[2], ca, bc});
      next.push_back({ab, bc, ca});
    }
    f = std::move(next);
  }
  TriangleMesh mesh;
  for (const auto& tri : f) mesh.push_back({v[tri[0]], v[tri[1]], v[tri[2]]});
  return mesh;
}

// The normed mesh a hand-made mesh would have with its facet normal at every corner.
inline NormedTriangleMesh withFacetNormals(const TriangleMesh& mesh) {
  NormedTriangleMesh out;
  for (const Triangle& t : mesh) {
    R3 n = facetNormal(t);
    out.push_back({{t.a, n}, {t.b, n}, {t.c, n}});
  }
  return out;
}

}  // namespace sorvane::testing
