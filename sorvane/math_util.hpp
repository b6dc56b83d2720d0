// Rounded extrema and the distance tests that field functions and meshing use.
#pragma once

#include <span>

#include "sorvane/definitions.hpp"

namespace sorvane {

R rmax(R r, R x, R y);
R rmin(R r, R x, R y);
// Throw sorvane::Error on an empty list.
R rmaximum(R r, std::span<const R> xs);
R rminimum(R r, std::span<const R> xs);
R distFromLineSeg(R2 p, std::pair<R2, R2> seg);
bool box3sWithin(R r, const Bounds3& a, const Bounds3& b);

}  // namespace sorvane
