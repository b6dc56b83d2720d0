// UTF-8 decoding and encoding of script text and script strings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvane {

// Where decoding stopped: the whole text was valid when `valid` holds;
// otherwise `byteOffset` is the first byte that starts no valid sequence.
struct Utf8Decoded {
  std::u32string text;  // the code points before the first invalid byte
  bool valid = true;
  std::size_t byteOffset = 0;
};

// Decodes strictly: overlong forms, surrogates and values above U+10FFFF are invalid.
Utf8Decoded decodeUtf8(std::string_view bytes);

void appendUtf8(std::string& out, char32_t c);
std::string toUtf8(std::u32string_view text);
// Decodes text known to be valid; an invalid byte becomes U+FFFD.
std::u32string fromUtf8(std::string_view bytes);

}  // namespace sorvane
