// UTF-8 decoding and encoding of script text and script strings.
#include "sorvane/deravuredur/utf8.hpp"

namespace sorvane {

namespace {

// Length of the valid sequence at `i`, or 0 when the byte there starts none.
std::size_t sequenceAt(std::string_view s, std::size_t i, char32_t& out) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned c0 = b(i);
  if (c0 < 0x80) {
    out = c0;
    return 1;
  }
  std::size_t len;
  char32_t cp;
  char32_t min;
  // `min` is the smallest code point that needs this length, so the check after the loop can
  // reject overlong forms: C0 80 decodes to 0, below 0x80.
  if ((c0 & 0xE0) == 0xC0) {
    len = 2, cp = c0 & 0x1F, min = 0x80;
  } else if ((c0 & 0xF0) == 0xE0) {
    len = 3, cp = c0 & 0x0F, min = 0x800;
  } else if ((c0 & 0xF8) == 0xF0) {
    len = 4, cp = c0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // Callers keep `i` below the size, so the subtraction cannot wrap, and passing this test keeps
  // every `b(i + k)` below in bounds.
  if (s.size() - i < len) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const unsigned ck = b(i + k);
    if ((ck & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six low bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (ck & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  out = cp;
  return len;
}

}  // namespace

Utf8Decoded decodeUtf8(std::string_view bytes) {
  Utf8Decoded r;
  // A code point takes at least one byte, so the byte count is an upper bound.
  r.text.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    char32_t cp;
    const std::size_t n = sequenceAt(bytes, i, cp);
    if (n == 0) {
      r.valid = false;
      r.byteOffset = i;
      return r;
    }
    r.text.push_back(cp);
    i += n;
  }
  r.byteOffset = i;
  return r;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // 0x20AC splits into 0x2, 0x02 and 0x2C, giving E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string toUtf8(std::u32string_view text) {
  std::string out;
  // Only a lower bound: non-ASCII characters take two to four bytes and may make the string grow.
  out.reserve(text.size());
  for (char32_t c : text) appendUtf8(out, c);
  return out;
}

std::u32string fromUtf8(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    char32_t cp;
    const std::size_t n = sequenceAt(bytes, i, cp);
    if (n == 0) {
      out.push_back(0xFFFD);
      // Skipping one byte, not the length the lead byte announced, keeps valid text that follows:
      // E2 82 41 gives U+FFFD twice, then 'A'.
      ++i;
    } else {
      out.push_back(cp);
      i += n;
    }
  }
  return out;
}

}  // namespace sorvane
