/// @file
/// The marching-squares outline: unjoined, unoriented segments of a 2D field, in quadrant order.
#pragma once

#include <vector>

#include "sorvane/definitions.hpp"

namespace sorvane::MarchingSquares {

/// The plain marching-squares outline of the field f over the box from p1 to p2, on a grid of
/// cells of size `cell` (per axis, in length units): one two-point polyline for each crossing
/// found by linear interpolation along a square's edges, unjoined and unoriented. Squares come
/// in quadrants (bottom-left, top-left, bottom-right, top-right, recursively) once a block has
/// at least 5 rows and 5 columns, row by row otherwise. Throws sorvane::Error when a cell size
/// is 0 or not finite, a corner is not finite, or the grid is too large, and "out of memory
/// while outlining".
std::vector<Polyline> getContour(R2 p1, R2 p2, R2 cell, const Field2& f);

}  // namespace sorvane::MarchingSquares
