// Test helpers: PNG files read back through libpng and checked by pngcheck.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "sorvane/export/picture.hpp"

namespace sorvane::testing {

// Decodes a PNG file as 8-bit RGBA; width 0 when libpng rejects it.
inline Picture readPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> data(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, data.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  return {static_cast<int>(image.width), static_cast<int>(image.height), std::move(data)};
}

// Whether pngcheck accepts the file.
inline bool pngcheckAccepts(const std::string& path) {
  const std::string cmd = "pngcheck -q '" + path + "' > /dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

}  // namespace sorvane::testing
