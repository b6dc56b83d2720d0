// The outline and fill front ends: any 2D object becomes polylines or fill triangles.
#pragma once

#include <vector>

#include "sorvane/definitions.hpp"

namespace sorvane {

// The outlines of obj at resolution res. Sharp rectangles and circles are built exactly (a
// closed rectangle of five points; a circle of max(5, ceil(2 pi r / res)) segments, closing at
// the angle 2 pi), also inside translations and scalings, which move the finished points; every
// other object is sampled over its box grown by a tenth on every side. Throws sorvane::Error
// "getContour: the resolution must be a finite number other than 0" for a resolution that is
// NaN or infinite, on every way, and when a circle would need too many points; passes on the
// errors of the box, the field and the grid outline (such as a resolution of 0).
// Running out of memory is Error "out of memory while outlining" ("... while meshing the
// outline" for symbolicGetContourMesh).
std::vector<Polyline> symbolicGetContour(R res, const SymbolicObj2& obj);

// The outlines of symbolicGetContour, each turned so that the field rises to the right of its
// first segment (the inside on its left); a polyline of fewer than two points becomes empty.
std::vector<Polyline> symbolicGetOrientedContour(R res, const SymbolicObj2& obj);

// Triangles covering obj: two for a sharp rectangle, a fan for a circle, and otherwise the
// marching-squares fill of cell size res over the grown box. Errors as symbolicGetContour,
// named getContourMesh.
std::vector<Triangle2> symbolicGetContourMesh(R res, const SymbolicObj2& obj);

}  // namespace sorvane
