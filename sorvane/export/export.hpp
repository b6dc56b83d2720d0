// The file roads every writer goes through (text and binary), and the generic
// writers that bind a discretiser and a formatter onto the text road.
#pragma once

#include <string>
#include <utility>

#include "sorvane/definitions.hpp"
#include "sorvane/export/chunked_text.hpp"
#include "sorvane/out_of_memory.hpp"

namespace sorvane {

// Bytes as chunks: the same machinery as text, the characters being bytes.
using ChunkedBytes = ChunkedText;

namespace Export {

// The text road: creates or truncates the file before anything of the content
// is computed, then writes the chunks as they are finished, in large writes.
// An unopenable path throws before the content runs. A failing content leaves
// the file holding exactly the chunks finished before the failure, and its
// error goes on unchanged; running out of memory is Error "out of memory while
// writing <path>"; a failing write or close throws too. The file is closed in
// every case.
void writeTextFile(const std::string& path, const ChunkedText& content);

// The binary road: the same steps, bytes written as they are, except that any failure after
// the file is opened (of the content, a write or the close) leaves it at zero length.
void writeBinaryFile(const std::string& path, const ChunkedBytes& content);

// A function from an object to formatter(discretiser(res, object)); the
// discretisation runs only when the text's chunks are asked for. Running out of
// memory there is Error "out of memory while formatting" (or the discretiser's
// own error, such as "out of memory while meshing").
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

// The text road with the content formatter(discretiser(res, object)).
template <class Discretiser, class Formatter, class Object>
void writeObject(Discretiser discretiser, R res, Formatter formatter, const std::string& path,
                 const Object& object) try {
  writeTextFile(path, formatObject(std::move(discretiser), res, std::move(formatter))(object));
} catch (...) {
  rethrowOutOfMemoryAs("writing", path);
}

}  // namespace Export
}  // namespace sorvane
