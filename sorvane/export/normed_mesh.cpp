// The normed mesh.
#include "sorvane/export/normed_mesh.hpp"

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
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
    std::mutex failMutex;
    std::size_t failAt = n;
    try {
      parallelFor(n, [&](std::size_t i) {
        try {
          done[i].emplace(w.norm(w.res, *w.field, w.in[i]));
        } catch (...) {
          std::lock_guard<std::mutex> lock(failMutex);
          failAt = std::min(failAt, i);
          throw;
        }
      });
    } catch (...) {
      // parallelFor rethrows the error of the lowest failing index, the one at failAt.
      w.afterBatch = std::current_exception();
    }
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
      if (w.afterBatch) {
        std::exception_ptr e = std::move(w.afterBatch);
        w.afterBatch = nullptr;
        std::rethrow_exception(e);
      }
      refill(w);
      if (w.at == w.out.size()) {
        if (!w.afterBatch) return std::nullopt;
        std::exception_ptr e = std::move(w.afterBatch);
        w.afterBatch = nullptr;
        std::rethrow_exception(e);
      }
    }
    return w.out[w.at++];
  });
}

}  // namespace sorvane
