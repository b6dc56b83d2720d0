// The mesher's last pass: degenerate triangles and zero-volume fins are dropped.
#pragma once

#include <bit>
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

namespace detail {

inline std::uint64_t mixBits(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  x ^= x >> 31;
  return x;
}

// Adding +0 turns -0 into +0 (they are the same corner) and leaves every other value as it is.
inline std::uint64_t coordBits(R v) { return std::bit_cast<std::uint64_t>(v + 0.0); }

// Cheap per corner (three independent products); the sum over the corners is mixed once.
inline std::uint64_t pointHash(R3 p) {
  return coordBits(p.x) * 0x9e3779b97f4a7c15ull +
         std::rotl(coordBits(p.y) * 0xc2b2ae3d27d4eb4full, 21) +
         std::rotl(coordBits(p.z) * 0x165667b19e3779f9ull, 42);
}

}  // namespace detail

// A hash shared by a triangle and every rotation and reversal of its corners.
inline std::uint64_t finPairHash(const Triangle& t) {
  return detail::mixBits(detail::pointHash(t.a) + detail::pointHash(t.b) + detail::pointHash(t.c));
}

// The fin pairs among n triangles reached by index through get(i), whose finPairHash is
// hash(i): dropped[i] becomes 1 for both triangles of every pair, as removeFinPairs pairs them.
// Works in parallel.
void markFinPairs(std::size_t n, const std::function<const Triangle&(std::size_t)>& get,
                  const std::function<std::uint64_t(std::size_t)>& hash,
                  std::vector<std::uint8_t>& dropped);

}  // namespace sorvane
