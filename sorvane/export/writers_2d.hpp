/// @file
/// The outline writers: each outlines a 2D object with symbolicGetContour at a resolution and
/// writes one file format, in millimetres. The file is created or truncated before outlining
/// starts. The resolution is that of symbolicGetContour, with its errors: NaN or an infinity
/// throws, 0 throws where the object is sampled, a negative one gives no outline of a sampled
/// object. Failures throw sorvane::Error (see Export::writeTextFile for what a failed write
/// leaves behind).
#pragma once

#include <string>

#include "sorvane/definitions.hpp"

namespace sorvane {

/// Writes an SVG 1.1 document of the outlines to `path` (see svg): sized in millimetres, one
/// unit a millimetre, y upwards. An object without any outline point throws sorvane::Error
/// "maximum: empty list", leaving the file empty.
void writeSVG(R res, const std::string& path, const SymbolicObj2& obj);
/// Writes laser-cutter G-code of the outlines to `path` (see krunelLaserGCode), in millimetres
/// (G21). The file stays empty when a point is not finite.
void writeGCodeKrunelLaser(R res, const std::string& path, const SymbolicObj2& obj);

}  // namespace sorvane
