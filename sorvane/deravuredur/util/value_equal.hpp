// The one walk of script value equality, shared by the value's operator== and the script's
// "==", which differ only in how they read a pair of values.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "sorvane/deravuredur/value.hpp"

namespace sorvane {

// What the reading of one pair of values found.
enum class PairEquality { Unequal, Equal, Lists };

// Whether a and b are equal. `pair(x, y)` reads each pair in turn, the left items first:
// Lists means both are lists, whose items are then compared in step; lists of different
// lengths are unequal. Deep lists are walked without deep recursion.
template <class ReadPair>
bool valuesEqual(const OVal& a, const OVal& b, ReadPair pair) {
  // Values that are not both lists are answered without a work list.
  const PairEquality top = pair(a, b);
  if (top != PairEquality::Lists) return top == PairEquality::Equal;
  std::vector<std::pair<const OVal*, const OVal*>> work;
  // Queues the items of two lists, the left ones to be read first; a prefix is not the whole
  // list.
  auto items = [&](const OVal& x, const OVal& y) {
    const auto& xs = x.as<OList>()->items;
    const auto& ys = y.as<OList>()->items;
    if (xs.size() != ys.size()) return false;
    for (std::size_t i = xs.size(); i-- > 0;) work.push_back({&xs[i], &ys[i]});
    return true;
  };
  if (!items(a, b)) return false;
  while (!work.empty()) {
    const auto [x, y] = work.back();
    work.pop_back();
    const PairEquality e = pair(*x, *y);
    if (e == PairEquality::Unequal) return false;
    if (e == PairEquality::Lists && !items(*x, *y)) return false;
  }
  return true;
}

}  // namespace sorvane
