// The normed mesh.
#include "sorvane/export/normed_mesh.hpp"

#include <memory>
#include <optional>
#include <utility>

namespace sorvane {

LazyList<NormedTriangle> normedMesh(R res, std::function<LazyList<Triangle>()> mesh,
                                    std::function<Field3()> field, NormTriangleFn norm,
                                    NormedPositions positions) {
  struct Walk {
    R res;
    std::function<LazyList<Triangle>()> makeMesh;
    std::function<Field3()> makeField;
    NormTriangleFn norm;
    NormedPositions positions;
    std::optional<LazyList<Triangle>> mesh;
    std::optional<Field3> field;
    std::size_t next = 0;
  };
  auto walk = std::make_shared<Walk>(
      Walk{res, std::move(mesh), std::move(field), std::move(norm), positions, {}, {}, 0});
  return LazyList<NormedTriangle>::generate([walk]() -> std::optional<NormedTriangle> {
    Walk& w = *walk;
    if (!w.mesh) w.mesh = w.makeMesh();
    if (!w.mesh->has(w.next)) return std::nullopt;
    const Triangle t = (*w.mesh)[w.next];
    if (!w.field) w.field = w.makeField();
    NormedTriangle n = w.norm(w.res, *w.field, t);
    ++w.next;
    if (w.positions == NormedPositions::kMesherCorners) {
      n.a.first = t.a;
      n.b.first = t.b;
      n.c.first = t.c;
    }
    return n;
  });
}

}  // namespace sorvane
