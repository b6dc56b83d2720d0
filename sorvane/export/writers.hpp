// The public mesh writers: each meshes a 3D object at a resolution and writes
// one file format. The file is created or truncated before meshing starts;
// failures throw sorvane::Error (see Export::writeTextFile for what a failed
// write leaves behind), running out of memory included: "out of memory while
// meshing", or "... while writing <path>" past the mesher.
#pragma once

#include <string>

#include "sorvane/definitions.hpp"

namespace sorvane {

// ASCII STL of symbolicGetMesh(res, obj).
void writeSTL(R res, const std::string& path, const SymbolicObj3& obj);
// Binary STL of symbolicGetMesh(res, obj); the file stays empty on failure.
void writeBinSTL(R res, const std::string& path, const SymbolicObj3& obj);
// Wavefront OBJ of the mesh with field normals at the corners.
void writeOBJ(R res, const std::string& path, const SymbolicObj3& obj);
// three.js geometry script of symbolicGetMesh(res, obj).
void writeTHREEJS(R res, const std::string& path, const SymbolicObj3& obj);

}  // namespace sorvane
