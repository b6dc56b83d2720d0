/// @file
/// Packing of boxed items, and of 2D and 3D objects, into a rectangular area.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "sorvane/definitions.hpp"

namespace sorvane {

/// What pack gives: the placed items as (offset, payload), and the items that found no place as
/// (box, payload).
template <class T>
using PackResult = std::pair<std::vector<std::pair<R2, T>>, std::vector<std::pair<Bounds2, T>>>;

namespace detail {
// Shelf packing of boxes already sorted tallest first: appends (box index,
// offset) for every placed box in placement order and the indices of the
// boxes left over in their order.
void packSorted(const Bounds2& area, R sep, const std::vector<Bounds2>& boxes,
                std::vector<std::pair<std::size_t, R2>>& placed, std::vector<std::size_t>& left);
}  // namespace detail

/// Lays boxed items out in rows in the area, tallest first (equal heights in list order), each
/// box at least `sep` from the next.
/// @param area the rectangle to fill, (lower corner, upper corner).
/// @param sep the least gap between two boxes, in length units.
/// @param items (box, payload) pairs.
/// @return the placements as (offset that moves the item's box into place, payload), in
/// placement order, and the items that found no place, with their boxes.
template <class T>
PackResult<T> pack(const Bounds2& area, R sep, std::vector<std::pair<Bounds2, T>> items) {
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  auto height = [&](std::size_t i) {
    return std::fabs(items[i].first.second.y - items[i].first.first.y);
  };
  // Tallest first, equal heights in list order; NaN heights go last.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    R ha = height(a), hb = height(b);
    return !std::isnan(ha) && (std::isnan(hb) || hb < ha);
  });
  std::vector<Bounds2> boxes;
  boxes.reserve(order.size());
  for (std::size_t i : order) boxes.push_back(items[i].first);

  std::vector<std::pair<std::size_t, R2>> placedIdx;
  std::vector<std::size_t> leftIdx;
  detail::packSorted(area, sep, boxes, placedIdx, leftIdx);

  PackResult<T> result;
  result.first.reserve(placedIdx.size());
  for (auto& [k, offset] : placedIdx)
    result.first.emplace_back(offset, std::move(items[order[k]].second));
  result.second.reserve(leftIdx.size());
  for (std::size_t k : leftIdx) result.second.push_back(std::move(items[order[k]]));
  return result;
}

/// The objects laid out in the rectangle from (0, 0) to `size`, at least `sep` apart, as one
/// sharp union of the moved objects; nothing when not every object fits. Throws where an
/// object's box throws (see getBox2).
std::optional<SymbolicObj2> pack2(R2 size, R sep, const std::vector<SymbolicObj2>& objs);
/// The same for 3D objects, by their footprints in the xy plane; their heights play no part.
std::optional<SymbolicObj3> pack3(R2 size, R sep, const std::vector<SymbolicObj3>& objs);

}  // namespace sorvane
