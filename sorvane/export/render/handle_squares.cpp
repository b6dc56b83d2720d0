// Rectangles of the tessellation and their triangles.
#include "sorvane/export/render/handle_squares.hpp"

namespace sorvane {

// Builds the frame at a1, with b1 towards a0 and b2 towards a2; the ranges describe the rectangle
// only if these edges are perpendicular. Ranges run from a0 to a2 and may descend: a0 = (2,0,0),
// a1 = origin, a2 = (0,3,0) give xRange (2, 0) and yRange (0, 3).
Sq sqFromLoopCorners(R3 a0, R3 a1, R3 a2, R3 a3) {
  R3 b1 = normalized(a0 - a1);
  R3 b2 = normalized(a2 - a1);
  R3 b3 = cross(b1, b2);
  Sq sq;
  sq.basis = {b1, b2, b3};
  sq.z = dot(a0, b3);
  sq.xRange = R2{dot(a0, b1), dot(a2, b1)};
  sq.yRange = R2{dot(a0, b2), dot(a2, b2)};
  sq.corners = std::array<R3, 4>{a0, a1, a2, a3};
  return sq;
}

std::array<Triangle, 2> sqTriangles(const Sq& sq) {
  // Stored corners are used directly, avoiding the rounding of a rebuild from basis and ranges.
  if (sq.corners) {
    const auto& a = *sq.corners;
    return loopCornerTriangles(a[0], a[1], a[2], a[3]);
  }
  // Named references rather than a structured binding: clang before 16 cannot capture one.
  const R3& b1 = sq.basis[0];
  const R3& b2 = sq.basis[1];
  const R3& b3 = sq.basis[2];
  auto at = [&](R x, R y) { return (sq.z * b3 + x * b1) + y * b2; };
  R x1 = sq.xRange.x, x2 = sq.xRange.y, y1 = sq.yRange.x, y2 = sq.yRange.y;
  // Both triangles reuse these diagonal ends and traverse them in opposite directions, which keeps
  // their winding consistent.
  R3 p21 = at(x2, y1), p12 = at(x1, y2);
  return {Triangle{at(x1, y1), p21, p12}, Triangle{p12, p21, at(x2, y2)}};
}

TriangleMesh mergedSquareTris(const std::vector<TriSquare>& pieces) {
  TriangleMesh out;
  for (const auto& p : pieces) {
    if (const auto* t = std::get_if<Tris>(&p))
      out.insert(out.end(), t->tris.begin(), t->tris.end());
  }
  // A second pass puts every square's triangles after all the loose ones.
  for (const auto& p : pieces) {
    if (const auto* s = std::get_if<Sq>(&p)) {
      auto two = sqTriangles(*s);
      out.push_back(two[0]);
      out.push_back(two[1]);
    }
  }
  return out;
}

}  // namespace sorvane
