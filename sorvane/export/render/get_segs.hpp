// The face segment table: marching squares on one grid square, with refined segments.
#pragma once

#include <vector>

#include "sorvane/definitions.hpp"
#include "sorvane/export/mesh_util.hpp"
#include "sorvane/export/render/inside.hpp"
#include "sorvane/export/render/refine_segs.hpp"

namespace sorvane {

// Field values at the square's corners (x1,y1), (x2,y1), (x1,y2), (x2,y2).
struct CornerValues {
  R c11, c21, c12, c22;
};

// Crossing positions: y on the side x = x1 (left) and x = x2 (right), x on the side y = y1
// (bottom) and y = y2 (top). Only the sides whose two corners differ in class are read.
struct SideCrossings {
  R left, right, bottom, top;
};

// The segments of one square without allocation: up to two polylines of refined points.
struct FaceSegs {
  static constexpr int kMax = 2;  // segments of one square
  int count = 0;
  int len[kMax] = {0, 0};
  R2 pts[kMax][kMaxRefinedPoints];
};

namespace detail {

enum SegEnd : unsigned char { kL, kR, kB, kT };
struct SegCase {
  unsigned char count;
  SegEnd seg[2][2];
};

// Indexed by the outside bits bl | br << 1 | tl << 2 | tr << 3; the saddles (6 and 9) hold
// their centre-inside variant here and the other one below. Every segment has the inside on its
// left.
inline constexpr SegCase kSegTable[16] = {
    {0, {}},                    // i i i i
    {1, {{kL, kB}}},            // o i i i
    {1, {{kB, kR}}},            // i o i i
    {1, {{kL, kR}}},            // o o i i
    {1, {{kT, kL}}},            // i i o i
    {1, {{kT, kB}}},            // o i o i
    {2, {{kT, kL}, {kB, kR}}},  // i o o i, centre inside
    {1, {{kT, kR}}},            // o o o i
    {1, {{kR, kT}}},            // i i i o
    {2, {{kL, kB}, {kR, kT}}},  // o i i o, centre inside
    {1, {{kB, kT}}},            // i o i o
    {1, {{kL, kT}}},            // o o i o
    {1, {{kR, kL}}},            // i i o o
    {1, {{kR, kB}}},            // o i o o
    {1, {{kB, kL}}},            // i o o o
    {0, {}},                    // o o o o
};
inline constexpr SegCase kSaddleOutside[2] = {
    {2, {{kB, kL}, {kT, kR}}},  // i o o i
    {2, {{kL, kT}, {kR, kB}}},  // o i i o
};

}  // namespace detail

// getSegs into a fixed buffer. The crossing points are L = (x1, left), R = (x2, right),
// B = (bottom, y1) and T = (top, y2), with x2 and y2 exactly as passed so that neighbouring
// squares share their points bit for bit. f is evaluated only at the centre of a saddle and by
// the refinement.
template <class F>
void getSegsInto(R2 q1, R2 q2, const F& f, CornerValues c, SideCrossings s, FaceSegs& out) {
  out.count = 0;
  unsigned idx = (insideValue(c.c11) ? 0u : 1u) | (insideValue(c.c21) ? 0u : 2u) |
                 (insideValue(c.c12) ? 0u : 4u) | (insideValue(c.c22) ? 0u : 8u);
  if (idx == 0 || idx == 15) return;
  const detail::SegCase* sc = &detail::kSegTable[idx];
  if (idx == 6 || idx == 9) {
    R fc = f(centroid2(q1, q2));
    if (!insideValue(fc)) sc = &detail::kSaddleOutside[idx == 6 ? 0 : 1];
  }
  R dx = q2.x + (-q1.x);
  R dy = q2.y + (-q1.y);
  R resP = std::sqrt(dx * dy);
  auto point = [&](detail::SegEnd e) {
    switch (e) {
      case detail::kL:
        return R2{q1.x, s.left};
      case detail::kR:
        return R2{q2.x, s.right};
      case detail::kB:
        return R2{s.bottom, q1.y};
      default:
        return R2{s.top, q2.y};
    }
  };
  for (int k = 0; k < sc->count; ++k) {
    R2 p = point(sc->seg[k][0]);
    R2 q = point(sc->seg[k][1]);
    if (p.x == q.x && p.y == q.y) continue;
    int n = out.count++;
    out.len[n] = refineSegInto(resP, f, p, q, out.pts[n]);
  }
}

// The oriented, refined segments of the square q1..q2 (0, 1 or 2 polylines).
template <class F>
std::vector<Polyline> getSegs(R2 q1, R2 q2, const F& f, CornerValues c, SideCrossings s) {
  FaceSegs fs;
  getSegsInto(q1, q2, f, c, s, fs);
  std::vector<Polyline> out;
  for (int k = 0; k < fs.count; ++k) out.emplace_back(fs.pts[k], fs.pts[k] + fs.len[k]);
  return out;
}

// getSegs with the corner values evaluated here.
template <class F>
std::vector<Polyline> getSegsEval(R2 q1, R2 q2, const F& f, SideCrossings s) {
  CornerValues c{f(R2{q1.x, q1.y}), f(R2{q2.x, q1.y}), f(R2{q1.x, q2.y}), f(R2{q2.x, q2.y})};
  return getSegs(q1, q2, f, c, s);
}

}  // namespace sorvane
