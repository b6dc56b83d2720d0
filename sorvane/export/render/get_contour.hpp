/// @file
/// The grid outline of a 2D field: shared samples and crossings, face segments, joined polylines.
#pragma once

#include <vector>

#include "sorvane/definitions.hpp"

namespace sorvane {

/// The outlines of the 2D field f over the box from p1 to p2: where f crosses 0.
///
/// Each axis is cut into ceil((p2 - p1) / res) equal steps (a step of at most res); every grid
/// square gives segments with the inside on their left, refined against f, and segments are
/// joined where their ends meet. A sample that is NaN or infinite counts as outside. Runs on
/// every thread of the current TBB arena; the result is the same bits on any number of threads.
///
/// @param p1 the lower corner of the box.
/// @param p2 the upper corner of the box.
/// @param res the grid step, in length units; a box without extent on an axis, or a negative
/// res, gives no outline.
/// @param f the field; called from many threads at once.
/// @throws Error "getContour: the resolution must be a finite number other than 0",
/// "getContour: the box has a side that is not finite", "getContour: the grid is too large to
/// build: ..." (more than 2^27 grid points; it names the grid and the limit), and "out of memory
/// while outlining".
std::vector<Polyline> getContour(R2 p1, R2 p2, R res, const Field2& f);

}  // namespace sorvane
