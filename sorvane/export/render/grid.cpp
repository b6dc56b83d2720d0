// Grid sizing with every double-to-integer conversion checked first.
#include "sorvane/export/render/grid.hpp"

#include <cmath>
#include <cstdio>
#include <string>

namespace sorvane {

std::vector<R> GridAxis::coords() const {
  std::vector<R> out;
  // A negative count must leave before the cast below, which would turn it into a huge unsigned
  // size for reserve.
  if (n < 0) return out;
  out.reserve(static_cast<std::size_t>(n) + 1);
  for (std::int64_t i = 0; i <= n; ++i) out.push_back(coord(i));
  return out;
}

namespace {

[[noreturn]] void refuseResolution(const char* who) {
  throw Error(std::string(who) + ": the resolution must be a finite number other than 0");
}

}  // namespace

std::string gridCountText(R count) {
  if (!std::isfinite(count)) return "over 1.8e+308";
  if (count <= 1e15) return std::to_string(static_cast<std::int64_t>(count));
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", count);
  return text;
}

void refuseGrid(const char* who, const std::string& needed, std::int64_t limit, const char* unit) {
  throw Error(std::string(who) + ": the grid is too large to build: it would need " + needed +
              ", and the limit is " + std::to_string(limit) + unit);
}

std::string gridPointsText(std::initializer_list<std::int64_t> cells) {
  std::string text;
  for (std::int64_t n : cells) {
    if (!text.empty()) text += " x ";
    text += std::to_string(n + 1);
  }
  return text + " points";
}

void checkGridResolution(R res, const char* who) {
  if (!std::isfinite(res) || res == 0) refuseResolution(who);
}

void checkFiniteResolution(R res, const char* who) {
  if (!std::isfinite(res)) refuseResolution(who);
}

GridAxis gridAxis(R lo, R hi, R res, const char* who) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) {
    throw Error(std::string(who) + ": the box has a side that is not finite");
  }
  GridAxis a;
  a.lo = lo;
  R extent = hi - lo;
  R q = extent / res;
  R c = std::ceil(q);
  if (!(c >= 1)) {
    // Nothing of this axis is ever sampled; keep the count's sign without converting a huge value.
    a.n = c > -static_cast<R>(kMaxGridCount) ? static_cast<std::int64_t>(c) : -kMaxGridCount;
  } else if (!(c <= static_cast<R>(kMaxGridCount))) {
    refuseGrid(who, gridCountText(c) + " cells along one side", kMaxGridCount, "");
  } else {
    a.n = static_cast<std::int64_t>(c);
  }
  a.step = extent / static_cast<R>(a.n);
  return a;
}

Grid3 grid3(R3 p1, R3 p2, R res, const char* who) {
  checkGridResolution(res, who);
  Grid3 g{gridAxis(p1.x, p2.x, res, who), gridAxis(p1.y, p2.y, res, who),
          gridAxis(p1.z, p2.z, res, who)};
  if (g.empty()) return g;
  std::int64_t plane = (g.x.n + 1) * (g.y.n + 1);  // both below 2^31: no overflow
  if (plane > kMaxGridPlanePoints) {
    refuseGrid(who, gridPointsText({g.x.n, g.y.n, g.z.n}), kMaxGridPlanePoints,
               " points in each z plane");
  }
  if (plane > kMaxGridPoints / (g.z.n + 1)) {
    refuseGrid(who, gridPointsText({g.x.n, g.y.n, g.z.n}), kMaxGridPoints, " points");
  }
  return g;
}

Grid2 grid2(R2 p1, R2 p2, R res, const char* who) {
  checkGridResolution(res, who);
  Grid2 g{gridAxis(p1.x, p2.x, res, who), gridAxis(p1.y, p2.y, res, who)};
  if (g.empty()) return g;
  if ((g.x.n + 1) * (g.y.n + 1) > kMaxGridPlanePoints) {
    refuseGrid(who, gridPointsText({g.x.n, g.y.n}), kMaxGridPlanePoints, " points");
  }
  return g;
}

}  // namespace sorvane
