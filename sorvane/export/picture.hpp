/// @file
/// Colours, RGBA pictures and the tagged picture that the PNG writers encode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

namespace sorvane {

/// Four 8-bit channels: red, green, blue, alpha.
struct Colour {
  /// Red, green, blue and alpha (255 opaque).
  /// @{
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  /// @}
  friend bool operator==(const Colour&, const Colour&) = default;
};

/// Width x height pixels; pixel (x, y), x from the left and y from the top, at bytes
/// 4 * (y * width + x) ... + 3 in the order red, green, blue, alpha.
struct Picture {
  int width = 0;                   ///< Pixels across.
  int height = 0;                  ///< Pixels down.
  std::vector<std::uint8_t> data;  ///< 4 * width * height bytes, row by row from the top.

  /// The colour of pixel (x, y), x from the left and y from the top.
  Colour pixel(int x, int y) const {
    const std::size_t at = 4 * (static_cast<std::size_t>(y) * width + x);
    return {data[at], data[at + 1], data[at + 2], data[at + 3]};
  }
};

/// The side in pixels of every picture the library renders.
inline constexpr int pictureSide = 150;
/// The bytes of a rendered picture's pixels.
inline constexpr int pictureByteCount = pictureSide * pictureSide * 4;
static_assert(pictureByteCount == 90000);

/// The 8-bit RGBA pixel format, the only one that occurs.
struct ImageRGBA8 {
  Picture picture;  ///< The pixels.
};

/// A picture tagged with its pixel format.
using PictureVariant = std::variant<ImageRGBA8>;

/// Tags a picture as 8-bit RGBA; the buffer is moved, not copied.
inline PictureVariant dynamicImage(Picture picture) { return ImageRGBA8{std::move(picture)}; }

}  // namespace sorvane
