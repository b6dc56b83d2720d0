// The public outline writers: each outlines a 2D object at a resolution with
// symbolicGetContour and writes one file format. The file is created or
// truncated before outlining starts; failures throw sorvane::Error (see
// Export::writeTextFile for what a failed write leaves behind).
#pragma once

#include <string>

#include "sorvane/definitions.hpp"

namespace sorvane {

// SVG 1.1 document of the outlines.
void writeSVG(R res, const std::string& path, const SymbolicObj2& obj);
// Laser-cutter G-code of the outlines; the file stays empty when a point is
// not finite.
void writeGCodeKrunelLaser(R res, const std::string& path, const SymbolicObj2& obj);

}  // namespace sorvane
