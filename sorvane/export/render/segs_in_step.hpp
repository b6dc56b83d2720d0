// The face segments of many grid squares found together: every step of every refinement at
// once, in one batch call of the field, with the results getSegsInto gives each square alone.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sorvane/definitions.hpp"
#include "sorvane/export/mesh_util.hpp"
#include "sorvane/export/render/get_segs.hpp"
#include "sorvane/export/render/inside.hpp"
#include "sorvane/export/render/refine_segs.hpp"

namespace sorvane {

namespace detail {

// detailTail from depth 0, a step at a time: the calls it would make wait on a stack, and each
// step names the one or two points whose values it needs next. The arithmetic is detailTail's,
// operation for operation, so the points are the same bits.
struct RefineSearch {
  R res = 0;
  R2 out[kMaxRefinedPoints];
  int k = 0;
  R2 want[2];
  int wants = 0;

  // Starts the tail from a to b after a, which is out[0]: true when it needs values.
  bool start(R r, R2 a, R2 b) {
    res = r;
    k = 0;
    out[k++] = a;
    depth_ = 0;
    return enter(0, a, b);
  }
  // Takes the values at want[0 .. wants): true when it needs more.
  bool take(const R* v) {
    switch (stage_) {
      case kMid: {
        fm_ = v[0];
        if (std::fabs(fm_) < res / 40 || !std::isfinite(fm_)) return finish();
        R2 d{b_.x + (-a_.x), b_.y + (-a_.y)};
        R q = 1 / std::sqrt(d.x * d.x + d.y * d.y);
        R2 w{q * d.x, q * d.y};
        nrm_ = R2{w.y, -w.x};
        want[0] = R2{m_.x + (-((fm_ / 2) * nrm_.x)), m_.y + (-((fm_ / 2) * nrm_.y))};
        wants = 1;
        stage_ = kProbe;
        return true;
      }
      case kProbe: {
        R slope = -((v[0] - fm_) * (2 / fm_));
        if (std::fabs(slope) > 0.5 && std::fabs(slope) < 2 && std::fabs(fm_ / slope) < res * 3) {
          R t = fm_ / slope;
          return split(R2{m_.x + (-(t * nrm_.x)), m_.y + (-(t * nrm_.y))});
        }
        R h = res / 100;
        want[0] = R2{m_.x + h, m_.y};
        want[1] = R2{m_.x, m_.y + h};
        wants = 2;
        stage_ = kGradient;
        return true;
      }
      case kGradient: {
        R gx = ((v[0] - fm_) * 100) / res;
        R gy = ((v[1] - fm_) * 100) / res;
        R g2 = gx * gx + gy * gy;
        if (!(g2 > 0.09 && g2 < 4 && std::fabs(fm_ / std::sqrt(g2)) < res * 3)) return finish();
        dX_ = -((gx * fm_) / g2);
        dY_ = -((gy * fm_) / g2);
        want[0] = R2{m_.x + dX_, m_.y + dY_};
        wants = 1;
        stage_ = kTrial;
        return true;
      }
      default: {
        R f1 = v[0];
        if (!std::isfinite(f1)) return finish();
        R r = fm_ / (fm_ - f1);
        R mx = dX_ * r, my = dY_ * r;
        if (!(r >= 0 && r <= 1) && !(std::sqrt(mx * mx + my * my) <= res * 3)) return finish();
        return split(R2{m_.x + mx, m_.y + my});
      }
    }
  }

 private:
  enum Stage { kMid, kProbe, kGradient, kTrial };
  struct Call {
    int n;
    R2 a, b;
  };
  // The call (n, a, b), then those waiting, up to the first that needs a value.
  bool enter(int n, R2 a, R2 b) {
    while (n >= 2) {
      out[k++] = b;
      if (depth_ == 0) return false;
      const Call& c = stack_[--depth_];
      n = c.n, a = c.a, b = c.b;
    }
    n_ = n, a_ = a, b_ = b;
    m_ = centroid2(a, b);
    want[0] = m_;
    wants = 1;
    stage_ = kMid;
    return true;
  }
  // The call ends at b.
  bool finish() {
    out[k++] = b_;
    if (depth_ == 0) return false;
    const Call c = stack_[--depth_];
    return enter(c.n, c.a, c.b);
  }
  // Both halves at depth n + 1, the first one first.
  bool split(R2 moved) {
    stack_[depth_++] = Call{n_ + 1, moved, b_};
    return enter(n_ + 1, a_, moved);
  }
  Call stack_[3];
  int depth_ = 0;
  Stage stage_ = kMid;
  int n_ = 0;
  R2 a_, b_, m_, nrm_;
  R fm_ = 0, dX_ = 0, dY_ = 0;
};

}  // namespace detail

// Squares added one by one, their segments found together by run. P is the field's point; a
// square's 2D points reach it through lift(p, u), u being the square's own.
template <class P>
class SegsInStep {
 public:
  // The square q1..q2 as getSegsInto takes it; its segments are result(i) after run, i being
  // the number of squares added before it.
  void add(R2 q1, R2 q2, CornerValues c, SideCrossings s, R u) {
    // The room stays from chunk to chunk; a square's segments are written only when found.
    if (count_ == faces_.size()) faces_.resize(count_ + count_ / 2 + 64);
    Face& fc = faces_[count_++];
    fc.q1 = q1;
    fc.q2 = q2;
    fc.c = c;
    fc.s = s;
    fc.u = u;
  }
  std::size_t size() const { return count_; }
  const FaceSegs& result(std::size_t i) const { return faces_[i].out; }
  void clear() { count_ = 0; }

  // Finds the segments of every square added, with the field f at lift(p, u); should f throw,
  // the results are not complete.
  template <class Lift>
  void run(const FieldHandle<P>& f, const Lift& lift) {
    // The centres of saddles decide their cases first.
    pts_.clear();
    for (std::size_t i = 0; i < count_; ++i) {
      Face& fc = faces_[i];
      fc.out.count = 0;
      fc.idx = caseOf(fc.c);
      if (fc.idx == 6 || fc.idx == 9) pts_.push_back(lift(centroid2(fc.q1, fc.q2), fc.u));
    }
    vals_.resize(pts_.size());
    if (!pts_.empty()) f.evalBatch(pts_.data(), vals_.data(), pts_.size());
    live_.clear();
    used_ = 0;
    std::size_t saddle = 0;
    for (std::size_t i = 0; i < count_; ++i) {
      Face& fc = faces_[i];
      if (fc.idx == 0 || fc.idx == 15) continue;
      const detail::SegCase* sc = &detail::kSegTable[fc.idx];
      if (fc.idx == 6 || fc.idx == 9) {
        if (!insideValue(vals_[saddle++])) sc = &detail::kSaddleOutside[fc.idx == 6 ? 0 : 1];
      }
      R dx = fc.q2.x + (-fc.q1.x);
      R dy = fc.q2.y + (-fc.q1.y);
      R resP = std::sqrt(dx * dy);
      for (int k = 0; k < sc->count; ++k) {
        R2 p = point(fc, sc->seg[k][0]);
        R2 q = point(fc, sc->seg[k][1]);
        if (p.x == q.x && p.y == q.y) continue;
        int n = fc.out.count++;
        // A segment too short to refine is kept as it is, as refineSegInto keeps it.
        R ex = q.x - p.x, ey = q.y - p.y;
        if (!(ex * ex + ey * ey > resP * resP / 200)) {
          fc.out.pts[n][0] = p;
          fc.out.pts[n][1] = q;
          fc.out.len[n] = 2;
          continue;
        }
        // The room stays from chunk to chunk, as the faces' does.
        if (used_ == searches_.size()) searches_.resize(used_ + used_ / 2 + 64);
        Search& s = searches_[used_++];
        s.face = static_cast<std::uint32_t>(i);
        s.seg = n;
        if (s.r.start(resP, p, q)) {
          live_.push_back(static_cast<std::uint32_t>(used_ - 1));
        } else {
          done(s);
        }
      }
    }
    // Each round gathers the points every search still going needs, in one batch call.
    while (!live_.empty()) {
      pts_.clear();
      for (std::uint32_t l : live_) {
        const Search& s = searches_[l];
        const R u = faces_[s.face].u;
        for (int w = 0; w < s.r.wants; ++w) pts_.push_back(lift(s.r.want[w], u));
      }
      vals_.resize(pts_.size());
      f.evalBatch(pts_.data(), vals_.data(), pts_.size());
      std::size_t kept = 0, at = 0;
      for (std::uint32_t l : live_) {
        Search& s = searches_[l];
        const int used = s.r.wants;
        const bool more = s.r.take(&vals_[at]);
        at += static_cast<std::size_t>(used);
        if (more) {
          live_[kept++] = l;
        } else {
          done(s);
        }
      }
      live_.resize(kept);
    }
  }

 private:
  struct Face {
    R2 q1, q2;
    CornerValues c;
    SideCrossings s;
    R u;
    FaceSegs out;
    unsigned idx = 0;
  };
  struct Search {
    detail::RefineSearch r;
    std::uint32_t face;
    int seg;
  };
  static unsigned caseOf(const CornerValues& c) {
    return (insideValue(c.c11) ? 0u : 1u) | (insideValue(c.c21) ? 0u : 2u) |
           (insideValue(c.c12) ? 0u : 4u) | (insideValue(c.c22) ? 0u : 8u);
  }
  static R2 point(const Face& fc, detail::SegEnd e) {
    switch (e) {
      case detail::kL:
        return R2{fc.q1.x, fc.s.left};
      case detail::kR:
        return R2{fc.q2.x, fc.s.right};
      case detail::kB:
        return R2{fc.s.bottom, fc.q1.y};
      default:
        return R2{fc.s.top, fc.q2.y};
    }
  }
  void done(const Search& s) {
    FaceSegs& out = faces_[s.face].out;
    out.len[s.seg] =
        static_cast<int>(simplify1Into(s.r.out, static_cast<std::size_t>(s.r.k), out.pts[s.seg]));
  }
  std::vector<Face> faces_;  // the first count_ are in use
  std::size_t count_ = 0;
  std::vector<Search> searches_;  // the first used_ are this run's
  std::size_t used_ = 0;
  std::vector<std::uint32_t> live_;  // the searches still going, in order
  std::vector<P> pts_;
  std::vector<R> vals_;
};

}  // namespace sorvane
