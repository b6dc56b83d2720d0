// Segment refinement: bending a straight outline segment toward the field's zero set.
#pragma once

#include <cmath>
#include <cstddef>

#include "sorvane/definitions.hpp"
#include "sorvane/export/mesh_util.hpp"

namespace sorvane {

// Most points that refining one two-point segment can give (two levels of splitting).
inline constexpr int kMaxRefinedPoints = 5;

namespace detail {

// Appends the refined segment from a to b, without a itself, to out[k...].
template <class F>
void detailTail(int n, R res, const F& f, R2 a, R2 b, R2* out, int& k) {
  if (n >= 2) {
    out[k++] = b;
    return;
  }
  R2 m = centroid2(a, b);
  R fm = f(m);
  // Close enough, or no finite value to step by.
  if (std::fabs(fm) < res / 40 || !std::isfinite(fm)) {
    out[k++] = b;
    return;
  }
  R2 d{b.x + (-a.x), b.y + (-a.y)};
  R q = 1 / std::sqrt(d.x * d.x + d.y * d.y);
  R2 w{q * d.x, q * d.y};
  R2 nrm{w.y, -w.x};
  // Newton step along the normal, probing half the field value away.
  R2 p{m.x + (-((fm / 2) * nrm.x)), m.y + (-((fm / 2) * nrm.y))};
  R slope = -((f(p) - fm) * (2 / fm));
  R2 moved;
  if (std::fabs(slope) > 0.5 && std::fabs(slope) < 2 && std::fabs(fm / slope) < res * 3) {
    R t = fm / slope;
    moved = R2{m.x + (-(t * nrm.x)), m.y + (-(t * nrm.y))};
  } else {
    // Failing that, a step along the gradient from forward differences.
    R h = res / 100;
    R gx = ((f(R2{m.x + h, m.y}) - fm) * 100) / res;
    R gy = ((f(R2{m.x, m.y + h}) - fm) * 100) / res;
    R g2 = gx * gx + gy * gy;
    if (!(g2 > 0.09 && g2 < 4 && std::fabs(fm / std::sqrt(g2)) < res * 3)) {
      out[k++] = b;
      return;
    }
    R dX = -((gx * fm) / g2);
    R dY = -((gy * fm) / g2);
    R2 p1{m.x + dX, m.y + dY};
    R f1 = f(p1);
    // A value that is not finite measures nothing: the point stays.
    if (!std::isfinite(f1)) {
      out[k++] = b;
      return;
    }
    R r = fm / (fm - f1);
    R mx = dX * r, my = dY * r;
    // A ratio outside [0, 1] extrapolates past the trial point; where it is not finite, or
    // throws the point further than either step may move it, the step is not taken.
    if (!(r >= 0 && r <= 1) && !(std::sqrt(mx * mx + my * my) <= res * 3)) {
      out[k++] = b;
      return;
    }
    moved = R2{m.x + mx, m.y + my};
  }
  detailTail(n + 1, res, f, a, moved, out, k);
  detailTail(n + 1, res, f, moved, b, out, k);
}

}  // namespace detail

// simplify1 over n points, writing the kept points to out (which may be `in` itself); returns
// how many were kept. A middle point goes when it lies on the ray from the anchor through the
// point after it (absolute tolerance minR on the dot-product measure).
inline std::size_t simplify1Into(const R2* in, std::size_t n, R2* out) {
  if (n < 3) {
    for (std::size_t i = 0; i < n; ++i) out[i] = in[i];
    return n;
  }
  std::size_t k = 0;
  R2 a = in[0];
  std::size_t i = 1;
  while (i + 1 < n) {
    R2 b = in[i], c = in[i + 1];
    R2 u{b.x + (-a.x), b.y + (-a.y)};
    R2 v{c.x + (-a.x), c.y + (-a.y)};
    R e = (u.x * v.x + u.y * v.y) -
          std::sqrt(u.x * u.x + u.y * u.y) * std::sqrt(v.x * v.x + v.y * v.y);
    if (!(std::fabs(e) <= 2e-16)) {
      out[k++] = a;
      a = b;
    }
    ++i;
  }
  out[k++] = a;
  out[k++] = in[n - 1];
  return k;
}

// refine of the two-point segment [a, b], into out (room for kMaxRefinedPoints); returns the
// number of points. A segment no longer than res/sqrt(200) is kept without evaluating f.
template <class F>
int refineSegInto(R res, const F& f, R2 a, R2 b, R2* out) {
  R ex = b.x - a.x, ey = b.y - a.y;
  if (!(ex * ex + ey * ey > res * res / 200)) {
    out[0] = a;
    out[1] = b;
    return 2;
  }
  int k = 0;
  out[k++] = a;
  detail::detailTail(0, res, f, a, b, out, k);
  return static_cast<int>(simplify1Into(out, static_cast<std::size_t>(k), out));
}

// The refined form of the segment from a to b at depth n (0 to 2): at least a and b.
template <class F>
Polyline refineDetail(int n, R res, const F& f, R2 a, R2 b) {
  R2 buf[kMaxRefinedPoints];
  int k = 0;
  buf[k++] = a;
  detail::detailTail(n < 0 ? 0 : n, res, f, a, b, buf, k);
  return Polyline(buf, buf + k);
}

// Removes the middle points of straight runs.
inline Polyline simplify1(const Polyline& p) {
  Polyline out = p;
  if (out.size() >= 3) out.resize(simplify1Into(out.data(), out.size(), out.data()));
  return out;
}

// A two-point polyline is bent toward the outline when long enough; a longer one is only
// simplified; shorter ones are returned as they are.
template <class F>
Polyline refine(R res, const F& f, const Polyline& p) {
  if (p.size() < 2) return p;
  if (p.size() == 2) {
    R2 buf[kMaxRefinedPoints];
    int k = refineSegInto(res, f, p[0], p[1], buf);
    return Polyline(buf, buf + k);
  }
  return simplify1(p);
}

}  // namespace sorvane
