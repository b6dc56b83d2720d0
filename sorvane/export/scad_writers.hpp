// The public OpenSCAD writers: the object tree as OpenSCAD source text, read
// field by field with nothing discretised. The file is created or truncated
// before any text is produced; a node the text cannot express throws
// sorvane::Error and leaves the chunks finished before it.
#pragma once

#include <string>

#include "sorvane/definitions.hpp"

namespace sorvane {

// OpenSCAD text of a 2D object; the resolution changes nothing.
void writeSCAD2(R res, const std::string& path, const SymbolicObj2& obj);
// OpenSCAD text of a 3D object; the resolution is the slice height of ExtrudeRM.
void writeSCAD3(R res, const std::string& path, const SymbolicObj3& obj);

}  // namespace sorvane
