// The public mesh writers: a discretiser and a formatter bound onto a road.
#include "sorvane/export/writers.hpp"

#include "sorvane/export/binary_stl.hpp"
#include "sorvane/export/discrete_aprox.hpp"
#include "sorvane/export/export.hpp"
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
  // The records are written as the mesher hands the triangles out, so the whole mesh is never
  // held as one list on top of the blocks it is made from.
  Export::writeBinaryFile(path, ChunkedBytes([&](ChunkStore& store) {
                            BinaryStlRecords records(store);
                            symbolicStreamMesh(
                                res, obj, [&](std::size_t n) { records.header(n); },
                                [&](std::span<const Triangle> ts) { records.add(ts); });
                            records.end();
                          }));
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
