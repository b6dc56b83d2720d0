// The check of outline points before a writer turns them into text.
#pragma once

#include <vector>

#include "sorvane/definitions.hpp"

namespace sorvane {

// Throws sorvane::Error "cannot write <format>: point J of polyline I is (x, y), not finite"
// for the first point, in polyline order, with a coordinate that is NaN or infinite.
void checkFinitePoints(const std::vector<Polyline>& polylines, const char* format);

}  // namespace sorvane
