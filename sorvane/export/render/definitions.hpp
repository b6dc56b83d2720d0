// Pieces of mesh made by the loop tessellation: a flat rectangle or a list of triangles.
#pragma once

#include <array>
#include <optional>
#include <variant>
#include <vector>

#include "sorvane/definitions.hpp"

namespace sorvane {

// A planar rectangle in a local frame: the point (x, y) is (z*b3 + x*b1) + y*b2.
struct Sq {
  std::array<R3, 3> basis;
  R z = 0;
  R2 xRange;
  R2 yRange;
  // The loop's own corners a0..a3, when the tessellation made this piece. Its triangles then
  // use them instead of corners rebuilt from the frame, which differ in the last bits (or lie off
  // the surface for a parallelogram) and would leave cracks against the neighbours.
  std::optional<std::array<R3, 4>> corners;
};

struct Tris {
  std::vector<Triangle> tris;
};

using TriSquare = std::variant<Sq, Tris>;

}  // namespace sorvane
