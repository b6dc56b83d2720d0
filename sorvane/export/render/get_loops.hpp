// Loop joining: chaining the segments of one grid cube into closed loops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sorvane/definitions.hpp"

namespace sorvane {

inline constexpr const char* kUnclosedLoop = "unclosed loop in paths given";

namespace detail {

// Joins n segments given by index. seg(i) has empty(), front() and back(). Writes the segment
// indices in loop order to `order` and the end offset of each loop to `ends`; returns the
// number of loops. `rem` and `scratch` hold n indices each. Throws sorvane::Error when a loop
// cannot be closed.
template <class Seg, class Eq, class Idx>
std::size_t getLoopsCore(std::size_t n, const Seg& seg, const Eq& eq, Idx* rem, Idx* scratch,
                         Idx* order, Idx* ends) {
  for (std::size_t i = 0; i < n; ++i) rem[i] = static_cast<Idx>(i);
  std::size_t remLen = n, outLen = 0, loops = 0, loopBegin = 0;
  bool open = false;
  for (;;) {
    if (!open) {
      if (remLen == 0) return loops;
      Idx first = rem[0];
      for (std::size_t i = 1; i < remLen; ++i) rem[i - 1] = rem[i];
      --remLen;
      // An empty segment has no start, so a loop begun with it can never close.
      if (seg(first).empty()) throw Error(kUnclosedLoop);
      loopBegin = outLen;
      order[outLen++] = first;
      open = true;
      continue;
    }
    const auto& start = seg(order[loopBegin]).front();
    const auto& end = seg(order[outLen - 1]).back();
    if (eq(start, end)) {
      ends[loops++] = static_cast<Idx>(outLen);
      open = false;
      continue;
    }
    // Stable split into candidates (starting at the loop's end) and the others.
    std::size_t nc = 0, no = 0;
    for (std::size_t i = 0; i < remLen; ++i) {
      const auto& s = seg(rem[i]);
      if (!s.empty() && eq(s.front(), end)) {
        rem[nc++] = rem[i];
      } else {
        scratch[no++] = rem[i];
      }
    }
    if (nc == 0) throw Error(kUnclosedLoop);
    order[outLen++] = rem[0];
    for (std::size_t i = 1; i < nc; ++i) rem[i - 1] = rem[i];
    for (std::size_t i = 0; i < no; ++i) rem[nc - 1 + i] = scratch[i];
    remLen = nc - 1 + no;
  }
}

}  // namespace detail

// Chains the segments into closed loops, in the order they close. eq(p, q) compares points.
// Throws sorvane::Error("unclosed loop in paths given") when the segments do not close up.
template <class P, class Eq>
std::vector<std::vector<std::vector<P>>> getLoops(const Eq& eq,
                                                  const std::vector<std::vector<P>>& segs) {
  std::size_t n = segs.size();
  std::vector<std::size_t> rem(n), scratch(n), order(n), ends(n);
  auto seg = [&](std::size_t i) -> const std::vector<P>& { return segs[i]; };
  std::size_t loops =
      detail::getLoopsCore(n, seg, eq, rem.data(), scratch.data(), order.data(), ends.data());
  std::vector<std::vector<std::vector<P>>> out(loops);
  std::size_t k = 0;
  for (std::size_t l = 0; l < loops; ++l) {
    for (; k < ends[l]; ++k) out[l].push_back(segs[order[k]]);
  }
  return out;
}

}  // namespace sorvane
