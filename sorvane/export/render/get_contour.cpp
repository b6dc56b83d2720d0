// The grid outline of a 2D field: shared samples and crossings, face segments, joined polylines.
#include "sorvane/export/render/get_contour.hpp"

#include "sorvane/export/render/get_segs.hpp"
#include "sorvane/export/render/grid.hpp"
#include "sorvane/export/render/handle_polylines.hpp"
#include "sorvane/export/render/interpolate.hpp"
#include "sorvane/object_util/region_field.hpp"
#include "sorvane/out_of_memory.hpp"
#include "sorvane/parallel.hpp"

namespace sorvane {

namespace {

// Traces where a 2D field changes between inside and outside, in stages that each read the
// finished tables of the one before. Rows of samples come first, then a crossing for each
// horizontal and vertical grid edge, then the segments of each square, band by band. Neighbouring
// squares read the same table entry for their common edge, so their segments can meet there
// exactly. Only then are the pieces joined and reduced.
constexpr const char* kWho = "getContour";

using Row = std::vector<R>;

}  // namespace

std::vector<Polyline> getContour(R2 p1, R2 p2, R res, const Field2& f) try {
  const Grid2 g = grid2(p1, p2, res, kWho);
  if (g.empty()) return {};
  const GridAxis& ax = g.x;
  const GridAxis& ay = g.y;
  const std::vector<R> xs = ax.coords();
  const std::vector<R> ys = ay.coords();
  const std::size_t nx = xs.size() - 1;
  const std::size_t ny = ys.size() - 1;

  const GridSampler<R2> sampler(f);
  const std::vector<Row> samples =
      parallelMap<Row>(ny + 1, lookAheadWindow(ay.n + 2), [&](std::size_t j) {
        std::vector<R2> pts(nx + 1);
        for (std::size_t i = 0; i <= nx; ++i) pts[i] = {xs[i], ys[j]};
        Row vals(nx + 1);
        sampler.sample(pts.data(), vals.data(), nx + 1);
        return vals;
      });

  const std::vector<Row> cx = parallelMap<Row>(ny + 1, lookAheadWindow(ax.n), [&](std::size_t j) {
    const R y = ys[j];
    const Row& s = samples[j];
    auto along = [&](R t) { return f(R2{t, y}); };
    Row out(nx);
    for (std::size_t i = 0; i < nx; ++i) {
      out[i] = interpolate({xs[i], s[i]}, {xs[i + 1], s[i + 1]}, along);
    }
    return out;
  });

  const std::vector<Row> cy = parallelMap<Row>(ny, lookAheadWindow(ay.n), [&](std::size_t j) {
    const Row& s0 = samples[j];
    const Row& s1 = samples[j + 1];
    Row out(nx + 1);
    for (std::size_t i = 0; i <= nx; ++i) {
      const R x = xs[i];
      auto along = [&](R t) { return f(R2{x, t}); };
      out[i] = interpolate({ys[j], s0[i]}, {ys[j + 1], s1[i]}, along);
    }
    return out;
  });

  // The squares of each band, in ascending i; the polylines of all bands join in band order.
  std::vector<Polyline> collected;
  parallelStream<std::vector<Polyline>>(
      ny, lookAheadWindow(ay.n),
      [&](std::size_t j) {
        const Row& s0 = samples[j];
        const Row& s1 = samples[j + 1];
        std::vector<Polyline> out;
        FaceSegs fs;
        for (std::size_t i = 0; i < nx; ++i) {
          getSegsInto(R2{xs[i], ys[j]}, R2{xs[i + 1], ys[j + 1]}, f,
                      CornerValues{s0[i], s0[i + 1], s1[i], s1[i + 1]},
                      SideCrossings{cy[j][i], cy[j][i + 1], cx[j][i], cx[j + 1][i]}, fs);
          for (int k = 0; k < fs.count; ++k) {
            if (fs.len[k] >= 2) out.emplace_back(fs.pts[k], fs.pts[k] + fs.len[k]);
          }
        }
        return out;
      },
      [&](std::size_t, std::vector<Polyline>&& band) {
        for (Polyline& p : band) collected.push_back(std::move(p));
      });

  std::vector<Polyline> joined = joinSegs(collected);
  for (Polyline& p : joined) p = reducePolyline(p);
  return joined;
} catch (...) {
  rethrowOutOfMemoryAs("outlining");
}

}  // namespace sorvane
