// The mesh front end with the separate meshing of far-apart union members.
#include "sorvane/export/symbolic_mesh.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "sorvane/export/render/get_mesh.hpp"
#include "sorvane/export/render/grid.hpp"
#include "sorvane/export/symbolic/rebound3.hpp"
#include "sorvane/math_util.hpp"
#include "sorvane/object_util/get_box.hpp"
#include "sorvane/object_util/get_sorvane.hpp"
#include "sorvane/object_util/region_field.hpp"
#include "sorvane/out_of_memory.hpp"

namespace sorvane {

namespace {

// Grid steps along a side of a pruning cell.
constexpr R kCellSteps = 4;

// obj's field over its grown box, pruned per cell of kCellSteps grid steps; with a reach, it
// also proves the signs of cells.
std::pair<Field3, Bounds3> prunedField(R res, const SymbolicObj3& obj, R reach) {
  Bounds3 box = getBox3(obj);
  auto [f, grown] = rebound3(getSorvane3(obj), box.first, box.second);
  return {regionField3(f, grown, kCellSteps * res, reach), grown};
}

TriangleMesh generalWay(R res, const SymbolicObj3& obj) {
  auto [f, grown] = prunedField(res, obj, res);
  return detail::getMeshTaking(grown.first, grown.second, res, std::move(f));
}

// The union of obj's members that symbolicGetMesh meshes alone, or null when it meshes obj as
// one.
const UnionR3* apartUnion(const SymbolicObj3& obj) {
  const auto* u = std::get_if<UnionR3>(&static_cast<const Node3::variant&>(obj.node()));
  if (!u) return nullptr;
  std::vector<Bounds3> boxes;
  boxes.reserve(u->objs.size());
  for (const auto& m : u->objs) boxes.push_back(getBox3(m));
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    std::size_t count = 0;
    for (std::size_t j = 0; j < boxes.size(); ++j) {
      if (box3sWithin(u->r, boxes[i], boxes[j])) ++count;
    }
    if (count < 2) return u;
  }
  return nullptr;
}

}  // namespace

void symbolicStreamMesh(R res, const SymbolicObj3& obj,
                        const std::function<void(std::size_t)>& count,
                        const std::function<void(std::span<const Triangle>)>& each) {
  std::optional<std::pair<Field3, Bounds3>> field;
  try {
    checkFiniteResolution(res, "getMesh");
    if (!apartUnion(obj)) field = prunedField(res, obj, res);
  } catch (...) {
    rethrowOutOfMemoryAs("meshing");
  }
  if (!field) {
    // Members meshed apart are joined into one list first.
    const TriangleMesh mesh = symbolicGetMesh(res, obj);
    count(mesh.size());
    each(mesh);
    return;
  }
  const Bounds3 grown = field->second;
  detail::streamMesh(grown.first, grown.second, res, std::move(field->first), count, each);
}

Field3 symbolicMeshField(R res, const SymbolicObj3& obj) { return prunedField(res, obj, 0).first; }

TriangleMesh symbolicGetMesh(R res, const SymbolicObj3& obj) try {
  // Before the boxes of far members are looked at, as every way ends in getMesh.
  checkFiniteResolution(res, "getMesh");
  const auto* u = std::get_if<UnionR3>(&static_cast<const Node3::variant&>(obj.node()));
  if (!u) return generalWay(res, obj);
  const std::vector<SymbolicObj3>& ms = u->objs;
  std::vector<Bounds3> boxes;
  boxes.reserve(ms.size());
  for (const auto& m : ms) boxes.push_back(getBox3(m));
  std::vector<SymbolicObj3> close, lone;
  for (std::size_t i = 0; i < ms.size(); ++i) {
    std::size_t count = 0;
    for (std::size_t j = 0; j < ms.size(); ++j) {
      if (box3sWithin(u->r, boxes[i], boxes[j])) ++count;
    }
    (count >= 2 ? close : lone).push_back(ms[i]);
  }
  if (lone.empty()) return generalWay(res, obj);
  TriangleMesh out;
  for (const auto& m : lone) {
    TriangleMesh part = symbolicGetMesh(res, m);
    out.insert(out.end(), part.begin(), part.end());
  }
  if (!close.empty()) {
    TriangleMesh part = symbolicGetMesh(res, make3(UnionR3{u->r, std::move(close)}));
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
} catch (...) {
  rethrowOutOfMemoryAs("meshing");
}

}  // namespace sorvane
