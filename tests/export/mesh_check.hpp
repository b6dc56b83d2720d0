// Property checks of whole meshes shared by the mesher and front-end tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "sorvane/definitions.hpp"

namespace sorvane::testing {

struct MeshReport {
  std::size_t triangles = 0;
  std::size_t vertices = 0;
  std::size_t nanCoords = 0;
  std::size_t badEdges = 0;  // directed edges not matched exactly once by their reverse
  // Directed edges used more or fewer times than their reverse: 0 for a closed, consistently
  // oriented mesh, also where two sheets meet at an edge (which badEdges counts).
  std::size_t openEdges = 0;
  R volume = 0;
  R maxDist = 0;  // largest |dist| of a vertex, when a distance is given
  std::string firstBadEdge;
};

inline R signedVolume(const TriangleMesh& m) {
  R v = 0;
  for (const auto& t : m) v += dot(t.a, cross(t.b, t.c)) / 6;
  return v;
}

// Welds corners equal at single precision, as STL readers do, and counts edge defects.
inline MeshReport checkMesh(const TriangleMesh& m, const std::function<R(R3)>& dist = {}) {
  MeshReport r;
  r.triangles = m.size();
  std::map<std::tuple<float, float, float>, std::uint32_t> ids;
  auto id = [&](R3 p) {
    auto key =
        std::make_tuple(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
    auto it = ids.emplace(key, static_cast<std::uint32_t>(ids.size())).first;
    return it->second;
  };
  std::unordered_map<std::uint64_t, int> edges;
  auto key = [](std::uint32_t u, std::uint32_t v) { return (std::uint64_t{u} << 32) | v; };
  for (const auto& t : m) {
    for (R3 p : {t.a, t.b, t.c}) {
      if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) ++r.nanCoords;
      if (dist) r.maxDist = std::fmax(r.maxDist, std::fabs(dist(p)));
    }
    std::uint32_t a = id(t.a), b = id(t.b), c = id(t.c);
    ++edges[key(a, b)];
    ++edges[key(b, c)];
    ++edges[key(c, a)];
  }
  r.vertices = ids.size();
  for (const auto& [k, n] : edges) {
    std::uint32_t u = static_cast<std::uint32_t>(k >> 32), v = static_cast<std::uint32_t>(k);
    auto it = edges.find(key(v, u));
    if (it == edges.end() || it->second != n) ++r.openEdges;
    if (n != 1 || it == edges.end() || it->second != 1) {
      if (r.badEdges == 0) r.firstBadEdge = std::to_string(u) + "->" + std::to_string(v);
      ++r.badEdges;
    }
  }
  r.volume = signedVolume(m);
  return r;
}

inline bool sameMesh(const TriangleMesh& a, const TriangleMesh& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Triangle)) == 0);
}

}  // namespace sorvane::testing
