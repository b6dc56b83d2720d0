// The square grid shared by the marching-squares outline and fill: counts, edges, samples.
#include "sorvane/export/square_grid.hpp"

#include <cmath>
#include <string>

#include "sorvane/export/render/grid.hpp"
#include "sorvane/parallel.hpp"

namespace sorvane {

namespace {

// ceil(extent / cell) once the inputs are known to be finite; a count below 1 means no squares.
std::int64_t squareCount(R extent, R cell, const char* who) {
  R c = std::ceil(extent / cell);
  if (!(c >= 1)) return 0;
  if (!(c <= static_cast<R>(kMaxGridCount))) {
    refuseGrid(who, gridCountText(c) + " cells along one side", kMaxGridCount, "");
  }
  return static_cast<std::int64_t>(c);
}

std::vector<R> edges(R lo, R extent, std::int64_t n) {
  std::vector<R> out(static_cast<std::size_t>(n) + 1);
  const R nr = static_cast<R>(n);
  for (std::int64_t m = 0; m <= n; ++m) {
    out[static_cast<std::size_t>(m)] = lo + extent * (static_cast<R>(m) / nr);
  }
  return out;
}

}  // namespace

SquareGrid squareGrid(R2 p1, R2 p2, R2 cell, const char* who) {
  // The cell size is the resolution of the front ends, refused with the same words.
  checkGridResolution(cell.x, who);
  checkGridResolution(cell.y, who);
  if (!std::isfinite(p1.x) || !std::isfinite(p1.y) || !std::isfinite(p2.x) ||
      !std::isfinite(p2.y)) {
    throw Error(std::string(who) + ": the box has a side that is not finite");
  }
  const R w = p2.x - p1.x;
  const R h = p2.y - p1.y;
  SquareGrid g;
  g.nx = squareCount(w, cell.x, who);
  g.ny = squareCount(h, cell.y, who);
  if (g.empty()) return g;
  // Both counts are below 2^31, so the product cannot overflow.
  if ((g.nx + 1) * (g.ny + 1) > kMaxGridPlanePoints) {
    refuseGrid(who, gridPointsText({g.nx, g.ny}), kMaxGridPlanePoints, " points");
  }
  g.xs = edges(p1.x, w, g.nx);
  g.ys = edges(p1.y, h, g.ny);
  return g;
}

std::vector<std::vector<R>> sampleSquareGrid(const SquareGrid& g, const Field2& f) {
  if (g.empty()) return {};
  const std::size_t rows = g.ys.size();
  const std::size_t cols = g.xs.size();
  return parallelMap<std::vector<R>>(rows, lookAheadWindow(g.ny + 2), [&](std::size_t j) {
    std::vector<R2> pts(cols);
    for (std::size_t m = 0; m < cols; ++m) pts[m] = {g.xs[m], g.ys[j]};
    std::vector<R> vals(cols);
    f.evalBatch(pts.data(), vals.data(), cols);
    return vals;
  });
}

}  // namespace sorvane
