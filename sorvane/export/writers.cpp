// The public mesh writers: a discretiser and a formatter bound onto a road.
#include "sorvane/export/writers.hpp"

#include "sorvane/export/binary_stl.hpp"
#include "sorvane/export/discrete_aprox.hpp"
#include "sorvane/export/obj.hpp"
#include "sorvane/export/stl.hpp"
#include "sorvane/export/symbolic_mesh.hpp"
#include "sorvane/export/three_js.hpp"
#include "sorvane/out_of_memory.hpp"

namespace sorvane {

// Binds each public writer to a mesher and to the Export template of the same name, which takes
// the mesher as its first argument.
void writeSTL(R res, const std::string& path, const SymbolicObj3& obj) {
  Export::writeSTL(symbolicGetMesh, res, path, obj);
}

void writeBinSTL(R res, const std::string& path, const SymbolicObj3& obj) try {
  // The try spans the whole body, so exceptions from meshing and from writing both reach the
  // handler, which adds path.
  Export::writeBinSTL(symbolicGetMesh, res, path, obj);
} catch (...) {
  rethrowOutOfMemoryAs("writing", path);
}

void writeOBJ(R res, const std::string& path, const SymbolicObj3& obj) {
  // This format needs corner normals, hence a different mesher from the other writers.
  Export::writeOBJ(objNormedMesh, res, path, obj);
}

void writeTHREEJS(R res, const std::string& path, const SymbolicObj3& obj) {
  Export::writeTHREEJS(symbolicGetMesh, res, path, obj);
}

}  // namespace sorvane
