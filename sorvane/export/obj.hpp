/// @file
/// Wavefront OBJ: all vertex positions, then all vertex normals, then one face
/// per triangle referring to both.
#pragma once

#include <string>

#include "sorvane/definitions.hpp"
#include "sorvane/export/chunked_text.hpp"
#include "sorvane/export/export.hpp"
#include "sorvane/export/lazy_list.hpp"

namespace sorvane {

/// The file's text, numbers in shortest exponent form. The face of triangle t is "f k//k k+1//k+1
/// k+2//k+2 " with k = 3t + 1, so that readers pair each position with its normal.
ChunkedText obj(LazyList<NormedTriangle> mesh);

namespace Export {
/// Writes the OBJ text of the normed mesh that the first argument (such as objNormedMesh) makes
/// of the object at resolution res to `path`, with writeTextFile.
template <class Discretiser, class Object>
void writeOBJ(Discretiser discretiser, R res, const std::string& path, const Object& object) {
  writeObject(std::move(discretiser), res, obj, path, object);
}
}  // namespace Export

}  // namespace sorvane
