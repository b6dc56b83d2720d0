// The mesher's last pass: degenerate triangles and zero-volume fins are dropped.
#pragma once

#include "sorvane/definitions.hpp"

namespace sorvane {

// False when two corners coincide once rounded to single precision (NaN never coincides).
bool nonDegenerateTriangle(const Triangle& t);

// Drops every pair of triangles with the same three corners in opposite orientation (a fin of
// zero volume, as two cubes sharing a face make when both cut the same ear), pairing each
// triangle with the earliest unpaired opposite before it. The others keep their order.
void removeFinPairs(TriangleMesh& mesh);

}  // namespace sorvane
