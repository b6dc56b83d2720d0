/// @file
/// The mesh writers: each meshes a 3D object with symbolicGetMesh at a resolution and writes one
/// file format. Coordinates are written as they are; STL and OBJ have no unit of their own, and
/// the programs that read them (slicers, for one) take them as millimetres.
///
/// The file is created or truncated before meshing starts. The resolution is that of
/// symbolicGetMesh, with its errors: 0, NaN or an infinity throws, a negative one writes a file
/// without triangles, a tiny one throws "getMesh: the grid is too large to build: ...". Meshing and
/// formatting run on every thread of the current TBB arena (see symbolicGetMesh to limit them);
/// the bytes are the same on any number of threads. Failures throw sorvane::Error (see
/// Export::writeTextFile for what a failed write leaves behind), running out of memory
/// included: "out of memory while meshing", or "... while writing <path>" past the mesher.
#pragma once

#include <string>

#include "sorvane/definitions.hpp"

namespace sorvane {

/// Writes the ASCII STL of symbolicGetMesh(res, obj) to `path`: one facet per triangle with its
/// normal, numbers in shortest exponent form. About 300 bytes a triangle, six times the binary
/// form.
void writeSTL(R res, const std::string& path, const SymbolicObj3& obj);
/// Writes the binary STL of symbolicGetMesh(res, obj) to `path`: 50 bytes a triangle, 32-bit
/// floats. On any failure the file is left empty.
void writeBinSTL(R res, const std::string& path, const SymbolicObj3& obj);
/// Writes the Wavefront OBJ of symbolicGetMesh(res, obj) to `path`, with a normal at each corner
/// taken from the field's slope there, so that shading is smooth.
void writeOBJ(R res, const std::string& path, const SymbolicObj3& obj);
/// Writes a three.js geometry script of symbolicGetMesh(res, obj) to `path` (see jsTHREE).
void writeTHREEJS(R res, const std::string& path, const SymbolicObj3& obj);

}  // namespace sorvane
