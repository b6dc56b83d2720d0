// The realisations of the discretisation interface that delegate to the mesher.
#include "sorvane/export/discrete_aprox.hpp"

#include "sorvane/export/mesh_util.hpp"
#include "sorvane/export/normed_mesh.hpp"
#include "sorvane/export/symbolic_mesh.hpp"
#include "sorvane/export/symbolic_obj2.hpp"
#include "sorvane/object_util/get_sorvane.hpp"

namespace sorvane {
namespace {

// Turns symbolic objects into meshes, normed meshes and contours at resolution res by forwarding
// to the mesher. Both normed variants go through normedMeshOf, which gives normedMesh closures for
// the mesh, the field and the work on one triangle; they differ only in the NormedPositions
// passed. The mesh and field closures capture obj by value, so they do not depend on the caller's
// reference.
LazyList<NormedTriangle> normedMeshOf(R res, const SymbolicObj3& obj, NormedPositions positions) {
  return normedMesh(
      res, [res, obj] { return LazyList<Triangle>(symbolicGetMesh(res, obj)); },
      [res, obj] { return symbolicMeshField(res, obj); },
      [](R r, const Field3& f, const Triangle& t) { return normTriangle(r, f, t); }, positions);
}

}  // namespace

TriangleMesh DiscreteAproxable<SymbolicObj3, TriangleMesh>::discreteAprox(R res,
                                                                          const SymbolicObj3& obj) {
  return symbolicGetMesh(res, obj);
}

LazyList<NormedTriangle> DiscreteAproxable<SymbolicObj3, NormedTriangleMesh>::discreteAprox(
    R res, const SymbolicObj3& obj) {
  return normedMeshOf(res, obj, NormedPositions::kPulled);
}

std::vector<Polyline> DiscreteAproxable<SymbolicObj2, std::vector<Polyline>>::discreteAprox(
    R res, const SymbolicObj2& obj) {
  return symbolicGetContour(res, obj);
}

LazyList<NormedTriangle> objNormedMesh(R res, const SymbolicObj3& obj) {
  // Same normals as the NormedTriangleMesh realisation, but the positions stay at the mesher's
  // corners.
  return normedMeshOf(res, obj, NormedPositions::kMesherCorners);
}

}  // namespace sorvane
