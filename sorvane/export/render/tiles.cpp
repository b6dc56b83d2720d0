// The tiles of the grid mesher: their work estimated from a sparse sample of the grid's rows,
// and their cuts placed at equal shares of it.
#include "sorvane/export/render/tiles.hpp"

#include <algorithm>
#include <cmath>

#include "sorvane/parallel.hpp"

namespace sorvane::detail {

namespace {

// The narrowest band or run, in rows or slabs, unless the grid is narrower.
constexpr std::size_t kMinWidth = 4;

// The length of the stretch along an axis of n units that holds all but 2% of the work
// whose samples, every fourth unit, are m.
R workSpan(const std::vector<R>& m, std::size_t n) {
  R total = 0;
  for (R v : m) total += v;
  R acc = 0;
  std::size_t lo = 0, hi = m.size();
  for (std::size_t q = 0; q < m.size() && acc + m[q] <= 0.01 * total; ++q) acc += m[q], lo = q + 1;
  acc = 0;
  for (std::size_t q = m.size(); q > lo && acc + m[q - 1] <= 0.01 * total; --q)
    acc += m[q - 1], hi = q - 1;
  return std::clamp<R>(4 * static_cast<R>(hi - lo), 1, static_cast<R>(n));
}

// Cuts [0, n) into at most `parts` pieces of about equal work, by the work m of the samples
// every fourth unit; no piece is narrower than kMinWidth unless the whole is.
std::vector<std::size_t> cutsOf(const std::vector<R>& m, std::size_t n, std::size_t parts) {
  R total = 0;
  for (std::size_t u = 0; u < n; ++u) total += m[std::min(u / 4, m.size() - 1)];
  std::vector<std::size_t> cuts{0};
  R acc = 0;
  for (std::size_t u = 0; u + 1 < n; ++u) {
    acc += m[std::min(u / 4, m.size() - 1)];
    const R due = total * static_cast<R>(cuts.size()) / static_cast<R>(parts);
    if (cuts.size() < parts && acc >= due && u + 1 - cuts.back() >= kMinWidth &&
        n - (u + 1) >= kMinWidth)
      cuts.push_back(u + 1);
  }
  cuts.push_back(n);
  return cuts;
}

}  // namespace

R WorkEstimate::of(std::size_t j0, std::size_t j1, std::int64_t k0, std::int64_t k1) const {
  R sum = 0;
  for (std::size_t q = static_cast<std::size_t>(k0) / 4; q * 4 < static_cast<std::size_t>(k1);
       ++q) {
    for (std::size_t p = j0 / 4; p * 4 < j1; ++p) sum += work[q * rowsQ + p];
  }
  return sum;
}

WorkEstimate estimateWork(const Grid3& g, const std::vector<R>& ys, const GridSampler<R3>& s) {
  const std::size_t nx = static_cast<std::size_t>(g.x.n);
  const std::size_t ny = static_cast<std::size_t>(g.y.n);
  const std::size_t nz = static_cast<std::size_t>(g.z.n);
  WorkEstimate w;
  w.rowsQ = ny / 4 + 1;
  w.planesQ = nz / 4 + 1;
  w.work.assign(w.rowsQ * w.planesQ, 0);
  const R points = static_cast<R>(nx + 1);
  parallelFor(w.planesQ, [&](std::size_t q) {
    const R zk = g.z.coord(static_cast<std::int64_t>(std::min(4 * q, nz)));
    for (std::size_t p = 0; p < w.rowsQ; ++p) {
      const R evaluated = static_cast<R>(s.unproven(ys[std::min(4 * p, ny)], zk));
      w.work[q * w.rowsQ + p] = evaluated + 0.1 * points;
    }
  });
  return w;
}

TileCuts cutTiles(const WorkEstimate& w, std::size_t ny, std::size_t nz, std::size_t threads) {
  std::vector<R> byRow(w.rowsQ, 0), byPlane(w.planesQ, 0);
  for (std::size_t q = 0; q < w.planesQ; ++q) {
    for (std::size_t p = 0; p < w.rowsQ; ++p) {
      byRow[p] += w.work[q * w.rowsQ + p];
      byPlane[q] += w.work[q * w.rowsQ + p];
    }
  }
  // Bands and runs in proportion to the extent of the work along each axis.
  const R want = 6 * static_cast<R>(threads);
  const R ySpan = workSpan(byRow, ny), zSpan = workSpan(byPlane, nz);
  const R b = std::round(std::sqrt(want * ySpan / zSpan));
  const std::size_t bands = std::clamp<std::size_t>(
      static_cast<std::size_t>(std::max<R>(b, 1)), 1,
      std::max<std::size_t>(1, static_cast<std::size_t>(ySpan) / kMinWidth));
  const std::size_t runs = std::clamp<std::size_t>(
      static_cast<std::size_t>(std::ceil(want / static_cast<R>(bands))), 1,
      std::max<std::size_t>(1, static_cast<std::size_t>(zSpan) / kMinWidth));
  return {cutsOf(byRow, ny, bands), cutsOf(byPlane, nz, runs)};
}

}  // namespace sorvane::detail
