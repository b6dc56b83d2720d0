// The mesher's triangle store.
#include "sorvane/export/render/triangle_store.hpp"

#include "sorvane/parallel.hpp"

namespace sorvane::detail {

void appendKept(const Triangle* t, const std::uint8_t* skip, std::size_t m, TriangleMesh& out) {
  std::size_t i = 0;
  while (i < m) {
    while (i < m && skip[i]) ++i;
    std::size_t start = i;
    while (i < m && !skip[i]) ++i;
    out.insert(out.end(), t + start, t + i);
  }
}

void appendKeptParallel(const Triangle* t, const std::uint8_t* skip, std::size_t m,
                        TriangleMesh& out) {
  constexpr std::size_t kPiece = 8192;
  std::size_t pieces = (m + kPiece - 1) / kPiece;
  std::vector<std::size_t> offs(pieces + 1, 0);
  parallelFor(pieces, [&](std::size_t p) {
    std::size_t c = 0;
    for (std::size_t i = p * kPiece; i < std::min(m, (p + 1) * kPiece); ++i) c += !skip[i];
    offs[p + 1] = c;
  });
  for (std::size_t p = 0; p < pieces; ++p) offs[p + 1] += offs[p];
  std::size_t at = out.size();
  prefault(out.data() + at, offs[pieces] * sizeof(Triangle));
  out.resize(at + offs[pieces]);
  Triangle* dst = out.data() + at;
  parallelFor(pieces, [&](std::size_t p) {
    Triangle* o = dst + offs[p];
    for (std::size_t i = p * kPiece; i < std::min(m, (p + 1) * kPiece); ++i) {
      if (!skip[i]) *o++ = t[i];
    }
  });
}

}  // namespace sorvane::detail
