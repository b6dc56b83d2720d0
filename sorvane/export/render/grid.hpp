// The regular sampling grid of the meshers: counts, steps and coordinates per axis.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "sorvane/definitions.hpp"

namespace sorvane {

// One axis of a grid: count n = ceil(extent / res), step = extent / n, and the coordinates
// lo + step * i for i = 0..n. The count may be 0 or negative (an empty grid).
struct GridAxis {
  R lo = 0;
  R step = 0;
  std::int64_t n = 0;

  R coord(std::int64_t i) const { return lo + step * static_cast<R>(i); }
  // The n + 1 coordinates (none for a negative count).
  std::vector<R> coords() const;
};

// Largest accepted counts: beyond these the grid cannot be held or walked.
inline constexpr std::int64_t kMaxGridCount = (std::int64_t{1} << 31) - 2;
inline constexpr std::int64_t kMaxGridPlanePoints = std::int64_t{1} << 27;
inline constexpr std::int64_t kMaxGridPoints = std::int64_t{1} << 43;

// The refusal of a grid beyond the limits: "<who>: the grid is too large to build: it would need
// <needed>, and the limit is <limit><unit>", so that the caller can see how much coarser to go.
[[noreturn]] void refuseGrid(const char* who, const std::string& needed, std::int64_t limit,
                             const char* unit);
// A cell count as the refusal shows it: the whole number, or three digits for a huge one.
std::string gridCountText(R count);
// "A x B x C points" for the cell counts A - 1, B - 1, C - 1.
std::string gridPointsText(std::initializer_list<std::int64_t> cells);

// Throws sorvane::Error, naming `who`, unless res is finite and not zero. A negative resolution
// is accepted: it gives non-positive counts and so an empty grid.
void checkGridResolution(R res, const char* who);

// The same refusal, with the same message, for a resolution that is NaN or infinite only: for
// the front ends, whose exact shapes take 0 and negative resolutions as they are.
void checkFiniteResolution(R res, const char* who);

// The axis from lo to hi at resolution res (already checked). Throws sorvane::Error when a
// corner is not finite or the count is too large.
GridAxis gridAxis(R lo, R hi, R res, const char* who);

// All three axes, checked before anything is sampled: resolution, finite corners, and the
// counts of one axis, of a z plane and of the whole grid. An empty grid (a count below 1) is
// returned without the size checks, since nothing of it is ever built.
struct Grid3 {
  GridAxis x, y, z;
  bool empty() const { return x.n < 1 || y.n < 1 || z.n < 1; }
};
Grid3 grid3(R3 p1, R3 p2, R res, const char* who);

// The same for a plane: resolution, finite corners, and the counts of one axis and of the whole
// grid.
struct Grid2 {
  GridAxis x, y;
  bool empty() const { return x.n < 1 || y.n < 1; }
};
Grid2 grid2(R2 p1, R2 p2, R res, const char* who);

}  // namespace sorvane
