// PNG encoding through libpng into memory, and the binary road that writes it.
#include "sorvane/export/png.hpp"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "sorvane/export/export.hpp"

namespace sorvane::Export {

namespace {

// libpng reports errors through these callbacks; they longjmp back into encodeRows, so
// nothing with a destructor may live between the setjmp and them.
struct EncoderState {
  std::vector<std::uint8_t>* out;
  char message[200];
};

void onError(png_structp png, png_const_charp msg) {
  auto* state = static_cast<EncoderState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", msg ? msg : "");
  std::longjmp(png_jmpbuf(png), 1);
}

void onWarning(png_structp, png_const_charp) {}

void onWrite(png_structp png, png_bytep data, png_size_t n) {
  auto* state = static_cast<EncoderState*>(png_get_io_ptr(png));
  bool grown = true;
  try {
    state->out->insert(state->out->end(), data, data + n);
  } catch (...) {
    grown = false;
  }
  if (!grown) png_error(png, "out of memory");
}

void onFlush(png_structp) {}

bool encodeRows(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height,
                png_bytepp rows, EncoderState* state) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, state, onWrite, onFlush);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::vector<std::uint8_t> encodePng(const PictureVariant& variant) {
  const Picture& pic = std::get<ImageRGBA8>(variant).picture;
  // PNG sides are 1 ... 2^31 - 1 pixels; the buffer must hold every pixel.
  if (pic.width <= 0 || pic.height <= 0 ||
      static_cast<std::size_t>(pic.width) >
          std::numeric_limits<std::size_t>::max() / 4 / static_cast<std::size_t>(pic.height) ||
      pic.data.size() != 4 * static_cast<std::size_t>(pic.width) * pic.height) {
    throw Error("PNG encoding: picture size does not match its buffer");
  }
  std::vector<std::uint8_t> out;
  std::vector<png_bytep> rows(pic.height);
  const std::size_t stride = 4 * static_cast<std::size_t>(pic.width);
  // libpng only reads the rows; its interface is not const-correct.
  auto* base = const_cast<std::uint8_t*>(pic.data.data());
  for (int y = 0; y < pic.height; ++y) rows[y] = base + stride * y;

  EncoderState state{&out, {}};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, onError, onWarning);
  if (!png) throw Error("PNG encoding: cannot create the encoder");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw Error("PNG encoding: cannot create the encoder");
  }
  const bool ok = encodeRows(png, info, static_cast<png_uint_32>(pic.width),
                             static_cast<png_uint_32>(pic.height), rows.data(), &state);
  png_destroy_write_struct(&png, &info);
  if (!ok) throw Error(std::string("PNG encoding: ") + state.message);
  return out;
}

void writePngFile(const std::string& path, const std::function<PictureVariant()>& picture) {
  // The whole picture and its encoding exist before the file sees a byte; the binary road
  // leaves the file empty after any failure.
  writeBinaryFile(path, ChunkedBytes([&picture](ChunkStore& store) {
                    const std::vector<std::uint8_t> bytes = encodePng(picture());
                    if (bytes.empty()) return;
                    std::memcpy(store.reserve(bytes.size()), bytes.data(), bytes.size());
                    store.commit(bytes.size());
                  }));
}

}  // namespace sorvane::Export
