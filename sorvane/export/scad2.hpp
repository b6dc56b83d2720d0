/// @file
/// OpenSCAD text of 2D object trees: one call per node, numbers in shortest exponent form,
/// angles in degrees.
#pragma once

#include <string>
#include <vector>

#include "sorvane/definitions.hpp"
#include "sorvane/export/chunked_text.hpp"
#include "sorvane/export/scad_call.hpp"

namespace sorvane {

/// The text of the tree. A node the text cannot express (a rounding radius,
/// outset or shell width that is not zero; a caller's field function) throws
/// sorvane::Error when the text production reaches it.
ScadProducer buildS2(const SymbolicObj2& obj);

/// One argument "[X,Y]" per vertex, in order.
std::vector<TextBuilder> buildPoints(const std::vector<R2>& points);

/// The text of buildS2(obj) at the resolution, as chunks; nothing is read of
/// the tree until the chunks are asked for.
ChunkedText scad2(R res, const SymbolicObj2& obj);

/// 180 / pi as a double: radians to degrees by one multiplication.
inline constexpr R kDegreesPerRadian = 57.29577951308232;

namespace Export {
/// Writes scad2(res, obj) to `path` with writeTextFile: the file is created or truncated before
/// any text is produced, and keeps the chunks finished before a failure.
void writeSCAD2(R res, const std::string& path, const SymbolicObj2& obj);
}  // namespace Export

}  // namespace sorvane
