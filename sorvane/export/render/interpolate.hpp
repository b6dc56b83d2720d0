// Edge root finding: the zero crossing of a field along one grid edge.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include "sorvane/definitions.hpp"
#include "sorvane/export/render/inside.hpp"
#include "sorvane/parallel.hpp"

namespace sorvane {

namespace detail {

// The search for the crossing of one edge, a step at a time: the secant (regula falsi) stage,
// falling back to bisection when a step makes too little progress; five evaluations in all.
// (a, fa) is the positive end, k the evaluations so far and m the point to evaluate next.
struct CrossingSearch {
  R a = 0, fa = 0, b = 0, fb = 0, m = 0;
  int k = 0;
  bool bisect = false;
  R result = 0;

  // Starts the search of the edge from pa to pb: true when it needs the field at m, false when
  // it ends without it, at result.
  bool start(std::pair<R, R> pa, std::pair<R, R> pb) {
    const R va = pa.second, vb = pb.second;
    // Both finite, of one sign and not 0: no crossing. The commonest case, tested first.
    const R both = va * vb;
    if (both > 0 && both <= std::numeric_limits<R>::max()) return end(pa.first);
    // An end that is not finite is outside, and the field is not searched toward it.
    if (!std::isfinite(va) || !std::isfinite(vb)) {
      if (insideValue(va)) return end(crossingFromFinite(pa.first, va, pb.first));
      if (insideValue(vb)) return end(crossingFromFinite(pb.first, vb, pa.first));
      return end(pa.first);
    }
    if (both > 0 || va == 0) return end(pa.first);
    if (vb == 0) return end(pb.first);
    if (va > vb) {
      a = pa.first, fa = va, b = pb.first, fb = vb;
    } else {
      a = pb.first, fa = vb, b = pa.first, fb = va;
    }
    k = 0;
    bisect = false;
    return aim();
  }
  // Takes the field at m: true when the search goes on at the new m, false when it ends.
  bool take(R fm) {
    if (!std::isfinite(fm)) {
      // Outside, but no measure of the distance: the outside end moves here and the search
      // bisects, so that it ends at a point of finite value.
      a = m;
      fa = fm;
      bisect = true;
    } else if (!bisect) {
      if (fm == 0) return end(m);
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
      bisect = !(ratio < 0.3 && k < 4);
    } else if (fm > 0) {
      a = m;
      fa = fm;
    } else {
      b = m;
      fb = fm;
    }
    ++k;
    return aim();
  }

 private:
  bool end(R r) {
    result = r;
    return false;
  }
  bool aim() {
    if (!bisect) {
      if (fa == fb) return end(a);
      m = a + ((b - a) * fa) / (fa - fb);
      return true;
    }
    if (k == 5) return end(std::fabs(fa) < std::fabs(fb) ? a : b);
    m = (a + b) / 2;
    return true;
  }
};

}  // namespace detail

// The position between a and b where the field crosses zero. fa and fb are the values already
// sampled at a and b (used as passed); f is the field along the edge's line, called at most
// five times and not at all when both ends have one sign or an end is 0.
template <class F>
R interpolate(std::pair<R, R> pa, std::pair<R, R> pb, const F& f) {
  detail::CrossingSearch s;
  for (bool more = s.start(pa, pb); more; more = s.take(f(s.m))) {
  }
  return s.result;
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
  struct Lane {
    detail::CrossingSearch s;
    std::size_t e;
  };
  Lane lanes[kLanes];
  int live = 0;
  std::size_t next = 0;
  // Starts the next edge that needs the field in l; false when none is left.
  auto start = [&](Lane& l) {
    while (next < n) {
      l.e = next++;
      const auto [pa, pb] = ends(l.e);
      if (l.s.start(pa, pb)) return true;
      put(l.e, l.s.result);
    }
    return false;
  };
  try {
    while (live < kLanes && start(lanes[live])) ++live;
    R fm[kLanes];
    while (live > 0) {
      for (int s = 0; s < live; ++s) fm[s] = f(lanes[s].e, lanes[s].s.m);
      for (int s = 0; s < live;) {
        Lane& l = lanes[s];
        if (l.s.take(fm[s])) {
          ++s;
          continue;
        }
        put(l.e, l.s.result);
        if (start(l)) {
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

// interpolateEach with every search's step taken at once: each round gathers the next point
// of every search still going, evaluates them in one batch call of f, then hands each search
// its value. A batch gives the values of point calls (NaN payloads aside, which a search never
// reads: it tests only finiteness, sign and magnitude), so each edge gets the result
// interpolate gives it. pointOf(e, t) is the point of edge e at t. Should f throw, the edges
// from the first one not yet done are searched again one by one with f's point call.
template <class P, class Ends, class PointOf, class Put>
void interpolateInStep(std::size_t n, const Ends& ends, const PointOf& pointOf,
                       const FieldHandle<P>& f, const Put& put) {
  // Searches of a block share the rounds; a larger block makes fuller batches but holds more.
  constexpr std::size_t kBlock = 1024;
  struct Live {
    detail::CrossingSearch s;
    std::size_t e;
  };
  struct Scratch {
    std::vector<Live> live;
    std::vector<P> pts;
    std::vector<R> vals;
  };
  detail::ThreadScratch<Scratch> scratch;
  Scratch& sc = scratch.get();
  const std::size_t room = n < kBlock ? n : kBlock;
  if (sc.live.size() < room) {
    sc.live.resize(room);
    sc.pts.resize(room);
    sc.vals.resize(room);
  }
  Live* live = sc.live.data();
  P* pts = sc.pts.data();
  R* vals = sc.vals.data();
  std::size_t block = 0, count = 0;
  try {
    for (; block < n; block += kBlock) {
      const std::size_t end = n - block < kBlock ? n : block + kBlock;
      count = 0;
      for (std::size_t e = block; e < end; ++e) {
        const auto [pa, pb] = ends(e);
        Live& l = live[count];
        if (!l.s.start(pa, pb)) {
          put(e, l.s.result);
          continue;
        }
        l.e = e;
        pts[count++] = pointOf(e, l.s.m);
      }
      // The searches stay in edge order, so the first one left is the first edge not done.
      while (count > 0) {
        f.evalBatch(pts, vals, count);
        std::size_t kept = 0;
        for (std::size_t q = 0; q < count; ++q) {
          Live& l = live[q];
          if (!l.s.take(vals[q])) {
            put(l.e, l.s.result);
            continue;
          }
          if (kept != q) live[kept] = l;
          pts[kept++] = pointOf(l.e, l.s.m);
        }
        count = kept;
      }
    }
  } catch (...) {
    const std::size_t first = count > 0 ? live[0].e : block;
    for (std::size_t e = first; e < n; ++e) {
      const auto [pa, pb] = ends(e);
      put(e, interpolate(pa, pb, [&](R t) { return f(pointOf(e, t)); }));
    }
  }
}

}  // namespace sorvane
