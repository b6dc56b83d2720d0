// Test helpers: PNG files read back through libpng, checked by pngcheck, and file contents.
#pragma once

#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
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

inline std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh scratch path for one test, under the build's temporary directory.
inline std::string scratchPath(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/sorvane_" + std::to_string(::getpid()) + "_" + name;
}

}  // namespace sorvane::testing
