// The public picture writers and the picture realisations of the discretisation interface.
#pragma once

#include <string>

#include "sorvane/definitions.hpp"
#include "sorvane/export/discrete_aprox.hpp"
#include "sorvane/export/picture.hpp"

namespace sorvane {

// renderPicture2 of the object as 8-bit RGBA; the resolution is ignored.
template <>
struct DiscreteAproxable<SymbolicObj2, PictureVariant> {
  static PictureVariant discreteAprox(R resolution, const SymbolicObj2& obj);
  PictureVariant operator()(R resolution, const SymbolicObj2& obj) const {
    return discreteAprox(resolution, obj);
  }
};

// renderPicture3 of the object as 8-bit RGBA; the resolution is ignored.
template <>
struct DiscreteAproxable<SymbolicObj3, PictureVariant> {
  static PictureVariant discreteAprox(R resolution, const SymbolicObj3& obj);
  PictureVariant operator()(R resolution, const SymbolicObj3& obj) const {
    return discreteAprox(resolution, obj);
  }
};

// Write the 150 x 150 RGBA PNG of the object; the resolution is ignored. The file is
// created or truncated first and stays empty when the picture cannot be computed.
void writePNG2(R resolution, const std::string& path, const SymbolicObj2& obj);
void writePNG3(R resolution, const std::string& path, const SymbolicObj3& obj);

}  // namespace sorvane
