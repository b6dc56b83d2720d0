/// @file
/// The PNG writers, and pictures of objects as approximations for the generic writers.
#pragma once

#include <string>

#include "sorvane/definitions.hpp"
#include "sorvane/export/discrete_aprox.hpp"
#include "sorvane/export/picture.hpp"

namespace sorvane {

/// A 2D object as a 150 x 150 picture, 8-bit RGBA: its box fitted into the square and centred,
/// the inside grey-blue (150, 150, 160) and the outside transparent; the resolution is ignored.
template <>
struct DiscreteAproxable<SymbolicObj2, PictureVariant> {
  /// The picture of obj.
  static PictureVariant discreteAprox(R resolution, const SymbolicObj2& obj);
  /// The picture of obj.
  PictureVariant operator()(R resolution, const SymbolicObj2& obj) const {
    return discreteAprox(resolution, obj);
  }
};

/// A 3D object as a 150 x 150 picture, 8-bit RGBA: a shaded view from its -x side, lit by
/// one light; the resolution is ignored.
template <>
struct DiscreteAproxable<SymbolicObj3, PictureVariant> {
  /// The picture of obj.
  static PictureVariant discreteAprox(R resolution, const SymbolicObj3& obj);
  /// The picture of obj.
  PictureVariant operator()(R resolution, const SymbolicObj3& obj) const {
    return discreteAprox(resolution, obj);
  }
};

/// Writes a 150 x 150 RGBA PNG picture of the object to `path`; the resolution is ignored. The
/// file is created or truncated first and stays empty when the picture cannot be computed.
/// @{
void writePNG2(R resolution, const std::string& path, const SymbolicObj2& obj);
void writePNG3(R resolution, const std::string& path, const SymbolicObj3& obj);
/// @}

}  // namespace sorvane
