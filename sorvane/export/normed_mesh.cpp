// The normed mesh.
#include "sorvane/export/normed_mesh.hpp"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "sorvane/parallel.hpp"

namespace sorvane {

namespace {

// Triangles are normed in batches on all threads; the first batches are small, so a reader of
// a few triangles does not wait for many.
constexpr std::size_t kFirstBatch = 256;
constexpr std::size_t kMaxBatch = 16384;

}  // namespace

LazyList<NormedTriangle> normedMesh(R res, std::function<LazyList<Triangle>()> mesh,
                                    std::function<Field3()> field, NormTriangleFn norm,
                                    NormedPositions positions) {
  struct Walk {
    R res = 0;
    std::function<LazyList<Triangle>()> makeMesh;
    std::function<Field3()> makeField;
    NormTriangleFn norm;
    NormedPositions positions = NormedPositions::kPulled;
    std::optional<LazyList<Triangle>> mesh;
    std::optional<Field3> field;
    std::size_t next = 0;  // the next triangle of the mesh to batch
    std::size_t batchSize = kFirstBatch;
    std::vector<Triangle> in;
    std::vector<NormedTriangle> out;
    std::size_t at = 0;             // the next of `out` to hand over
    std::exception_ptr afterBatch;  // raised once the batch is handed over
  };
  auto walk = std::make_shared<Walk>();
  walk->res = res;
  walk->makeMesh = std::move(mesh);
  walk->makeField = std::move(field);
  walk->norm = std::move(norm);
  walk->positions = positions;

  // Fills the next batch; its triangles come out in mesh order, and an error (of the mesh, the
  // field or a norming) comes out where a triangle by triangle walk would have met it.
  auto refill = [](Walk& w) {
    w.in.clear();
    w.out.clear();
    w.at = 0;
    try {
      if (!w.mesh) w.mesh = w.makeMesh();
      while (w.in.size() < w.batchSize && w.mesh->has(w.next)) w.in.push_back((*w.mesh)[w.next++]);
    } catch (...) {
      w.afterBatch = std::current_exception();
    }
    w.batchSize = std::min(kMaxBatch, 2 * w.batchSize);
    if (w.in.empty()) return;
    if (!w.field) {
      try {
        w.field = w.makeField();
      } catch (...) {
        w.in.clear();
        w.afterBatch = std::current_exception();
        return;
      }
    }
    std::size_t n = w.in.size();
    std::vector<std::optional<NormedTriangle>> done(n);
    try {
      parallelFor(n, [&](std::size_t i) { done[i].emplace(w.norm(w.res, *w.field, w.in[i])); });
    } catch (...) {
      // parallelFor rethrows the error of the lowest failing index.
      w.afterBatch = std::current_exception();
    }
    // Only items after a failure are skipped, so the first one missing is the one that failed.
    std::size_t failAt = 0;
    while (failAt < n && done[failAt]) ++failAt;
    w.out.reserve(failAt);
    for (std::size_t i = 0; i < failAt; ++i) {
      NormedTriangle t = *done[i];
      if (w.positions == NormedPositions::kMesherCorners) {
        t.a.first = w.in[i].a;
        t.b.first = w.in[i].b;
        t.c.first = w.in[i].c;
      }
      w.out.push_back(t);
    }
  };

  return LazyList<NormedTriangle>::generate([walk, refill]() -> std::optional<NormedTriangle> {
    Walk& w = *walk;
    if (w.at == w.out.size()) {
      if (!w.afterBatch) refill(w);
      if (w.at == w.out.size()) {
        if (!w.afterBatch) return std::nullopt;
        std::rethrow_exception(std::exchange(w.afterBatch, nullptr));
      }
    }
    return w.out[w.at++];
  });
}

}  // namespace sorvane
