// Loop tessellation: one closed loop of a grid cube into triangles or a flat rectangle.
#pragma once

#include <span>
#include <vector>

#include "sorvane/definitions.hpp"
#include "sorvane/export/render/definitions.hpp"

namespace sorvane {

// Receives the pieces of a tessellation as they are made, so the mesher needs no lists.
class TriSquareSink {
 public:
  virtual ~TriSquareSink() = default;
  // Starts a new Tris piece; tri() adds to the piece last begun.
  virtual void beginTris() = 0;
  virtual void tri(const Triangle& t) = 0;
  // A parallelogram loop a0, a1, a2, a3 (the first points of its four sides).
  virtual void square(R3 a0, R3 a1, R3 a2, R3 a3) = 0;
};

// A loop as a list of sides, each a list of points; each side ends where the next begins.
using LoopView = std::span<const std::span<const R3>>;

// Tessellates the loop into the sink.
void tesselateLoopInto(R res, const Field3& f, LoopView loop, TriSquareSink& sink);

// The pieces of one loop: a triangle for three two-point sides, a rectangle or two triangles
// for a quadrilateral, quadrilaterals along a strip, and otherwise ears cut where the surface is
// flat enough, closed by a fan around a centre pulled onto the surface.
std::vector<TriSquare> tesselateLoop(R res, const Field3& f,
                                     const std::vector<std::vector<R3>>& loop);

}  // namespace sorvane
