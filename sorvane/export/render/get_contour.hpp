// The grid outline of a 2D field: shared samples and crossings, face segments, joined polylines.
#pragma once

#include <vector>

#include "sorvane/definitions.hpp"

namespace sorvane {

// The outlines of the field f over the box p1..p2, sampled on a grid of step at most res:
// every square's oriented, refined segments (inside on their left), joined where their ends
// meet and reduced. Throws sorvane::Error when res is 0 or not finite, a corner is not finite,
// or the grid is too large, and "out of memory while outlining"; a box without extent on an axis
// gives no outline.
std::vector<Polyline> getContour(R2 p1, R2 p2, R res, const Field2& f);

}  // namespace sorvane
