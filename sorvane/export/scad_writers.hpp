/// @file
/// The OpenSCAD writers: the object tree as OpenSCAD source text, node by node, with nothing
/// meshed. Angles are written in degrees, lengths as they are. The file is created or truncated
/// before any text is produced; a node the text cannot express throws
/// sorvane::Error and leaves the chunks finished before it.
#pragma once

#include <string>

#include "sorvane/definitions.hpp"

namespace sorvane {

/// Writes the OpenSCAD text of a 2D object (see scad2) to `path`; the resolution changes
/// nothing. A rounding radius, outset or shell width other than 0, or a caller's field, throws
/// sorvane::Error "cannot provide roundness when exporting openscad; unsupported in target
/// format.".
void writeSCAD2(R res, const std::string& path, const SymbolicObj2& obj);
/// Writes the OpenSCAD text of a 3D object (see scad3) to `path`; the resolution is the slice
/// height of an ExtrudeRM and changes nothing else. Throws for the nodes scad3 cannot express.
void writeSCAD3(R res, const std::string& path, const SymbolicObj3& obj);

}  // namespace sorvane
