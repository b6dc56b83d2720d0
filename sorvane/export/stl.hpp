/// @file
/// ASCII STL: the facet normal of a triangle and the text of a mesh.
#pragma once

#include <string>

#include "sorvane/definitions.hpp"
#include "sorvane/export/chunked_text.hpp"
#include "sorvane/export/export.hpp"
#include "sorvane/export/lazy_list.hpp"

namespace sorvane {

/// The unit normal of the triangle's plane, oriented by the corner order:
/// (b - a) x (c - a) times 1 / sqrt of its squared length. Three NaNs when the
/// cross product is exactly zero.
R3 facetNormal(const Triangle& t);

/// The ASCII STL text of the mesh: one facet per triangle, numbers in shortest exponent form
/// ("1.0e0"). The mesh is read front to back as the text is produced.
ChunkedText stl(LazyList<Triangle> mesh);

namespace Export {
/// Writes the STL text of the mesh that the first argument (such as symbolicGetMesh) makes of
/// the object at resolution res to `path`, with writeTextFile.
template <class Discretiser, class Object>
void writeSTL(Discretiser discretiser, R res, const std::string& path, const Object& object) {
  writeObject(std::move(discretiser), res, stl, path, object);
}
}  // namespace Export

}  // namespace sorvane
