// Mesh point utilities: centroids, and field normals at points and triangle corners.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "sorvane/definitions.hpp"

namespace sorvane {

// The mean of the points: their sum from the left, starting from zero, scaled by the rounded
// reciprocal of their count. An empty list gives NaN components.
template <class P>
P centroid(std::span<const P> ps) {
  P s{};
  for (const P& p : ps) s = s + p;
  R r = R(1) / static_cast<R>(ps.size());
  return r * s;
}
inline R2 centroid(const std::vector<R2>& ps) { return centroid(std::span<const R2>(ps)); }
inline R3 centroid(const std::vector<R3>& ps) { return centroid(std::span<const R3>(ps)); }

// The same arithmetic for two and three points, without building a list.
template <class P>
P centroid2(P a, P b) {
  return 0.5 * ((P{} + a) + b);
}
template <class P>
P centroid3(P a, P b, P c) {
  return (R(1) / R(3)) * (((P{} + a) + b) + c);
}

// The point v with the unit normal of f there, by central differences of step res/100.
std::pair<R3, R3> normVertex(R res, const Field3& f, R3 v);

// The triangle's corners, each pulled slightly toward the other two, with their normals.
NormedTriangle normTriangle(R res, const Field3& f, const Triangle& t);

}  // namespace sorvane
