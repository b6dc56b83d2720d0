// Flattening tessellation pieces into triangles: all Tris triangles first, then the rectangles.
#pragma once

#include <array>
#include <vector>

#include "sorvane/definitions.hpp"
#include "sorvane/export/render/definitions.hpp"

namespace sorvane {

// The rectangle of a parallelogram loop a0, a1, a2, a3, keeping the loop's corners.
Sq sqFromLoopCorners(R3 a0, R3 a1, R3 a2, R3 a3);

// The two triangles of a parallelogram loop a0, a1, a2, a3: (a0, a1, a3) and (a3, a1, a2).
inline std::array<Triangle, 2> loopCornerTriangles(R3 a0, R3 a1, R3 a2, R3 a3) {
  return {Triangle{a0, a1, a3}, Triangle{a3, a1, a2}};
}

// The two triangles of a rectangle: from its loop corners, (a0, a1, a3) and (a3, a1, a2), when it
// has them; otherwise (P(x1,y1), P(x2,y1), P(x1,y2)) and (P(x1,y2), P(x2,y1), P(x2,y2)).
std::array<Triangle, 2> sqTriangles(const Sq& sq);

// Every triangle of every Tris piece in order, then the two of every Sq piece in order.
TriangleMesh mergedSquareTris(const std::vector<TriSquare>& pieces);

}  // namespace sorvane
