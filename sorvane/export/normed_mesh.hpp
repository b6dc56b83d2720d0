// The normed mesh: every triangle of a mesh with a field normal at each corner,
// computed on demand and once.
#pragma once

#include <functional>

#include "sorvane/definitions.hpp"
#include "sorvane/export/lazy_list.hpp"

namespace sorvane {

// Where the corners of a normed triangle come from.
enum class NormedPositions {
  kPulled,         // as the norming function returns them
  kMesherCorners,  // the mesh's own corners, with the normals sampled at the pulled points
};

using NormTriangleFn = std::function<NormedTriangle(R, const Field3&, const Triangle&)>;

// The list of norm(res, field, t) for every triangle t of mesh(), in mesh order.
// The mesh is asked for when the first element is read and walked a batch
// ahead of the list, whose triangles are normed on all threads (norm is called
// from several threads at once); the field is built once, when the first
// triangle is normed, and never for an empty mesh. Errors of all three reach
// the reader unchanged, at the element where a one by one walk meets them.
LazyList<NormedTriangle> normedMesh(R res, std::function<LazyList<Triangle>()> mesh,
                                    std::function<Field3()> field, NormTriangleFn norm,
                                    NormedPositions positions);

}  // namespace sorvane
