// The marching-squares outline: unjoined, unoriented segments of a 2D field, in quadrant order.
#include "sorvane/export/marching_squares.hpp"

#include <cmath>
#include <cstdint>

#include "sorvane/export/render/handle_polylines.hpp"
#include "sorvane/export/render/inside.hpp"
#include "sorvane/export/square_grid.hpp"
#include "sorvane/out_of_memory.hpp"
#include "sorvane/parallel.hpp"

namespace sorvane::MarchingSquares {

namespace {

struct Seg {
  R2 p, q;
};

// The segments of one row of squares; square m owns segs[start[m]] .. segs[start[m + 1]].
struct SegRow {
  std::vector<Seg> segs;
  std::vector<std::uint32_t> start;
};

enum Edge : unsigned char { kL, kR, kB, kT };

struct Case {
  unsigned char count;
  Edge seg[2][2];
};

// Indexed by the outside bits lb | rb << 1 | lt << 2 | rt << 3. A case and its complement
// give the same segment; the saddles 6 and 9 hold their centre-inside segments here.
constexpr Case kCases[16] = {
    {0, {}},                    // i i i i
    {1, {{kL, kB}}},            // o i i i
    {1, {{kR, kB}}},            // i o i i
    {1, {{kL, kR}}},            // o o i i
    {1, {{kL, kT}}},            // i i o i
    {1, {{kB, kT}}},            // o i o i
    {2, {{kL, kT}, {kR, kB}}},  // i o o i
    {1, {{kR, kT}}},            // o o o i
    {1, {{kR, kT}}},            // i i i o
    {2, {{kL, kB}, {kR, kT}}},  // o i i o
    {1, {{kB, kT}}},            // i o i o
    {1, {{kL, kT}}},            // o o i o
    {1, {{kL, kR}}},            // i i o o
    {1, {{kR, kB}}},            // o i o o
    {1, {{kL, kB}}},            // i o o o
    {0, {}},                    // o o o o
};
// The saddles with the centre outside.
constexpr Case kSaddle6Outside = {2, {{kL, kB}, {kR, kT}}};
constexpr Case kSaddle9Outside = {2, {{kL, kT}, {kR, kB}}};

unsigned outsideBit(R v, unsigned bit) { return insideValue(v) ? 0u : bit; }

SegRow contourRow(const SquareGrid& g, const std::vector<R>& below, const std::vector<R>& above,
                  std::size_t j, const Field2& f) {
  const std::size_t nx = g.xs.size() - 1;
  const R yB = g.ys[j];
  const R yT = g.ys[j + 1];
  const R dY = yT - yB;
  SegRow row;
  row.start.resize(nx + 1);
  for (std::size_t m = 0; m < nx; ++m) {
    row.start[m] = static_cast<std::uint32_t>(row.segs.size());
    const R vLB = below[m], vRB = below[m + 1], vLT = above[m], vRT = above[m + 1];
    const unsigned idx =
        outsideBit(vLB, 1) | outsideBit(vRB, 2) | outsideBit(vLT, 4) | outsideBit(vRT, 8);
    if (idx == 0 || idx == 15) continue;
    const R xL = g.xs[m];
    const R xR = g.xs[m + 1];
    const R dX = xR - xL;
    const Case* c = &kCases[idx];
    if (idx == 6 || idx == 9) {
      const R centre = f(R2{(xL + xR) / 2, (yB + yT) / 2});
      // A NaN centre joins the inside corners of both saddles.
      if (idx == 6 && !insideValue(centre)) c = &kSaddle6Outside;
      if (idx == 9 && !insideValue(centre) && !std::isnan(centre)) c = &kSaddle9Outside;
    }
    auto point = [&](Edge e) {
      switch (e) {
        case kL:
          return R2{xL, linearCrossing(yB, vLB, yT, vLT, dY)};
        case kR:
          return R2{xL + dX, linearCrossing(yB, vRB, yT, vRT, dY)};
        case kB:
          return R2{linearCrossing(xL, vLB, xR, vRB, dX), yB};
        default:
          return R2{linearCrossing(xL, vLT, xR, vRT, dX), yB + dY};
      }
    };
    for (int k = 0; k < c->count; ++k) {
      const R2 p = point(c->seg[k][0]);
      const R2 q = point(c->seg[k][1]);
      if (!(p == q)) row.segs.push_back({p, q});
    }
  }
  row.start[nx] = static_cast<std::uint32_t>(row.segs.size());
  return row;
}

// Rows r0..r1 by squares c0..c1: row by row below 5 x 5, otherwise its four quadrants.
void quadrantConcat(const std::vector<SegRow>& rows, std::size_t r0, std::size_t r1, std::size_t c0,
                    std::size_t c1, std::vector<Polyline>& out) {
  const std::size_t n = r1 - r0;
  const std::size_t k = c1 - c0;
  if (n < 5 || k < 5) {
    for (std::size_t r = r0; r < r1; ++r) {
      const SegRow& row = rows[r];
      for (std::uint32_t s = row.start[c0]; s < row.start[c1]; ++s) {
        out.push_back(reducePolyline({row.segs[s].p, row.segs[s].q}));
        if (!polylineNotNull(out.back())) out.pop_back();
      }
    }
    return;
  }
  const std::size_t h = n / 2;
  const std::size_t w = k / 2;
  quadrantConcat(rows, r0, r0 + h, c0, c0 + w, out);
  quadrantConcat(rows, r0 + h, r1, c0, c0 + w, out);
  quadrantConcat(rows, r0, r0 + h, c0 + w, c1, out);
  quadrantConcat(rows, r0 + h, r1, c0 + w, c1, out);
}

}  // namespace

std::vector<Polyline> getContour(R2 p1, R2 p2, R2 cell, const Field2& f) try {
  const SquareGrid g = squareGrid(p1, p2, cell, "MarchingSquares.getContour");
  if (g.empty()) return {};
  const std::vector<std::vector<R>> samples = sampleSquareGrid(g, f);
  const std::vector<SegRow> rows = parallelMap<SegRow>(
      static_cast<std::size_t>(g.ny), lookAheadWindow(g.ny),
      [&](std::size_t j) { return contourRow(g, samples[j], samples[j + 1], j, f); });
  std::size_t total = 0;
  for (const SegRow& r : rows) total += r.segs.size();
  std::vector<Polyline> out;
  out.reserve(total);
  quadrantConcat(rows, 0, rows.size(), 0, static_cast<std::size_t>(g.nx), out);
  return out;
} catch (...) {
  rethrowOutOfMemoryAs("outlining");
}

}  // namespace sorvane::MarchingSquares
