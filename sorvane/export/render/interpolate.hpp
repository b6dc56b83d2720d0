// Edge root finding: the zero crossing of a field along one grid edge.
#pragma once

#include <cmath>
#include <cstddef>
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

// interpolate for the edges 0 .. n - 1, each with the result interpolate gives it: ends(e) is
// the pair of ends of edge e, f(e, t) its field at t, and put(e, r) takes its crossing. The
// searches of a few edges go on together, a step of each in turn, so that the evaluations of
// one, which each wait on the one before, overlap those of the others. The field is thus
// called in another order than edge by edge. Should it throw, the edges from the first one not
// yet done are searched again one by one, so that the error is the one that an edge-by-edge
// search meets first.
template <class Ends, class F, class Put>
void interpolateEach(std::size_t n, const Ends& ends, const F& f, const Put& put) {
  constexpr int kLanes = 8;
  // A search at its secant stage, or at bisection: (a, fa) is the positive end, k the
  // evaluations so far and m the point to evaluate next.
  struct Lane {
    R a, fa, b, fb, m;
    std::size_t e;
    int k;
    bool bisect;
  };
  Lane lanes[kLanes];
  int live = 0;
  std::size_t next = 0;
  // The next point of a search, or false when it ends here.
  auto aim = [&](Lane& l) {
    if (!l.bisect) {
      if (l.fa == l.fb) {
        put(l.e, l.a);
        return false;
      }
      l.m = l.a + ((l.b - l.a) * l.fa) / (l.fa - l.fb);
      return true;
    }
    if (l.k == 5) {
      put(l.e, std::fabs(l.fa) < std::fabs(l.fb) ? l.a : l.b);
      return false;
    }
    l.m = (l.a + l.b) / 2;
    return true;
  };
  // Takes the field at m; false when the search ends here.
  auto take = [&](Lane& l, R fm) {
    if (!l.bisect) {
      if (fm == 0) {
        put(l.e, l.m);
        return false;
      }
      R ratio;
      if (fm > 0) {
        ratio = fm / l.fa;
        l.a = l.m;
        l.fa = fm;
      } else {
        ratio = fm / l.fb;
        l.b = l.m;
        l.fb = fm;
      }
      l.bisect = !(ratio < 0.3 && l.k < 4);
    } else if (fm > 0) {
      l.a = l.m;
      l.fa = fm;
    } else {
      l.b = l.m;
      l.fb = fm;
    }
    ++l.k;
    return true;
  };
  // Starts the next edge that needs the field in l; false when none is left.
  auto start = [&](Lane& l) {
    while (next < n) {
      const std::size_t e = next++;
      const auto [pa, pb] = ends(e);
      const R fa = pa.second, fb = pb.second;
      if (fa * fb > 0 || fa == 0) {
        put(e, pa.first);
        continue;
      }
      if (fb == 0) {
        put(e, pb.first);
        continue;
      }
      l = fa > fb ? Lane{pa.first, fa, pb.first, fb, 0, e, 0, false}
                  : Lane{pb.first, fb, pa.first, fa, 0, e, 0, false};
      if (aim(l)) return true;
    }
    return false;
  };
  try {
    while (live < kLanes && start(lanes[live])) ++live;
    R fm[kLanes];
    while (live > 0) {
      for (int s = 0; s < live; ++s) fm[s] = f(lanes[s].e, lanes[s].m);
      for (int s = 0; s < live;) {
        if ((take(lanes[s], fm[s]) && aim(lanes[s])) || start(lanes[s])) {
          ++s;
          continue;
        }
        --live;
        lanes[s] = lanes[live];
        fm[s] = fm[live];
      }
    }
  } catch (...) {
    std::size_t first = next;
    for (int s = 0; s < live; ++s) first = lanes[s].e < first ? lanes[s].e : first;
    for (std::size_t e = first; e < n; ++e) {
      const auto [pa, pb] = ends(e);
      put(e, interpolate(pa, pb, [&](R t) { return f(e, t); }));
    }
  }
}

}  // namespace sorvane
