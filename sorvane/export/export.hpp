/// @file
/// Writing a computed text or byte stream to a file, as every writer does, and the generic
/// writers that bind a meshing or outlining function and a formatter onto it.
#pragma once

#include <string>
#include <utility>

#include "sorvane/definitions.hpp"
#include "sorvane/export/chunked_text.hpp"
#include "sorvane/out_of_memory.hpp"

namespace sorvane {

/// Bytes as chunks: a ChunkedText whose characters are bytes.
using ChunkedBytes = ChunkedText;

namespace Export {

/// Writes a text to a file: creates or truncates the file before anything of the content
/// is computed, then writes the chunks as they are finished, in large writes.
/// An unopenable path throws before the content runs. A failing content leaves
/// the file holding exactly the chunks finished before the failure, and its
/// error goes on unchanged; running out of memory is Error "out of memory while
/// writing <path>"; a failing write or close throws too. The file is closed in
/// every case.
void writeTextFile(const std::string& path, const ChunkedText& content);

/// Writes bytes to a file: the same steps as writeTextFile, bytes written as they are, except that
/// any failure after the file is opened (of the content, a write or the close) leaves it at zero
/// length.
void writeBinaryFile(const std::string& path, const ChunkedBytes& content);

/// A function from an object to its text: the formatter applied to what the first argument, a
/// meshing or outlining function such as symbolicGetMesh, makes of the object at resolution
/// res. Meshing runs only when the text's chunks are asked for. Running out of memory there is
/// Error "out of memory while formatting" (or the mesher's own error, such as "out of memory while
/// meshing").
template <class Discretiser, class Formatter>
auto formatObject(Discretiser discretiser, R res, Formatter formatter) {
  return [discretiser = std::move(discretiser), res,
          formatter = std::move(formatter)](const auto& object) {
    return ChunkedText([discretiser, res, formatter, object](ChunkStore& store) {
      try {
        ChunkedText text = formatter(discretiser(res, object));
        text.produceInto(store);
      } catch (...) {
        rethrowOutOfMemoryAs("formatting");
      }
    });
  };
}

/// Writes the text of formatObject to `path` with writeTextFile; running out of
/// memory is Error "out of memory while writing <path>" unless an inner step named it.
template <class Discretiser, class Formatter, class Object>
void writeObject(Discretiser discretiser, R res, Formatter formatter, const std::string& path,
                 const Object& object) try {
  writeTextFile(path, formatObject(std::move(discretiser), res, std::move(formatter))(object));
} catch (...) {
  rethrowOutOfMemoryAs("writing", path);
}

}  // namespace Export
}  // namespace sorvane
