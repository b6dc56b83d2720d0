/// @file
/// The outline and fill front ends: any 2D object becomes polylines or fill triangles.
#pragma once

#include <vector>

#include "sorvane/definitions.hpp"

namespace sorvane {

/// The outlines of a 2D object: closed polylines where its field crosses 0.
///
/// Sharp rectangles and circles are built exactly, also inside translations and scalings (which
/// move the finished points): a rectangle is a closed polyline of five points; a circle of
/// radius r has max(5, ceil(2 pi r / res)) segments, so a resolution at or below 0 gives 5.
/// Every other object is sampled on a grid over its box grown by a tenth on every side, each
/// axis cut into ceil(extent / res) equal steps (a step of at most res); there, a negative
/// resolution gives no outline and a step larger than a feature may miss it. A sample that is
/// NaN or infinite counts as outside. Runs on every thread of the current TBB arena (limit it as
/// for symbolicGetMesh); the result is the same bits on any number of threads.
///
/// @param res the grid step, or the longest segment of a circle, in length units.
/// @param obj the object.
/// @throws Error "getContour: the resolution must be a finite number other than 0" for a
/// resolution that is NaN or infinite, whatever the object, and for 0 where the object is
/// sampled; "symbolicGetContour: the resolution gives a circle too many points" (for a circle,
/// at 0 or a tiny resolution); "getContour: the resolution is not a finite number other than 0
/// inside a scaling by (x,y)" where a sampled object lies inside a scaling whose factors (a 0,
/// NaN or an infinite one) leave no finite step for it; "getContour: the grid is too large to
/// build: ..." (more than 2^27 grid points; the message names the grid and the limit); the errors
/// of the object's box and field; "out of memory while outlining".
std::vector<Polyline> symbolicGetContour(R res, const SymbolicObj2& obj);

/// The outlines of symbolicGetContour, each turned so that the inside is on its left (the field
/// rises to the right of its first segment); a polyline of fewer than two points becomes empty.
/// Errors as symbolicGetContour.
std::vector<Polyline> symbolicGetOrientedContour(R res, const SymbolicObj2& obj);

/// Triangles covering the inside of a 2D object: two for a sharp rectangle, a fan for a circle
/// (segments as in symbolicGetContour), and otherwise the marching-squares fill (see
/// getContourMesh) with cells of size res over the grown box. Resolutions and errors as
/// symbolicGetContour, the messages starting "getContourMesh:" ("symbolicGetContourMesh:" for a
/// circle's points), and "out of memory while meshing the outline".
std::vector<Triangle2> symbolicGetContourMesh(R res, const SymbolicObj2& obj);

}  // namespace sorvane
