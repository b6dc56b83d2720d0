// ASCII STL.
#include "sorvane/export/stl.hpp"

#include <cmath>
#include <cstring>

#include "sorvane/export/format_each.hpp"
#include "sorvane/export/text_builder.hpp"
#include "sorvane/number_styles.hpp"

namespace sorvane {
namespace {

// Formats each triangle through a raw character pointer: put and putPoint write at it and return
// the position just after their text, and stl chains them for one facet at a time. Nothing here
// checks the space left, so kMaxFacetChars has to cover the longest facet.
template <std::size_t N>
inline char* put(char* p, const char (&text)[N]) {
  std::memcpy(p, text, N - 1);
  return p + (N - 1);
}

inline char* putPoint(char* p, R3 v) {
  p = writeBf(p, v.x);
  *p++ = ' ';
  p = writeBf(p, v.y);
  *p++ = ' ';
  return writeBf(p, v.z);
}

// Literal text of a facet, and twelve numbers.
constexpr std::size_t kMaxFacetChars = 128 + 12 * kMaxBfChars;

}  // namespace

R3 facetNormal(const Triangle& t) {
  R3 u = t.b - t.a;
  R3 v = t.c - t.a;
  R3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  R q = (n.x * n.x + n.y * n.y) + n.z * n.z;
  // For corners (0,0,0), (2,0,0), (0,2,0) the cross product is (0,0,4), q is 16 and k is 0.25,
  // giving (0,0,1).
  R k = 1.0 / std::sqrt(q);
  return {k * n.x, k * n.y, k * n.z};
}

ChunkedText stl(LazyList<Triangle> mesh) {
  TextBuilder facets = writerText([mesh](TextSink& sink) {
    // The literals and separating spaces take 74 of the 128 characters allowed for them.
    appendEach(sink, mesh, kMaxFacetChars, [](const Triangle& t, char* p) {
      p = put(p, "facet normal ");
      p = putPoint(p, facetNormal(t));
      p = put(p, "\nouter loop\nvertex ");
      p = putPoint(p, t.a);
      p = put(p, "\nvertex ");
      p = putPoint(p, t.b);
      p = put(p, "\nvertex ");
      p = putPoint(p, t.c);
      return put(p, "\nendloop\nendfacet\n");
    });
  });
  return toLazyText("solid DrellixExport\n" + std::move(facets) + "endsolid DrellixExport\n");
}

}  // namespace sorvane
