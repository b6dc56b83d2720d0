// Wavefront OBJ.
#include "sorvane/export/obj.hpp"

#include <cstdint>
#include <cstring>

#include "sorvane/export/format_each.hpp"
#include "sorvane/export/text_builder.hpp"
#include "sorvane/number_styles.hpp"

namespace sorvane {
namespace {

// Formats the mesh as three sections, positions, normals and faces, where the faces refer to the
// other two by line number alone. The limits here bound what one item may write: a normal line
// needs 6 characters besides its numbers, a face 12.
constexpr std::size_t kMaxLineChars = 8 + 3 * kMaxBfChars;
constexpr std::size_t kMaxFaceChars = 16 + 6 * kMaxIntChars;

// "v x y z\n" or "vn x y z\n".
inline char* putLine(char* p, const char* tag, std::size_t tagLen, R3 v) {
  std::memcpy(p, tag, tagLen);
  p = writeBf(p + tagLen, v.x);
  *p++ = ' ';
  p = writeBf(p, v.y);
  *p++ = ' ';
  p = writeBf(p, v.z);
  *p++ = '\n';
  return p;
}

template <bool kNormals>
TextBuilder section(const LazyList<NormedTriangle>& mesh) {
  return writerText([mesh](TextSink& sink) {
    // One item is a whole triangle, hence room for three lines.
    appendEach(sink, mesh, 3 * kMaxLineChars, [](const NormedTriangle& t, char* p) {
      for (const auto* corner : {&t.a, &t.b, &t.c}) {
        if constexpr (kNormals) {
          p = putLine(p, "vn ", 3, corner->second);
        } else {
          p = putLine(p, "v ", 2, corner->first);
        }
      }
      return p;
    });
  });
}

// "k//k ": a position and the normal written in the same place.
inline char* putCorner(char* p, std::int64_t k) {
  p = writeInt(p, k);
  *p++ = '/';
  *p++ = '/';
  p = writeInt(p, k);
  *p++ = ' ';
  return p;
}

}  // namespace

ChunkedText obj(LazyList<NormedTriangle> mesh) {
  TextBuilder faces = writerText([mesh](TextSink& sink) {
    appendEach(sink, IndexList{mesh.size()}, kMaxFaceChars, [](std::size_t t, char* p) {
      // Triangles share no vertices and OBJ counts from 1, so t = 2 takes 7, 8 and 9.
      std::int64_t k = static_cast<std::int64_t>(3 * t + 1);
      *p++ = 'f';
      *p++ = ' ';
      p = putCorner(p, k);
      p = putCorner(p, k + 1);
      p = putCorner(p, k + 2);
      *p++ = '\n';
      return p;
    });
  });
  // Both vertex sections walk the same mesh in the same corner order; the face numbers rely on
  // that.
  return toLazyText(section<false>(mesh) + section<true>(mesh) + std::move(faces));
}

}  // namespace sorvane
