// The tiles of the grid mesher: bands of rows and runs of slabs, cut to about equal work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sorvane/definitions.hpp"
#include "sorvane/export/render/grid.hpp"
#include "sorvane/object_util/region_field.hpp"

namespace sorvane::detail {

// The estimated work of every fourth row of every fourth plane (a region cell's side): a
// little for every point, and much more for every point the field is evaluated at.
struct WorkEstimate {
  std::size_t rowsQ = 0, planesQ = 0;
  std::vector<R> work;  // plane by plane, rows of rowsQ

  // The estimated work of the tile of rows [j0, j1) and slabs [k0, k1): the samples within it.
  R of(std::size_t j0, std::size_t j1, std::int64_t k0, std::int64_t k1) const;
};

// The estimate for grid g, whose rows have the y in ys, as sampler s samples them.
WorkEstimate estimateWork(const Grid3& g, const std::vector<R>& ys, const GridSampler<R3>& s);

// The cuts of the rows [0, ny) into bands and of the slabs [0, nz) into runs, each list from 0
// to its end: about six tiles per thread, of about equal work, cut so that the rows and planes
// done twice on the edges between tiles stay few.
struct TileCuts {
  std::vector<std::size_t> bands, runs;
};
TileCuts cutTiles(const WorkEstimate& w, std::size_t ny, std::size_t nz, std::size_t threads);

}  // namespace sorvane::detail
