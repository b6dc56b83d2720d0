// Binary STL.
#include "sorvane/export/binary_stl.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "sorvane/export/stl.hpp"
#include "sorvane/parallel.hpp"

namespace sorvane {
namespace {

// Serialises a triangle mesh as binary STL into a ChunkStore. The producer that binaryStl wraps
// counts the mesh first, commits 84 bytes of header and count, then has binaryStl_go append the
// records. The header leaves its chunk open, so it shares a chunk with the first records.
static_assert(std::endian::native == std::endian::little, "records are written as in memory");

constexpr std::size_t kRecordBytes = 50;
// Records between two chunk ends.
constexpr std::size_t kRecordsPerChunk = 1024;

inline char* putFloat(char* p, R x) {
  // Rounds to nearest, ties to even; NaN stays a quiet NaN with its sign.
  float f = static_cast<float>(x);
  std::memcpy(p, &f, 4);
  return p + 4;
}

inline char* putPoint(char* p, R3 v) {
  p = putFloat(p, v.x);
  p = putFloat(p, v.y);
  return putFloat(p, v.z);
}

// The record of t at p: the facet normal and the corners as 32-bit floats, then a zero 16-bit
// attribute.
inline void putRecord(char* p, const Triangle& t) {
  p = putPoint(p, facetNormal(t));
  p = putPoint(p, t.a);
  p = putPoint(p, t.b);
  p = putPoint(p, t.c);
  p[0] = 0;
  p[1] = 0;
}

// Records in a run long enough to be written from all threads.
constexpr std::size_t kParallelRecords = 8 * kRecordsPerChunk;
// Records of a long run written at once: a few megabytes.
constexpr std::size_t kSliceRecords = 64 * kRecordsPerChunk;

}  // namespace

void BinaryStlRecords::header(std::size_t n) {
  if (n > 0xffffffffu)
    throw Error("binaryStl: " + std::to_string(n) + " triangles do not fit 32 bits");
  char* p = out_.reserve(84);
  std::memcpy(p, binaryStl_bs.data(), 80);
  std::uint32_t count = static_cast<std::uint32_t>(n);
  std::memcpy(p + 80, &count, 4);
  out_.commit(84);
}

void BinaryStlRecords::add(std::span<const Triangle> ts) {
  const std::size_t n = ts.size();
  if (n < kParallelRecords) {
    for (const Triangle& t : ts) {
      putRecord(out_.reserve(kRecordBytes), t);
      out_.commit(kRecordBytes);
      if (++written_ % kRecordsPerChunk == 0) {
        out_.closeChunk();
        out_.maybeDrain();
      }
    }
    return;
  }
  // A long run is written from all threads, as each record depends on its triangle alone; its
  // chunks end where one record after another would end them. It goes a slice at a time, drained
  // in between, so that a whole mesh handed over at once is not held again as its records.
  for (std::size_t from = 0; from < n; from += kSliceRecords) {
    const std::span<const Triangle> slice = ts.subspan(from, std::min(kSliceRecords, n - from));
    const std::size_t m = slice.size();
    char* p = out_.reserve(m * kRecordBytes);
    const std::size_t base = out_.size();
    parallelFor((m + kRecordsPerChunk - 1) / kRecordsPerChunk, [&](std::size_t b) {
      for (std::size_t i = b * kRecordsPerChunk; i < std::min(m, (b + 1) * kRecordsPerChunk); ++i)
        putRecord(p + i * kRecordBytes, slice[i]);
    });
    out_.commit(m * kRecordBytes);
    for (std::size_t k = kRecordsPerChunk - 1 - written_ % kRecordsPerChunk; k < m;
         k += kRecordsPerChunk)
      out_.closeChunkAt(base + (k + 1) * kRecordBytes);
    written_ += m;
    out_.maybeDrain();
  }
}

void binaryStl_go(const LazyList<Triangle>& mesh, ChunkStore& out) {
  BinaryStlRecords records(out);
  for (std::size_t i = 0; mesh.has(i); ++i) records.add(std::span<const Triangle>(&mesh[i], 1));
  records.end();
}

ChunkedBytes binaryStl(LazyList<Triangle> mesh) {
  return ChunkedBytes([mesh](ChunkStore& out) {
    std::size_t n = mesh.size();
    BinaryStlRecords(out).header(n);
    binaryStl_go(mesh, out);
  });
}

}  // namespace sorvane
