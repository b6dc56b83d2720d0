/// @file
/// The marching-squares fill: triangles covering the inside of a 2D field.
#pragma once

#include <vector>

#include "sorvane/definitions.hpp"

namespace sorvane {

/// Triangles covering the inside of the field f (where it is at most 0) over the box from p1 to
/// p2, square by square on a grid of cells of size `cell` (per axis, in length units), cut along
/// straight lines through the linearly interpolated edge crossings. Rows come bottom first,
/// squares left first. Triangles are counter-clockwise for squares of positive size, except the
/// second triangle of a saddle whose inside corners stay apart. Throws sorvane::Error when a
/// cell size is 0 or not finite, a corner is not finite, or the grid is too large, and "out of
/// memory while meshing the outline".
std::vector<Triangle2> getContourMesh(R2 p1, R2 p2, R2 cell, const Field2& f);

}  // namespace sorvane
