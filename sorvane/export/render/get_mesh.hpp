// The grid mesher: a 3D field over a box becomes a triangle mesh.
#pragma once

#include "sorvane/definitions.hpp"

namespace sorvane {

// Samples f on the grid from p1 to p2 at resolution res, finds the crossing on every grid edge
// whose ends differ in class, cuts every mixed face into refined segments, joins each cube's
// segments into loops and tessellates them; then drops degenerate triangles and fin pairs.
// The result is the same, bit for bit and in the same order, on any number of threads.
// A count below 1 on any axis gives the empty mesh. Throws sorvane::Error for a resolution of 0
// or not finite, a box with a side that is not finite, a grid too large to build (all before
// any sampling), "unclosed loop in paths given", "out of memory while meshing", and whatever f
// throws.
TriangleMesh getMesh(R3 p1, R3 p2, R res, const Field3& f);

}  // namespace sorvane
