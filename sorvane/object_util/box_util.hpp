// Running extrema and the depth bound shared by the box computations.
#pragma once

#include <string>

#include "sorvane/definitions.hpp"
#include "sorvane/math_util.hpp"

namespace sorvane::detail {

inline constexpr int kMaxBoxDepth = 2000;

inline void checkBoxDepth(int depth) {
  if (depth > kMaxBoxDepth)
    throw Error("object tree deeper than " + std::to_string(kMaxBoxDepth) + " levels");
}

[[noreturn]] inline void throwEmptyBoxList() { throw Error("box: empty list"); }
[[noreturn]] inline void throwNoFirstMember() { throw Error("box: difference of no objects"); }

// Running largest and smallest, in list order: NaN rules as the plain extrema.
struct Extent {
  R lo, hi;
  explicit Extent(R v) : lo(v), hi(v) {}
  void add(R v) {
    lo = plainMin(lo, v);
    hi = plainMax(hi, v);
  }
};

Bounds2 box2(const SymbolicObj2& obj, int depth);
Bounds3 box3(const SymbolicObj3& obj, int depth);

}  // namespace sorvane::detail
