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

// The members of a union that are meshed alone, each far from all the others, and the rest,
// which are meshed together.
struct Apart {
  R r;
  std::vector<SymbolicObj3> close, lone;
};

// obj's members split as they are meshed, or nothing when obj is meshed as one.
std::optional<Apart> apartMembers(const SymbolicObj3& obj) {
  const auto* u = std::get_if<UnionR3>(&static_cast<const Node3::variant&>(obj.node()));
  if (!u) return std::nullopt;
  const std::vector<SymbolicObj3>& ms = u->objs;
  std::vector<Bounds3> boxes;
  boxes.reserve(ms.size());
  for (const auto& m : ms) boxes.push_back(getBox3(m));
  Apart a{u->r, {}, {}};
  for (std::size_t i = 0; i < ms.size(); ++i) {
    std::size_t count = 0;
    for (std::size_t j = 0; j < ms.size(); ++j) {
      if (box3sWithin(u->r, boxes[i], boxes[j])) ++count;
    }
    (count >= 2 ? a.close : a.lone).push_back(ms[i]);
  }
  if (a.lone.empty()) return std::nullopt;
  return a;
}

TriangleMesh meshApart(R res, Apart a) {
  TriangleMesh out;
  for (const auto& m : a.lone) {
    TriangleMesh part = symbolicGetMesh(res, m);
    out.insert(out.end(), part.begin(), part.end());
  }
  if (!a.close.empty()) {
    TriangleMesh part = symbolicGetMesh(res, make3(UnionR3{a.r, std::move(a.close)}));
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

}  // namespace

void symbolicStreamMesh(R res, const SymbolicObj3& obj,
                        const std::function<void(std::size_t)>& count,
                        const std::function<void(std::span<const Triangle>)>& each) {
  std::optional<std::pair<Field3, Bounds3>> field;
  TriangleMesh joined;
  try {
    checkFiniteResolution(res, "getMesh");
    if (auto a = apartMembers(obj)) {
      // Members meshed apart are joined into one list first.
      joined = meshApart(res, std::move(*a));
    } else {
      field = prunedField(res, obj, res);
    }
  } catch (...) {
    rethrowOutOfMemoryAs("meshing");
  }
  if (!field) {
    count(joined.size());
    each(joined);
    return;
  }
  const Bounds3 grown = field->second;
  detail::streamMesh(grown.first, grown.second, res, std::move(field->first), count, each);
}

Field3 symbolicMeshField(R res, const SymbolicObj3& obj) { return prunedField(res, obj, 0).first; }

TriangleMesh symbolicGetMesh(R res, const SymbolicObj3& obj) try {
  // Before the boxes of far members are looked at, as every way ends in getMesh.
  checkFiniteResolution(res, "getMesh");
  if (auto a = apartMembers(obj)) return meshApart(res, std::move(*a));
  return generalWay(res, obj);
} catch (...) {
  rethrowOutOfMemoryAs("meshing");
}

}  // namespace sorvane
