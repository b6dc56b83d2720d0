// Rounded extrema and the distance tests that field functions and meshing use.
#pragma once

#include <cmath>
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

// Helpers written once for a double and for the lane vectors of the batch kernels
// (object_util/lanes.hpp), whose overloads the lane types' namespaces hold.
inline R pick(bool c, R a, R b) { return c ? a : b; }
inline bool anyOf(bool c) { return c; }
inline R absOf(R x) { return std::fabs(x); }
inline R sqrtOf(R x) { return std::sqrt(x); }

// The plain extrema: a comparison with NaN fails, so max keeps a and min takes b.
inline R plainMax(R a, R b) { return a <= b ? b : a; }
inline R plainMin(R a, R b) { return a <= b ? a : b; }

// The steps of the rounded extrema, apart so that a batch calls the library functions only for
// the lanes that blend: the argument, the turn (the library calls) and the join.
template <class T>
T blendArg(R r, T d) {
  return (d / r) / kSqrt2;
}
inline R rmaxTurn(R t) { return std::sin(kQuarterPi - std::asin(t)); }
inline R rminTurn(R t) { return std::sin(std::asin(t) + kQuarterPi); }
template <class T>
T rmaxJoin(R r, T y, T s) {
  return (y - r * s) + r;
}
template <class T>
T rminJoin(R r, T y, T s) {
  return (y + r * s) - r;
}

inline R rmaxK(R r, R x, R y) {
  R d = x - y;
  if (std::fabs(d) < r) return rmaxJoin(r, y, rmaxTurn(blendArg(r, d)));
  return x <= y ? y : x;
}

inline R rminK(R r, R x, R y) {
  R d = x - y;
  if (std::fabs(d) < r) return rminJoin(r, y, rminTurn(blendArg(r, d)));
  return x <= y ? x : y;
}

// The two values that come first (the smallest when kLow, else the largest), in the order a
// stable sort gives them: among equal values the earlier one first. T is a double or a lane
// vector; the choices are selections, which a branch would make the same way.
template <bool kLow, class T = R>
struct FirstTwo {
  T s1, s2;
  static auto before(T a, T b) {
    if constexpr (kLow) return a < b;
    return a > b;
  }
  void init(T a, T b) {
    auto swap = before(b, a);
    s1 = pick(swap, b, a);
    s2 = pick(swap, a, b);
  }
  void add(T v) {
    auto first = before(v, s1);
    auto second = before(v, s2);
    s2 = pick(first, s1, pick(second, v, s2));
    s1 = pick(first, v, s1);
  }
};

// The two smallest values in stable ascending order.
using LowTwo = FirstTwo<true>;
// The two largest values in stable descending order.
using HighTwo = FirstTwo<false>;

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
  // dist2 at the lanes of a batch kernel: the same operations, the branches made selections.
  template <class Pt>
  auto dist2(const Pt& p) const {
    auto ax = p.x - a.x, ay = p.y - a.y;
    auto toA = ax * ax + ay * ay;
    if (len == 0) return toA;
    auto d = u.x * ax + u.y * ay;
    auto bx = p.x - b.x, by = p.y - b.y;
    auto qx = p.x - (a.x + d * u.x), qy = p.y - (a.y + d * u.y);
    return pick(d < 0, toA, pick(d > len, bx * bx + by * by, qx * qx + qy * qy));
  }
};

[[noreturn]] void throwEmptyRminimum();
[[noreturn]] void throwEmptyRmaximum();

}  // namespace detail
}  // namespace sorvane
