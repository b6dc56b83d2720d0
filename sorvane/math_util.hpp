// Rounded extrema and the distance tests that field functions and meshing use.
#pragma once

#include <cmath>
#include <functional>
#include <span>

#include "sorvane/definitions.hpp"

namespace sorvane {

// Rounded maximum and minimum of two values within the rounding radius r.
R rmax(R r, R x, R y);
R rmin(R r, R x, R y);
// Rounded extrema of a list, blending only its two most extreme values.
// Throw sorvane::Error on an empty list.
R rmaximum(R r, std::span<const R> xs);
R rminimum(R r, std::span<const R> xs);
// Distance from p to the segment; a segment of zero length measures from its end.
R distFromLineSeg(R2 p, std::pair<R2, R2> seg);
// True when the boxes come within r of each other (touching counts).
bool box3sWithin(R r, const Bounds3& a, const Bounds3& b);

namespace detail {

inline constexpr R kQuarterPi = 0.7853981633974483;
inline const R kSqrt2 = std::sqrt(2.0);

// The plain extrema: a comparison with NaN fails, so max keeps a and min takes b.
inline R plainMax(R a, R b) { return a <= b ? b : a; }
inline R plainMin(R a, R b) { return a <= b ? a : b; }

inline R rmaxK(R r, R x, R y) {
  R d = x - y;
  if (std::fabs(d) < r) {
    R t = (d / r) / kSqrt2;
    return (y - r * std::sin(kQuarterPi - std::asin(t))) + r;
  }
  return x <= y ? y : x;
}

inline R rminK(R r, R x, R y) {
  R d = x - y;
  if (std::fabs(d) < r) {
    R t = (d / r) / kSqrt2;
    return (y + r * std::sin(std::asin(t) + kQuarterPi)) - r;
  }
  return x <= y ? x : y;
}

// The two values that come first under Before (a strict order), in the order a
// stable sort by Before gives them: among equal values the earlier one first.
template <class Before>
struct FirstTwo {
  R s1, s2;
  void init(R a, R b) {
    if (Before{}(b, a)) {
      s1 = b;
      s2 = a;
    } else {
      s1 = a;
      s2 = b;
    }
  }
  void add(R v) {
    if (Before{}(v, s1)) {
      s2 = s1;
      s1 = v;
    } else if (Before{}(v, s2)) {
      s2 = v;
    }
  }
};

// The two smallest values in stable ascending order.
using LowTwo = FirstTwo<std::less<R>>;
// The two largest values in stable descending order.
using HighTwo = FirstTwo<std::greater<R>>;

// A segment with its direction and length prepared once.
struct Seg {
  R2 a, b, u;
  R len;
  static Seg make(R2 a, R2 b) {
    R2 v = b - a;
    R len = std::sqrt(v.x * v.x + v.y * v.y);
    return {a, b, (1 / len) * v, len};
  }
  R dist(R2 p) const { return std::sqrt(dist2(p)); }
  // The square whose root is dist: the root rounds monotonically, so the least root of many
  // squares is the root of the least square, bit for bit.
  R dist2(R2 p) const {
    // A zero-length segment has no direction; its distance is that to its end.
    if (len == 0) return dot(p - a, p - a);
    R d = u.x * (p.x - a.x) + u.y * (p.y - a.y);
    if (d < 0) return dot(p - a, p - a);
    if (d > len) return dot(p - b, p - b);
    R2 q{p.x - (a.x + d * u.x), p.y - (a.y + d * u.y)};
    return dot(q, q);
  }
};

[[noreturn]] void throwEmptyRminimum();
[[noreturn]] void throwEmptyRmaximum();

}  // namespace detail
}  // namespace sorvane
