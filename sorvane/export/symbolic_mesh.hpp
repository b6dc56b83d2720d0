// The mesh front end: any 3D object becomes a triangle mesh at a resolution.
#pragma once

#include "sorvane/definitions.hpp"

namespace sorvane {

// The mesh of obj at resolution res: its field sampled over its box grown by a tenth on every
// side. A rounded union's members that come within the rounding radius of no other member are
// meshed alone over their own boxes and come first, in member order; the rest follow as one
// union. A resolution that is NaN or infinite is refused first, with getMesh's message; errors
// of the box, the field and the mesher pass through; running out of memory is Error "out of
// memory while meshing".
TriangleMesh symbolicGetMesh(R res, const SymbolicObj3& obj);

// The field of obj, bit for bit, pruned as the mesher prunes it at resolution res over its
// grown box, so that sampling near the mesh evaluates only the members that decide there.
Field3 symbolicMeshField(R res, const SymbolicObj3& obj);

}  // namespace sorvane
