// Inside and outside of field values for the meshers and outline front ends, and crossings next
// to values that are not finite.
#pragma once

#include <cmath>
#include <limits>

#include "sorvane/definitions.hpp"

namespace sorvane {

// A value is inside when it is a finite number no greater than 0. NaN and infinities of either
// sign are outside: a field with a pole, an apex or a zero scale on the grid then still gives
// closed outlines, as every crossing lies at a finite point.
inline bool insideValue(R v) { return (v <= 0) & (v >= -std::numeric_limits<R>::max()); }

// The crossing on the edge from a, whose value va is finite and inside, to b, whose value is not
// finite. It is taken from the finite end alone: |va| from a, as far as a distance field would
// put it, and at most at b.
inline R crossingFromFinite(R a, R va, R b) {
  const R t = std::fabs(va);
  const R d = b - a;
  if (t == 0) return a;
  if (!(t < std::fabs(d))) return b;
  return d > 0 ? a + t : a - t;
}

// The linear crossing a + (d * va) / (va - vb) of the edge from a (value va) to b = a + d
// (value vb), given where both values are finite. Where one is not, the crossing is taken from
// the finite inside end as crossingFromFinite does; with neither end inside it is a (no crossing
// is read there).
inline R linearCrossing(R a, R va, R b, R vb, R d) {
  if (std::isfinite(va) && std::isfinite(vb)) return a + (d * va) / (va - vb);
  if (insideValue(va)) return crossingFromFinite(a, va, b);
  if (insideValue(vb)) return crossingFromFinite(b, vb, a);
  return a;
}

}  // namespace sorvane
