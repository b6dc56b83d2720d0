// The mesher's last pass: degenerate triangles and zero-volume fins are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "sorvane/definitions.hpp"

namespace sorvane {

// False when two corners coincide once rounded to single precision (NaN never coincides).
bool nonDegenerateTriangle(const Triangle& t);

// Drops every pair of triangles with the same three corners in opposite orientation (a fin of
// zero volume, as two cubes sharing a face make when both cut the same ear), pairing each
// triangle with the earliest unpaired opposite before it. The others keep their order.
void removeFinPairs(TriangleMesh& mesh);

// What a triangle and its opposite share: fin pairs are looked for only among triangles of
// one key.
std::uint32_t finKey(const Triangle& t);

// The fin pairs among the n places of a list of triangles, as removeFinPairs pairs them:
// triangle(i) is the triangle at place i, keys[i] its finKey, and dropped (n of them) holds 1 on
// entry at the places that hold no triangle, which take no part. dropped[i] becomes 1 for both
// triangles of every pair. Works in parallel.
void markFinPairs(std::size_t n, const std::function<Triangle(std::size_t)>& triangle,
                  std::span<const std::uint32_t> keys, std::vector<std::uint8_t>& dropped);

}  // namespace sorvane
