// The square grid shared by the marching-squares outline and fill: counts, edges, samples.
#pragma once

#include <cstdint>
#include <vector>

#include "sorvane/definitions.hpp"

namespace sorvane {

// Squares over the box p1..p2: nx = ceil(W / cx) by ny = ceil(H / cy). Square (m, j) spans
// xs[m]..xs[m + 1] and ys[j]..ys[j + 1], each edge computed once as x1 + W * (m / nx), so that
// neighbouring squares see the same coordinate, and hence the same sample, bit for bit.
struct SquareGrid {
  std::int64_t nx = 0, ny = 0;
  std::vector<R> xs, ys;  // nx + 1 and ny + 1 edges; both empty for an empty grid
  bool empty() const { return nx < 1 || ny < 1; }
};

// Throws sorvane::Error, naming `who`, when a cell size is 0 or not finite, a corner is not
// finite, or the grid is too large to hold. A box of no extent, or a negative cell size, gives
// an empty grid.
SquareGrid squareGrid(R2 p1, R2 p2, R2 cell, const char* who);

// The samples f(xs[m], ys[j]), one row per j = 0..ny, rows computed in parallel.
std::vector<std::vector<R>> sampleSquareGrid(const SquareGrid& g, const Field2& f);

}  // namespace sorvane
