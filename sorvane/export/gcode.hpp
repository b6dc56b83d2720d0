/// @file
/// Laser-cutter G-code of outline polylines: a fixed header, one cut per
/// polyline from the smallest to the largest, a fixed footer.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sorvane/definitions.hpp"
#include "sorvane/export/chunked_text.hpp"
#include "sorvane/export/export.hpp"

namespace sorvane {

/// The whole program, in millimetres (G21); coordinates in four fixed decimals, polylines sorted
/// stably by the larger side of their box, empty ones skipped. A laser cutter
/// must never see a coordinate that is NaN or infinite: all points are checked
/// before any text, and such a point throws sorvane::Error with no chunk given.
ChunkedText krunelLaserGCode(std::vector<Polyline> polylines);

namespace Export {
/// Writes krunelLaserGCode of the outlines that the first argument (such as
/// symbolicGetContour) makes of the object at resolution res to `path`, with writeTextFile.
template <class Discretiser, class Object>
void writeGCodeKrunelLaser(Discretiser discretise, R res, const std::string& path,
                           const Object& obj) {
  writeObject(std::move(discretise), res, krunelLaserGCode, path, obj);
}
}  // namespace Export

}  // namespace sorvane
