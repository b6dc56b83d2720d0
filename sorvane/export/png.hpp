// The PNG road: a picture computed whole, encoded by libpng, then written to its file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sorvane/definitions.hpp"
#include "sorvane/export/picture.hpp"

namespace sorvane::Export {

// The PNG file of an 8-bit RGBA picture, rows from the top, encoded with libpng's defaults.
std::vector<std::uint8_t> encodePng(const PictureVariant& picture);

// Creates or truncates the file at `path` first (throws if it cannot be opened, before
// anything is computed), then computes the picture and writes its PNG, on the binary road. An
// error while the picture is computed or encoded leaves the file empty and reaches the caller
// unchanged; a failed write or close leaves it empty too.
void writePngFile(const std::string& path, const std::function<PictureVariant()>& picture);

// The PNG road with the picture discretiser(resolution, object).
template <class Discretiser, class Obj>
void writePNG(const Discretiser& discretiser, R resolution, const std::string& path,
              const Obj& obj) {
  writePngFile(path, [&] { return PictureVariant(discretiser(resolution, obj)); });
}

}  // namespace sorvane::Export
