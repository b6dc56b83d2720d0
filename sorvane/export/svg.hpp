// SVG 1.1 document of outline polylines: one polyline element each in one
// styled group, sized in millimetres, shifted positive and flipped upright.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sorvane/definitions.hpp"
#include "sorvane/export/chunked_text.hpp"
#include "sorvane/export/export.hpp"

namespace sorvane {

// The whole document. Without any point the bounds do not exist: the text
// fails with sorvane::Error "maximum: empty list" when the width is reached.
// A coordinate that is NaN or infinite is refused before any text: the text
// fails with sorvane::Error, as the G-code writer's does, and gives no chunk.
ChunkedText svg(std::vector<Polyline> polylines);

namespace Export {
// The text road with svg(discretise(res, obj)).
template <class Discretiser, class Object>
void writeSVG(Discretiser discretise, R res, const std::string& path, const Object& obj) {
  writeObject(std::move(discretise), res, svg, path, obj);
}
}  // namespace Export

}  // namespace sorvane
