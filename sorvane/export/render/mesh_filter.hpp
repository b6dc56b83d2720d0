// The mesher's last pass: degenerate triangles and zero-volume fins are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "sorvane/definitions.hpp"

namespace sorvane {

// False when two corners coincide once rounded to single precision (NaN never coincides).
bool nonDegenerateTriangle(const Triangle& t);

// Drops every pair of triangles with the same three corners in opposite orientation (a fin of
// zero volume, as two cubes sharing a face make when both cut the same ear), pairing each
// triangle with the earliest unpaired opposite before it. The others keep their order.
void removeFinPairs(TriangleMesh& mesh);

// The fin pairs among n triangles reached by index through get(i): dropped[i] becomes 1 for
// both triangles of every pair, as removeFinPairs pairs them. Works in parallel.
void markFinPairs(std::size_t n, const std::function<const Triangle&(std::size_t)>& get,
                  std::vector<std::uint8_t>& dropped);

}  // namespace sorvane
