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
  std::vector<std::pair<const OVal*, const OVal*>> work{{&a, &b}};
  while (!work.empty()) {
    const auto [x, y] = work.back();
    work.pop_back();
    const PairEquality e = pair(*x, *y);
    if (e == PairEquality::Unequal) return false;
    if (e == PairEquality::Equal) continue;
    const auto& xs = x->as<OList>()->items;
    const auto& ys = y->as<OList>()->items;
    // A prefix is not the whole list.
    if (xs.size() != ys.size()) return false;
    for (std::size_t i = xs.size(); i-- > 0;) work.push_back({&xs[i], &ys[i]});
  }
  return true;
}

}  // namespace sorvane
