// Edge root finding: the zero crossing of a field along one grid edge.
#pragma once

#include <cmath>
#include <utility>

#include "sorvane/definitions.hpp"

namespace sorvane {

namespace detail {

// Bisection with (a, fa) the positive end; stops when the counter reaches 5.
template <class F>
R interpolateBisect(R a, R fa, R b, R fb, const F& f, int n) {
  for (;;) {
    if (n == 5) return std::fabs(fa) < std::fabs(fb) ? a : b;
    R m = (a + b) / 2;
    R fm = f(m);
    if (fm > 0) {
      a = m;
      fa = fm;
    } else {
      b = m;
      fb = fm;
    }
    ++n;
  }
}

}  // namespace detail

// The secant (regula falsi) stage, (a, fa) being the positive end and n the evaluations so far.
// Falls back to bisection when a step makes too little progress; five evaluations in all.
template <class F>
R interpolateLin(int n, std::pair<R, R> pa, std::pair<R, R> pb, const F& f) {
  auto [a, fa] = pa;
  auto [b, fb] = pb;
  for (;;) {
    if (fa == fb) return a;
    R m = a + ((b - a) * fa) / (fa - fb);
    R fm = f(m);
    if (fm == 0) return m;
    R ratio;
    if (fm > 0) {
      ratio = fm / fa;
      a = m;
      fa = fm;
    } else {
      ratio = fm / fb;
      b = m;
      fb = fm;
    }
    if (ratio < 0.3 && n < 4) {
      ++n;
      continue;
    }
    return detail::interpolateBisect(a, fa, b, fb, f, n + 1);
  }
}

// The position between a and b where the field crosses zero. fa and fb are the values already
// sampled at a and b (used as passed); f is the field along the edge's line, called at most
// five times and not at all when both ends have one sign or an end is 0.
template <class F>
R interpolate(std::pair<R, R> pa, std::pair<R, R> pb, const F& f) {
  R fa = pa.second, fb = pb.second;
  if (fa * fb > 0) return pa.first;
  if (fa == 0) return pa.first;
  if (fb == 0) return pb.first;
  if (fa > fb) return interpolateLin(0, pa, pb, f);
  return interpolateLin(0, pb, pa, f);
}

}  // namespace sorvane
