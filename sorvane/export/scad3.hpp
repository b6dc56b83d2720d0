/// @file
/// OpenSCAD text of 3D object trees: one call per node, numbers in shortest exponent form,
/// angles in degrees, profiles by the 2D text, ExtrudeRM as a union of twisted slices.
#pragma once

#include <string>

#include "sorvane/definitions.hpp"
#include "sorvane/export/chunked_text.hpp"
#include "sorvane/export/scad_call.hpp"

namespace sorvane {

/// The text of the tree. A node the text cannot express throws sorvane::Error
/// when the text production reaches it: Rotate3V, a rounding radius, outset or
/// shell width that is not zero, caller fields, RotateExtrude, ExtrudeOnEdgeOf,
/// an ExtrudeRM other than twisted with a constant height, or one whose
/// resolution is not a positive finite number.
ScadProducer buildS3(const SymbolicObj3& obj);

/// The text of buildS3(obj) at the resolution, as chunks; nothing is read of
/// the tree until the chunks are asked for.
ChunkedText scad3(R res, const SymbolicObj3& obj);

/// ExtrudeRM slices more than this many fail instead of writing without end.
inline constexpr R kMaxScadSlices = 1e6;

namespace Export {
/// Writes scad3(res, obj) to `path` with writeTextFile: the file is created or truncated before
/// any text is produced, and keeps the chunks finished before a failure.
void writeSCAD3(R res, const std::string& path, const SymbolicObj3& obj);
}  // namespace Export

}  // namespace sorvane
