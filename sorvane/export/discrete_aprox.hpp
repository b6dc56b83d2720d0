/// @file
/// Approximations of objects chosen by type: one discreteAprox per pair of object type and
/// approximation type (a mesh, outlines, a picture), for the generic writers.
#pragma once

#include <vector>

#include "sorvane/definitions.hpp"
#include "sorvane/export/lazy_list.hpp"

namespace sorvane {

/// The approximation of an object of type Obj as a value of type Approx (a mesh, outlines, a
/// picture), chosen by the two types. Each specialisation has a static
/// discreteAprox(resolution, object) and calls the same way, so it can be handed to the
/// generic writers of namespace Export.
template <class Obj, class Approx>
struct DiscreteAproxable;

/// A 3D object as a triangle mesh: symbolicGetMesh.
template <>
struct DiscreteAproxable<SymbolicObj3, TriangleMesh> {
  /// symbolicGetMesh(res, obj).
  static TriangleMesh discreteAprox(R res, const SymbolicObj3& obj);
  /// symbolicGetMesh(res, obj).
  TriangleMesh operator()(R res, const SymbolicObj3& obj) const { return discreteAprox(res, obj); }
};

/// A 3D object as a mesh with a normal at each corner: every triangle of symbolicGetMesh with
/// the field's unit normals at its corners, computed as the list is read.
template <>
struct DiscreteAproxable<SymbolicObj3, NormedTriangleMesh> {
  /// The normed mesh of obj at resolution res.
  static LazyList<NormedTriangle> discreteAprox(R res, const SymbolicObj3& obj);
  /// The normed mesh of obj at resolution res.
  LazyList<NormedTriangle> operator()(R res, const SymbolicObj3& obj) const {
    return discreteAprox(res, obj);
  }
};

/// A 2D object as outlines: symbolicGetContour.
template <>
struct DiscreteAproxable<SymbolicObj2, std::vector<Polyline>> {
  /// symbolicGetContour(res, obj).
  static std::vector<Polyline> discreteAprox(R res, const SymbolicObj2& obj);
  /// symbolicGetContour(res, obj).
  std::vector<Polyline> operator()(R res, const SymbolicObj2& obj) const {
    return discreteAprox(res, obj);
  }
};

/// The approximation of type Approx of obj at resolution res, such as
/// `discreteAprox<TriangleMesh>(0.1, obj)`.
template <class Approx, class Obj>
auto discreteAprox(R res, const Obj& obj) {
  return DiscreteAproxable<Obj, Approx>::discreteAprox(res, obj);
}

/// The normed mesh an OBJ file carries: the triangles of symbolicGetMesh as positions, with
/// the field's unit normals near each corner, such that the triangles of the file meet along
/// their edges. Errors as symbolicGetMesh.
LazyList<NormedTriangle> objNormedMesh(R res, const SymbolicObj3& obj);

}  // namespace sorvane
