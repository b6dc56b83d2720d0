// Packing of boxed items, and of 2D and 3D objects, into a rectangular area.
#include "sorvane/pack.hpp"

#include <deque>

#include "sorvane/object_util/get_box.hpp"

namespace sorvane {
namespace detail {

namespace {

// An item fits when it is no wider than the area and no higher. The width of
// the area is signed: the strip beside an item that fills the row is
// inverted, and nothing fits into it.
bool fits(const Bounds2& b, const Bounds2& area) {
  return std::fabs(b.second.x - b.first.x) <= area.second.x - area.first.x &&
         std::fabs(b.second.y - b.first.y) <= std::fabs(area.second.y - area.first.y);
}

// One offer of a list of boxes to an area. The list is a view into the
// boxes of an enclosing offer, or the frame's own list once it moves on to
// the area above its row.
struct Offer {
  std::vector<std::size_t> own;
  const std::size_t* list = nullptr;
  std::size_t len = 0, next = 0;
  Bounds2 area;
  std::vector<std::size_t> left;
  bool awaitingRow = false, tall = false;
  Bounds2 above;
};

}  // namespace

// The recursive shelf packer run on an explicit stack, so that long lists
// cannot exhaust the call stack: place the first box that fits in the
// area's lower-left corner, offer the rest to the strip to its right, then
// what is left of them to the area above that strip.
void packSorted(const Bounds2& area, R sep, const std::vector<Bounds2>& boxes,
                std::vector<std::pair<std::size_t, R2>>& placed, std::vector<std::size_t>& left) {
  std::deque<Offer> stack;
  {
    Offer top;
    top.own.resize(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) top.own[i] = i;
    top.list = top.own.data();
    top.len = top.own.size();
    top.area = area;
    stack.push_back(std::move(top));
  }
  std::vector<std::size_t> result;
  while (!stack.empty()) {
    Offer& f = stack.back();
    if (f.awaitingRow) {
      f.awaitingRow = false;
      if (f.tall) {
        f.own = std::move(result);
        f.list = f.own.data();
        f.len = f.own.size();
        f.next = 0;
        f.area = f.above;
      } else {
        f.left.insert(f.left.end(), result.begin(), result.end());
        result = std::move(f.left);
        stack.pop_back();
        continue;
      }
    }
    while (f.next < f.len && !fits(boxes[f.list[f.next]], f.area))
      f.left.push_back(f.list[f.next++]);
    if (f.next == f.len) {
      result = std::move(f.left);
      stack.pop_back();
      continue;
    }
    const std::size_t k = f.list[f.next];
    const auto& [lo, hi] = boxes[k];
    const auto& [a1, a2] = f.area;
    placed.emplace_back(k, R2{a1.x - lo.x, a1.y - lo.y});
    Offer row;
    row.list = f.list + f.next + 1;
    row.len = f.len - f.next - 1;
    row.area = {{((a1.x + hi.x) - lo.x) + sep, a1.y}, {a2.x, (a1.y + hi.y) - lo.y}};
    f.tall = std::fabs(a2.y - a1.y) - std::fabs(hi.y - lo.y) > sep;
    f.above = {{a1.x, ((a1.y + hi.y) - lo.y) + sep}, {a2.x, a2.y}};
    f.awaitingRow = true;
    stack.push_back(std::move(row));
  }
  left = std::move(result);
}

}  // namespace detail

std::optional<SymbolicObj2> pack2(R2 size, R sep, const std::vector<SymbolicObj2>& objs) {
  std::vector<std::pair<Bounds2, SymbolicObj2>> items;
  items.reserve(objs.size());
  for (const auto& o : objs) items.emplace_back(getBox2(o), o);
  auto [placed, left] = pack(Bounds2{{0, 0}, size}, sep, std::move(items));
  if (!left.empty()) return std::nullopt;
  std::vector<SymbolicObj2> members;
  members.reserve(placed.size());
  for (auto& [offset, o] : placed) members.push_back(make2(Translate2{offset, std::move(o)}));
  return make2(UnionR2{0.0, std::move(members)});
}

std::optional<SymbolicObj3> pack3(R2 size, R sep, const std::vector<SymbolicObj3>& objs) {
  std::vector<std::pair<Bounds2, SymbolicObj3>> items;
  items.reserve(objs.size());
  for (const auto& o : objs) {
    auto [a, b] = getBox3(o);
    items.emplace_back(Bounds2{{a.x, a.y}, {b.x, b.y}}, o);
  }
  auto [placed, left] = pack(Bounds2{{0, 0}, size}, sep, std::move(items));
  if (!left.empty()) return std::nullopt;
  std::vector<SymbolicObj3> members;
  members.reserve(placed.size());
  for (auto& [offset, o] : placed)
    members.push_back(make3(Translate3{{offset.x, offset.y, 0}, std::move(o)}));
  return make3(UnionR3{0.0, std::move(members)});
}

}  // namespace sorvane
