// Interval bounds of field values over boxes of points, for pruning fields per region.
//
// Each operation mirrors one floating-point operation of a field and applies it to the ends of
// its operands' ranges. Rounding to nearest is monotone, so for +, -, *, /, sqrt and fabs the
// computed ends bound the computed value at every point of the box, bit for bit; the library
// functions (sin, asin) get an explicit margin instead. A bound whose ends are not finite is
// unknown: it may hide a NaN or an infinity, and nothing is pruned against it.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "sorvane/definitions.hpp"

namespace sorvane::detail {

struct Iv {
  R lo = -std::numeric_limits<R>::infinity();
  R hi = std::numeric_limits<R>::infinity();
  bool known = false;

  static Iv unknown() { return {}; }
  // A range, unknown unless both ends are finite and in order.
  static Iv of(R lo, R hi) {
    if (!(std::isfinite(lo) && std::isfinite(hi) && lo <= hi)) return {};
    return {lo, hi, true};
  }
  static Iv point(R v) { return of(v, v); }
};

inline Iv operator+(Iv a, Iv b) {
  if (!a.known || !b.known) return {};
  return Iv::of(a.lo + b.lo, a.hi + b.hi);
}
inline Iv operator-(Iv a, Iv b) {
  if (!a.known || !b.known) return {};
  return Iv::of(a.lo - b.hi, a.hi - b.lo);
}
inline Iv operator-(Iv a) {
  if (!a.known) return {};
  return {-a.hi, -a.lo, true};
}
inline Iv operator+(Iv a, R c) { return a + Iv::point(c); }
inline Iv operator-(Iv a, R c) { return a - Iv::point(c); }
inline Iv operator-(R c, Iv a) { return Iv::point(c) - a; }
inline Iv operator*(Iv a, Iv b) {
  if (!a.known || !b.known) return {};
  R p1 = a.lo * b.lo, p2 = a.lo * b.hi, p3 = a.hi * b.lo, p4 = a.hi * b.hi;
  return Iv::of(std::min(std::min(p1, p2), std::min(p3, p4)),
                std::max(std::max(p1, p2), std::max(p3, p4)));
}
inline Iv operator*(Iv a, R c) { return a * Iv::point(c); }
inline Iv operator*(R c, Iv a) { return Iv::point(c) * a; }
// Division by a constant; a zero divisor gives infinities or NaN, so unknown.
inline Iv operator/(Iv a, R c) {
  if (!a.known || !(c != 0) || !std::isfinite(c)) return {};
  R p1 = a.lo / c, p2 = a.hi / c;
  return Iv::of(std::min(p1, p2), std::max(p1, p2));
}
inline Iv fabs(Iv a) {
  if (!a.known) return {};
  if (a.lo >= 0) return a;
  if (a.hi <= 0) return {-a.hi, -a.lo, true};
  return {0, std::max(-a.lo, a.hi), true};
}
// x * x of one value: the square's ends.
inline Iv square(Iv a) {
  Iv m = fabs(a);
  if (!m.known) return {};
  return Iv::of(m.lo * m.lo, m.hi * m.hi);
}
inline Iv sqrt(Iv a) {
  if (!a.known || a.lo < 0) return {};
  return Iv::of(std::sqrt(a.lo), std::sqrt(a.hi));
}
inline Iv ivMin(Iv a, Iv b) {
  if (!a.known || !b.known) return {};
  return {std::min(a.lo, b.lo), std::min(a.hi, b.hi), true};
}
inline Iv ivMax(Iv a, Iv b) {
  if (!a.known || !b.known) return {};
  return {std::max(a.lo, b.lo), std::max(a.hi, b.hi), true};
}
// The hull of two ranges.
inline Iv hull(Iv a, Iv b) {
  if (!a.known || !b.known) return {};
  return {std::min(a.lo, b.lo), std::max(a.hi, b.hi), true};
}
// Strictly below every value of b: never equal, so no tie of +0 and -0 either.
inline bool below(Iv a, Iv b) { return a.known && b.known && a.hi < b.lo; }

// A margin far above the rounding error of a few operations on numbers up to m in size.
inline R slack(R m) { return m * 1e-9 + 1e-290; }

// True when the rounded kernels (rmaxK, rminK) with radius r blend nowhere for x - y in d:
// their test |x - y| < r fails at every point.
inline bool noBlend(R r, Iv d) {
  if (!(r > 0)) return true;  // a test against zero, a negative radius or NaN never passes
  return d.known && (d.lo >= r || d.hi <= -r);
}

// Bound of rmaxK(r, x, y). The blend lies between max(x, y) and max(x, y) + r; the sine and
// arcsine get a margin.
inline Iv rmaxBound(R r, Iv x, Iv y) {
  if (!x.known || !y.known) return {};
  Iv plain = ivMax(x, y);
  if (noBlend(r, x - y)) return plain;
  if (!std::isfinite(r)) return {};
  R e =
      slack(std::max({std::fabs(x.lo), std::fabs(x.hi), std::fabs(y.lo), std::fabs(y.hi)}) + 2 * r);
  return Iv::of(plain.lo - e, plain.hi + r + e);
}

// A box of points: one range per coordinate.
struct Box2 {
  Iv x, y;
};
struct Box3 {
  Iv x, y, z;
};

template <class P>
struct BoxFor;
template <>
struct BoxFor<R2> {
  using type = Box2;
};
template <>
struct BoxFor<R3> {
  using type = Box3;
};
template <class P>
using BoxOf = typename BoxFor<P>::type;

inline bool known(const Box2& b) { return b.x.known && b.y.known; }
inline bool known(const Box3& b) { return b.x.known && b.y.known && b.z.known; }

}  // namespace sorvane::detail
