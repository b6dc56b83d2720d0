/// @file
/// SVG 1.1 document of outline polylines: one polyline element each in one styled group, sized
/// in millimetres, shifted positive and flipped upright.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sorvane/definitions.hpp"
#include "sorvane/export/chunked_text.hpp"
#include "sorvane/export/export.hpp"

namespace sorvane {

/// The whole document: one unit a millimetre, the drawing's box grown by 0.5 on every side,
/// moved to start at (0, 0) and flipped so that y points up; points in shortest exponent form,
/// blue strokes 1 wide, no fill. Without any point the bounds do not exist: the text
/// fails with sorvane::Error "maximum: empty list" when the width is reached.
/// A coordinate that is NaN or infinite is refused before any text: the text
/// fails with sorvane::Error, as the G-code writer's does, and gives no chunk.
ChunkedText svg(std::vector<Polyline> polylines);

namespace Export {
/// Writes svg of the outlines that the first argument (such as symbolicGetContour) makes of
/// the object at resolution res to `path`, with writeTextFile.
template <class Discretiser, class Object>
void writeSVG(Discretiser discretise, R res, const std::string& path, const Object& obj) {
  writeObject(std::move(discretise), res, svg, path, obj);
}
}  // namespace Export

}  // namespace sorvane
