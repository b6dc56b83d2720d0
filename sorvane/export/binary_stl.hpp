/// @file
/// Binary STL: an 80-byte header, the triangle count and one 50-byte record per
/// triangle, all little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>

#include "sorvane/definitions.hpp"
#include "sorvane/export/chunked_text.hpp"
#include "sorvane/export/export.hpp"
#include "sorvane/export/lazy_list.hpp"

namespace sorvane {

/// The header: 80 zero bytes.
inline constexpr std::array<char, 80> binaryStl_bs{};

/// Writes binary STL into a store, the bytes binaryStl makes: header once, then add for the
/// triangles in order, then end. A chunk ends after every 1024 records, however the triangles
/// are split between calls. The count given to header is not checked against those added.
class BinaryStlRecords {
 public:
  /// Writes into `out`, which must outlive it.
  explicit BinaryStlRecords(ChunkStore& out) : out_(out) {}
  /// The 84-byte header of a file of n triangles; sorvane::Error beyond 2^32 - 1.
  void header(std::size_t n);
  /// The 50-byte records of the triangles (as binaryStl_go writes them), after those added
  /// before. Out of memory is std::bad_alloc; an error of the store's consumer goes on unchanged.
  void add(std::span<const Triangle> ts);
  /// Ends the last chunk.
  void end() { out_.closeChunk(); }

 private:
  ChunkStore& out_;
  std::size_t written_ = 0;
};

/// Appends the records of the triangles in order to `out`: the facet normal (see facetNormal)
/// and the corners a, b, c as 32-bit floats, then a zero 16-bit attribute.
void binaryStl_go(const LazyList<Triangle>& mesh, ChunkStore& out);

/// The file's bytes. The whole mesh is computed, and its count checked against 2^32 - 1
/// (sorvane::Error beyond), before the first byte exists.
ChunkedBytes binaryStl(LazyList<Triangle> mesh);

namespace Export {
/// Writes binary STL of the mesh that the first argument (such as symbolicGetMesh) makes of
/// the object at resolution res to `path`, with writeBinaryFile: the file is empty on failure.
template <class Discretiser, class Object>
void writeBinSTL(Discretiser discretiser, R res, const std::string& path, const Object& object) {
  writeBinaryFile(
      path, ChunkedBytes([discretiser = std::move(discretiser), res, object](ChunkStore& store) {
        binaryStl(discretiser(res, object)).produceInto(store);
      }));
}
}  // namespace Export

}  // namespace sorvane
