// The discretisation interface: one realisation of discreteAprox per pair of
// object type and approximation type, chosen where a writer is bound.
#pragma once

#include <vector>

#include "sorvane/definitions.hpp"
#include "sorvane/export/lazy_list.hpp"

namespace sorvane {

// Each realisation has discreteAprox(resolution, object) and is callable the
// same way as a discretiser.
template <class Obj, class Approx>
struct DiscreteAproxable;

// symbolicGetMesh, unchanged.
template <>
struct DiscreteAproxable<SymbolicObj3, TriangleMesh> {
  static TriangleMesh discreteAprox(R res, const SymbolicObj3& obj);
  TriangleMesh operator()(R res, const SymbolicObj3& obj) const { return discreteAprox(res, obj); }
};

// normTriangle(res, getSorvane3(obj), t) for every triangle t of the mesh, on demand.
template <>
struct DiscreteAproxable<SymbolicObj3, NormedTriangleMesh> {
  static LazyList<NormedTriangle> discreteAprox(R res, const SymbolicObj3& obj);
  LazyList<NormedTriangle> operator()(R res, const SymbolicObj3& obj) const {
    return discreteAprox(res, obj);
  }
};

// symbolicGetContour, unchanged.
template <>
struct DiscreteAproxable<SymbolicObj2, std::vector<Polyline>> {
  static std::vector<Polyline> discreteAprox(R res, const SymbolicObj2& obj);
  std::vector<Polyline> operator()(R res, const SymbolicObj2& obj) const {
    return discreteAprox(res, obj);
  }
};

template <class Approx, class Obj>
auto discreteAprox(R res, const Obj& obj) {
  return DiscreteAproxable<Obj, Approx>::discreteAprox(res, obj);
}

// The normed mesh an OBJ file carries: the mesher's own corners as positions,
// with the normals that normTriangle samples at its pulled points, so that the
// triangles of the file meet along their edges.
LazyList<NormedTriangle> objNormedMesh(R res, const SymbolicObj3& obj);

}  // namespace sorvane
