/// @file
/// The three.js geometry script: a constructor `Shape` of THREE.Geometry objects
/// holding every corner of the mesh as a vertex and one face per triangle.
#pragma once

#include <string>

#include "sorvane/definitions.hpp"
#include "sorvane/export/chunked_text.hpp"
#include "sorvane/export/export.hpp"
#include "sorvane/export/lazy_list.hpp"

namespace sorvane {

/// The script's text: all vertices first, then the faces on one line.
ChunkedText jsTHREE(LazyList<Triangle> mesh);

namespace Export {
/// Writes the script of the mesh that the first argument (such as symbolicGetMesh) makes of the
/// object at resolution res to `path`, with writeTextFile.
template <class Discretiser, class Object>
void writeTHREEJS(Discretiser discretiser, R res, const std::string& path, const Object& object) {
  writeObject(std::move(discretiser), res, jsTHREE, path, object);
}
}  // namespace Export

}  // namespace sorvane
