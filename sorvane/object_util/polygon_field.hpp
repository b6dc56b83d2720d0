// The field of a polygon, with a batch path and per-region pruning of its edges.
#pragma once

#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "sorvane/object_util/field_node.hpp"
#include "sorvane/parallel.hpp"

namespace sorvane::detail {

// An outline's edges field by field, so that a point's distance takes several edges per step.
// Each edge ends where the next begins, so the ends are the starts read one edge on.
struct EdgePlanes {
  enum Field { kAx, kAy, kUx, kUy, kLen, kFields };
  explicit EdgePlanes(const NodeVector<Seg>& edges, R largest)
      : stride(edges.size() + 1 + kMaxLanes), v(kFields * stride, 0.0) {
    // A step of lanes reads up to kMaxLanes values past the last edge's start; those past the
    // first one again stay zero.
    const std::size_t n = edges.size();
    plain = true;
    for (std::size_t i = 0; i < n; ++i) {
      const Seg& s = edges[i];
      lowest = {std::min(lowest.x, s.a.x), std::min(lowest.y, s.a.y)};
      highest = {std::max(highest.x, s.a.x), std::max(highest.y, s.a.y)};
      const R f[kFields] = {s.a.x, s.a.y, s.u.x, s.u.y, s.len};
      for (std::size_t k = 0; k < kFields; ++k) v[k * stride + i] = f[k];
      plain = plain && (s.len == 0 || (std::isfinite(s.u.x) && std::isfinite(s.u.y)));
      const Seg& next = edges[(i + 1) % n];
      plain = plain && std::memcmp(&s.b, &next.a, sizeof s.b) == 0;
    }
    if (n > 0) {
      v[kAx * stride + n] = edges[0].a.x;
      v[kAy * stride + n] = edges[0].a.y;
    }
    plain = plain && largest <= kLargest;
  }
  const R* field(Field k) const { return v.data() + k * stride; }

  // The largest coordinate of outline and point at which every distance square is finite.
  static constexpr R kLargest = 1e150;
  std::size_t stride;
  std::vector<R> v;
  // Every edge's square is finite, never NaN, at a point within kLargest, and every edge ends
  // where the next begins: the least of the squares is then the same whatever the order they
  // are taken in.
  bool plain;
  // The least and greatest coordinates of the vertices.
  R2 lowest{INFINITY, INFINITY}, highest{-INFINITY, -INFINITY};
};

// Some edges of an outline, in the outline's order, as runs of consecutive edges of it. Pruned
// polygons refer to the edges of the one they were built from rather than copying them: what a
// region keeps of a dense outline is a few arcs, so it costs a few runs, and a list kept whole
// costs nothing. A pruned list's storage is its region's (see NodeArena).
struct EdgeList {
  struct Run {
    std::size_t begin, end;
  };
  using Segs = NodeVector<Seg>;
  using Runs = NodeVector<Run>;
  std::shared_ptr<const Segs> all;
  std::shared_ptr<const Runs> runs;  // never empty for a list of edges
  std::size_t count = 0;

  static EdgeList whole(std::shared_ptr<const Segs> edges) {
    const std::size_t n = edges->size();
    auto one = makeShared<Runs>(std::size_t{1}, Run{0, n});
    return {std::move(edges), std::move(one), n};
  }
  // Lists that a prune gathers stay on the thread for the next one up to this length; longer
  // ones are made for the call.
  static constexpr std::size_t kKeptScratch = 4096;

  // The list for a node being built (see refer).
  EdgeList shared() const { return {refer(all), refer(runs), count}; }
  // The list for use within a prune (see alias).
  EdgeList aliased() const { return {alias(all), alias(runs), count}; }
  std::size_t size() const { return count; }
  bool empty() const { return count == 0; }
  // fn(k, edge) for the k-th edge of the list, in order.
  template <class Fn>
  void each(Fn fn) const {
    const Seg* e = all->data();
    std::size_t k = 0;
    for (const Run& r : *runs) {
      for (std::size_t i = r.begin; i < r.end; ++i) fn(k++, e[i]);
    }
  }
  // The edges whose keep(k) is true, of the k-th in this list; the list itself when all are.
  template <class Keep>
  EdgeList subset(std::size_t kept, Keep keep) const {
    if (kept == count) return aliased();
    // Gathered on the thread, then stored at their size.
    struct Gathered {
      std::vector<Run> runs;
    };
    ThreadScratch<Gathered> scratch;
    std::vector<Run> own;
    std::vector<Run>* out = count <= kKeptScratch ? &scratch.get().runs : &own;
    out->clear();
    std::size_t k = 0;
    for (const Run& r : *runs) {
      for (std::size_t i = r.begin; i < r.end; ++i, ++k) {
        if (!keep(k)) continue;
        if (!out->empty() && out->back().end == i) {
          ++out->back().end;
        } else {
          out->push_back({i, i + 1});
        }
      }
    }
    return {alias(all), makeShared<Runs>(out->begin(), out->end()), kept};
  }
};

// Distance to the outline, negated inside. Inside is decided by the half-open crossing rule:
// an edge counts when exactly one of its ends lies strictly above the point's height, so an
// outline that touches that height at a vertex without crossing it counts twice or not at all.
//
// Over a region the distance needs only the edges that can be nearest there, and the crossing
// test only the edges whose count varies in it; the crossings every point of the region has
// are counted once, in the base counts.
struct PolygonField final : BatchNode<R2, PolygonField> {
  // The largest coordinate of outline or region that is pruned.
  static constexpr R kLargestPruned = EdgePlanes::kLargest;
  static constexpr R kSubnormalRoot = 1e-150;
  // Crossing edges and chords of a region kept in a list of their own, at most.
  static constexpr std::size_t kCompactCrossing = 64;

  explicit PolygonField(const std::vector<R2>& pts) {
    const std::size_t n = pts.size();
    EdgeList::Segs edges;
    edges.reserve(n);
    for (std::size_t i = 0; i < n; ++i) edges.push_back(Seg::make(pts[i], pts[(i + 1) % n]));
    finite = true;
    for (const R2& p : pts) {
      finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
      size = std::max({size, std::fabs(p.x), std::fabs(p.y)});
    }
    // The planes share the edges' owner, which every polygon pruned from this one holds (in a
    // region's arena, the region holds it).
    auto outline = std::make_shared<const Outline>(std::move(edges), finite ? size : INFINITY);
    planes = &outline->planes;
    near = EdgeList::whole(std::shared_ptr<const EdgeList::Segs>(outline, &outline->edges));
    cross = near;
    nearSpan = Span::of(near);
    crossSpan = nearSpan;
  }
  PolygonField(const EdgeList& n, const EdgeList& c, int r, int l, R s, const EdgePlanes* pl)
      : near(n.shared()),
        cross(c.shared()),
        planes(pl),
        right0(r),
        left0(l),
        finite(true),
        size(s),
        nearSpan(Span::of(near)),
        crossSpan(Span::of(cross)) {}

  // The hot loops below walk the runs by hand: through a callback the compiler reloads the
  // points and results from memory on every step.
  R eval(R2 p) const override {
    R d;
    if (planes->plain && std::fabs(p.x) <= EdgePlanes::kLargest &&
        std::fabs(p.y) <= EdgePlanes::kLargest) {
      withKit(batchWidth(), [&](auto kit) { d = nearestSquare(kit, p); });
    } else {
      const Seg* edges = nearSpan.edges;
      d = edges[nearSpan.begin->begin].dist2(p);
      std::size_t from = nearSpan.begin->begin + 1;
      for (const EdgeList::Run* r = nearSpan.begin; r != nearSpan.end; ++r) {
        for (std::size_t i = from > r->begin ? from : r->begin; i < r->end; ++i)
          d = plainMin(d, edges[i].dist2(p));
        from = 0;
      }
    }
    d = std::sqrt(d);
    return inside(p) ? -d : d;
  }

  // The least distance square from p to the nearest edges, a lane of edges per step: dist2's
  // operations, its branches made selections. Only for plain planes and a point within their
  // largest coordinate, where no square is NaN and the least of them is that of any order.
  template <class K>
  R nearestSquare(K, R2 p) const {
    return K::once([&] {
      using V = typename K::Lanes;
      static constexpr R kIota[kMaxLanes] = {0, 1, 2, 3, 4, 5, 6, 7};
      const EdgePlanes& pl = *planes;
      const R* fax = pl.field(EdgePlanes::kAx);
      const R* fay = pl.field(EdgePlanes::kAy);
      const R* fbx = fax + 1;
      const R* fby = fay + 1;
      const R* fux = pl.field(EdgePlanes::kUx);
      const R* fuy = pl.field(EdgePlanes::kUy);
      const R* flen = pl.field(EdgePlanes::kLen);
      const V iota = K::load(kIota);
      V best = V{} + static_cast<R>(INFINITY);
      for (const EdgeList::Run* r = nearSpan.begin; r != nearSpan.end; ++r) {
        const R end = static_cast<R>(r->end);
        for (std::size_t i = r->begin; i < r->end; i += K::kLanes) {
          const V len = K::load(flen + i);
          const V ax = p.x - K::load(fax + i), ay = p.y - K::load(fay + i);
          const V ux = K::load(fux + i), uy = K::load(fuy + i);
          const V toA = ax * ax + ay * ay;
          const V d = ux * ax + uy * ay;
          const V bx = p.x - K::load(fbx + i), by = p.y - K::load(fby + i);
          const V qx = p.x - (K::load(fax + i) + d * ux), qy = p.y - (K::load(fay + i) + d * uy);
          V d2 = pick(d < 0.0, toA, pick(d > len, bx * bx + by * by, qx * qx + qy * qy));
          // A zero-length edge's distance is that to its end.
          d2 = pick(len <= 0.0, toA, d2);
          best = pick((iota + static_cast<R>(i)) < end, squareMin(best, d2), best);
        }
      }
      return leastSquare(best);
    });
  }

  // Counts the crossing of edge e with the line through p at its height, on the side of p it
  // lies, when the edge crosses that height. At the lanes of a batch kernel, right and left are
  // masks of the counts' parities.
  template <class Pt, class Count>
  static void countCrossing(const Seg& e, const Pt& p, Count& right, Count& left) {
    auto a = e.b.y - p.y;
    auto b = e.a.y - p.y;
    auto crosses = (a > 0) != (b > 0);
    // A point goes on without a branch, which the points near an edge take either way at
    // random: an edge that does not cross counts nothing whatever its quotient.
    if constexpr (!std::is_same_v<Count, int>) {
      if (!anyOf(crosses)) return;
    }
    auto u2 = e.b.x - p.x;
    auto u1 = e.a.x - p.x;
    auto c = u2 - (a * (u2 - u1)) / (a - b);
    tally(right, crosses & (c > 0));
    tally(left, crosses & (c < 0));
  }
  static void tally(int& count, int on) { count += on; }
  template <class Mask>
  static void tally(Mask& parity, Mask on) {
    parity = parity ^ on;
  }

  bool inside(R2 p) const {
    int right = right0, left = left0;
    const Seg* edges = crossSpan.edges;
    for (const EdgeList::Run* r = crossSpan.begin; r != crossSpan.end; ++r) {
      for (std::size_t i = r->begin; i < r->end; ++i) countCrossing(edges[i], p, right, left);
    }
    return right % 2 == 1 && left % 2 == 1;
  }

  template <class K>
  void lanes(K, const Coords2& c, R* out, std::size_t m) const {
    const Span n = nearSpan, x = crossSpan;
    const bool right1 = right0 % 2 == 1, left1 = left0 % 2 == 1;
    K::forLanes(m, [=](std::size_t i) {
      const auto p = K::pt(c, i);
      auto d = n.edges[n.begin->begin].dist2(p);
      std::size_t from = n.begin->begin + 1;
      for (const EdgeList::Run* r = n.begin; r != n.end; ++r) {
        for (std::size_t k = from > r->begin ? from : r->begin; k < r->end; ++k)
          d = minOfSquares(d, n.edges[k].dist2(p));
        from = 0;
      }
      d = sqrtOf(d);
      auto right = K::mask(right1), left = K::mask(left1);
      for (const EdgeList::Run* r = x.begin; r != x.end; ++r) {
        for (std::size_t k = r->begin; k < r->end; ++k) countCrossing(x.edges[k], p, right, left);
      }
      K::store(out + i, pick(right & left, -d, d));
    });
  }

  bool prunable() const override { return near.size() > 1 || !cross.empty(); }
  ImplPtr<R2> copied() const override {
    return makeShared<PolygonField>(near, cross, right0, left0, size, planes);
  }

  Pruned<R2> prune(const Box2& b) const override {
    ProfileMemo* memo = ProfileMemo::active();
    if (!memo) return pruneOver(b);
    if (const Pruned<R2>* p = memo->find(this, b)) return *p;
    Pruned<R2> p = pruneOver(b);
    memo->add(this, b, p);
    return p;
  }

  Pruned<R2> pruneOver(const Box2& b) const {
    if (!finite || !known(b)) return {Iv::unknown(), {}};
    const R x0 = b.x.lo, x1 = b.x.hi, y0 = b.y.lo, y1 = b.y.hi;
    const R big = std::max({size, std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1)});
    // Beyond this the crossing test's products and the squared distances overflow, and their
    // infinities decide the side and the nearest edge in ways no bound foresees.
    if (!(big <= kLargestPruned)) return {Iv::unknown(), {}};
    // Far above the rounding error of a distance or a crossing at this size, and above that of
    // distances whose squares are subnormal (the root of a few units of the last subnormal).
    const R e = slack(big * 4) + kSubnormalRoot;
    const R2 mid{x0 + (x1 - x0) / 2, y0 + (y1 - y0) / 2};
    const R2 corners[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    // The largest distance square from an edge to the box, which is at a corner.
    auto farthestSquare = [&](const Seg& s) {
      R hi = 0;
      for (const R2& c : corners) hi = std::max(hi, s.dist2(c));
      return hi;
    };
    // A box about the whole outline, its heights above the lowest vertex, meets every edge, and
    // every crossing (of an edge or of a chord between vertices) varies in it: all is kept, and
    // the bound is the one the walks below give.
    const R2 lowest = planes->lowest, highest = planes->highest;
    if (!near.empty() && x0 <= lowest.x && highest.x <= x1 && y0 < lowest.y && highest.y <= y1) {
      R nearestHigh = INFINITY;
      near.each([&](std::size_t, const Seg& s) {
        nearestHigh = std::min(nearestHigh, std::sqrt(farthestSquare(s)) + e);
      });
      return {Iv::of(-nearestHigh, nearestHigh), {}};
    }
    // The square of the distance to the box of a point.
    auto toBox = [&](R2 q) {
      R gx = std::max({0.0, x0 - q.x, q.x - x1});
      R gy = std::max({0.0, y0 - q.y, q.y - y1});
      return gx * gx + gy * gy;
    };
    // The corners two at a time, with dist2's branches made selections: corners beside an edge
    // fall either side of its ends at random.
    using Pair = lanes_generic::Kit;
    const R xs[2] = {x0, x1}, lowYs[2] = {y0, y0}, highYs[2] = {y1, y1};
    const lanes_generic::Pt2 lowPair{Pair::load(xs), Pair::load(lowYs)};
    const lanes_generic::Pt2 highPair{Pair::load(xs), Pair::load(highYs)};
    // The distance is convex, so its largest value over the box is at a corner. Its least is
    // that between the box and the edge: zero where they meet, else the least from a corner to
    // the edge or from an end of the edge to the box, as for any two convex shapes apart. The
    // gap between the edge's box and the box is a bound below that costs little: an edge whose
    // gap passes the largest distance of the edge of least gap is never nearest, and costs no
    // more. The roots of the extreme squares are the extremes of the roots.
    // Lists used within the prune only, kept on the thread: per edge its bound below, then the
    // squares at the four corners.
    struct Scratch {
      std::vector<R> lows;
      std::vector<Seg> segs;
      std::vector<EdgeList::Run> runs;
    };
    ThreadScratch<Scratch> scratch;
    Scratch& kept = scratch.get();
    std::vector<R> ownLows;
    std::vector<R>& room = near.size() <= EdgeList::kKeptScratch ? kept.lows : ownLows;
    room.assign(5 * near.size(), 0.0);
    R* const lows = room.data();
    R* const squares = lows + near.size();
    R least = INFINITY;
    const Seg* closest = nullptr;
    near.each([&](std::size_t k, const Seg& s) {
      R gx = std::max({0.0, std::min(s.a.x, s.b.x) - x1, x0 - std::max(s.a.x, s.b.x)});
      R gy = std::max({0.0, std::min(s.a.y, s.b.y) - y1, y0 - std::max(s.a.y, s.b.y)});
      lows[k] = gx * gx + gy * gy;
      if (lows[k] < least) least = lows[k], closest = &s;
    });
    R cut = INFINITY;
    if (closest) cut = std::sqrt(farthestSquare(*closest)) + 2 * e;
    R nearestHigh = INFINITY, nearestLow = INFINITY;
    near.each([&](std::size_t k, const Seg& s) {
      const R gap = std::sqrt(lows[k]);
      if (gap > cut) {
        lows[k] = gap - e;
        nearestLow = std::min(nearestLow, lows[k]);
        return;
      }
      R hi = 0, lo = INFINITY;
      bool above = true, below = true;
      R* const sq = squares + 4 * k;
      Pair::store(sq, s.dist2(lowPair));
      Pair::store(sq + 2, s.dist2(highPair));
      for (std::size_t ci = 0; ci < 4; ++ci) {
        const R2& c = corners[ci];
        const R d = sq[ci];
        hi = std::max(hi, d);
        lo = std::min(lo, d);
        R side = s.u.x * (c.y - s.a.y) - s.u.y * (c.x - s.a.x);
        above = above && side > e;
        below = below && side < -e;
      }
      hi = std::sqrt(hi) + e;
      // The root of the least square is the least root.
      const bool apart = gap > 0 || s.len == 0 || above || below;
      lo = apart ? std::sqrt(std::min({lo, toBox(s.a), toBox(s.b)})) - e : -e;
      lows[k] = lo;
      nearestHigh = std::min(nearestHigh, hi);
      nearestLow = std::min(nearestLow, lo);
    });
    // An edge the bounds keep may still be farther than a neighbour at every point of the box:
    // so it is when one point q of the neighbour lies nearer than the edge to each corner, as
    // |p - q|^2 less the edge's square is convex in p (|q|^2 - 2 p.q less the least over the
    // edge's points r of |r|^2 - 2 p.r). The neighbour may go too: an edge nearest at a point of
    // the box never does. The margin is far above the squares' rounding; without plain planes
    // some square may be NaN, and no edge goes this way.
    if (planes->plain) {
      const R margin = 4 * e * (big + e);
      const Seg* all = near.all->data();
      const std::size_t n = near.all->size();
      std::size_t k = 0;
      for (const EdgeList::Run& r : *near.runs) {
        for (std::size_t i = r.begin; i < r.end; ++i, ++k) {
          // An edge within the margin of the box is never farther throughout.
          if (!(lows[k] <= nearestHigh) || lows[k] < 0) continue;
          const R* sq = squares + 4 * k;
          // A neighbour nearer throughout is nearer at the corners: one kept too has its squares
          // beside these.
          auto nearerCorners = [&](std::size_t j) {
            for (std::size_t c = 0; c < 4; ++c) {
              if (!(squares[4 * j + c] < sq[c])) return false;
            }
            return true;
          };
          const Seg& prev = all[i == 0 ? n - 1 : i - 1];
          const Seg& next = all[i + 1 == n ? 0 : i + 1];
          const bool tryPrev = i == r.begin || nearerCorners(k - 1);
          const bool tryNext = i + 1 == r.end || nearerCorners(k + 1);
          // The ends they do not share with the edge first.
          if ((tryPrev && nearerAt(prev.a, corners, sq, margin)) ||
              (tryNext && nearerAt(next.b, corners, sq, margin)) ||
              (tryPrev && nearerWithin(prev, corners, sq, margin)) ||
              (tryNext && nearerWithin(next, corners, sq, margin)))
            lows[k] = INFINITY;
        }
      }
    }
    std::size_t nearKept = 0;
    for (std::size_t k = 0; k < near.size(); ++k) nearKept += lows[k] <= nearestHigh;
    // An edge's crossing counts for every point of the box, or for none, when neither of its
    // ends lies within the box's heights. Consecutive edges whose columns all lie clear of the
    // box on one side cross a row through it as often as the chord of their ends does, give or
    // take an even number: only the parity of each side's count matters, so the chord stands for
    // them, and counts in the base when its own ends lie clear of the heights.
    auto height = [&](R y) { return y > y1 ? 1 : (y <= y0 ? 0 : -1); };
    auto sideOf = [&](const Seg& s) {
      if (std::min(s.a.x, s.b.x) - x1 > e) return 1;
      if (x0 - std::max(s.a.x, s.b.x) > e) return -1;
      return 0;
    };
    // Walks the crossing edges: counts into right and left those whose count is fixed over the
    // box, and passes keep(i, s, joined) each edge (of index i) or chord s kept, joined when it
    // continues the one kept before. Without chords every edge is taken alone. Stops, false,
    // where keep does.
    int right = right0, left = left0;
    bool crossSame = true;
    auto walk = [&](bool chords, auto keep) {
      right = right0;
      left = left0;
      crossSame = true;
      const Seg* edges = cross.all->data();
      for (const EdgeList::Run& r : *cross.runs) {
        bool joined = false;
        for (std::size_t i = r.begin; i < r.end;) {
          const Seg& s = edges[i];
          const int side = sideOf(s);
          std::size_t j = i + 1;
          if (chords && side != 0) {
            while (j < r.end && sideOf(edges[j]) == side) ++j;
          }
          const R2 from = s.a, to = edges[j - 1].b;
          const int hf = height(from.y), ht = height(to.y);
          if (hf >= 0 && ht >= 0 && (hf == ht || side != 0)) {
            crossSame = false;
            if (hf != ht) ++(side > 0 ? right : left);
            joined = false;
          } else {
            if (j > i + 1) crossSame = false;
            if (!keep(i, j == i + 1 ? s : Seg::make(from, to), joined)) return false;
            joined = true;
          }
          i = j;
        }
      }
      return true;
    };
    // A few edges and chords are copied; many stay runs of the edges they are.
    EdgeList crossing = cross.aliased();
    std::vector<Seg>* segs = &kept.segs;
    std::vector<EdgeList::Run> ownRuns;
    std::vector<EdgeList::Run>* runs =
        cross.size() <= EdgeList::kKeptScratch ? &kept.runs : &ownRuns;
    segs->clear();
    runs->clear();
    const bool compact = walk(true, [&](std::size_t, const Seg& s, bool joined) {
      if (segs->size() == kCompactCrossing) return false;
      if (joined) {
        ++runs->back().end;
      } else {
        runs->push_back({segs->size(), segs->size() + 1});
      }
      segs->push_back(s);
      return true;
    });
    if (compact && !crossSame) {
      const std::size_t kept = segs->size();
      crossing = {makeShared<EdgeList::Segs>(segs->begin(), segs->end()),
                  makeShared<EdgeList::Runs>(runs->begin(), runs->end()), kept};
    } else if (!compact) {
      runs->clear();
      std::size_t kept = 0;
      walk(false, [&](std::size_t i, const Seg&, bool joined) {
        if (joined) {
          ++runs->back().end;
        } else {
          runs->push_back({i, i + 1});
        }
        ++kept;
        return true;
      });
      if (!crossSame)
        crossing = {alias(cross.all), makeShared<EdgeList::Runs>(runs->begin(), runs->end()), kept};
    }
    Iv v;
    if (nearestLow > 0) {
      // Clear of every edge: the whole box lies on the side of its middle.
      v = inside(mid) ? Iv::of(-nearestHigh, -nearestLow) : Iv::of(nearestLow, nearestHigh);
    } else {
      v = Iv::of(-nearestHigh, nearestHigh);
    }
    if (nearKept == near.size() && crossSame) return {v, {}};
    return {v, makeShared<PolygonField>(
                   near.subset(nearKept, [&](std::size_t k) { return lows[k] <= nearestHigh; }),
                   std::move(crossing), right, left, size, planes)};
  }

  // True when point q lies nearer than squares' edge to each of the corners, by the margin in
  // squares.
  static bool nearerAt(R2 q, const R2 (&corners)[4], const R* squares, R margin) {
    for (std::size_t i = 0; i < 4; ++i) {
      const R dx = corners[i].x - q.x, dy = corners[i].y - q.y;
      if (!(dx * dx + dy * dy - squares[i] < -margin)) return false;
    }
    return true;
  }
  // The same for some point within edge s, tried at the feet of the corners on it: each is where
  // one corner's difference is least.
  static bool nearerWithin(const Seg& s, const R2 (&corners)[4], const R* squares, R margin) {
    if (!(s.len > 0)) return false;
    R along[4], rest[4];
    for (std::size_t i = 0; i < 4; ++i) {
      const R wx = corners[i].x - s.a.x, wy = corners[i].y - s.a.y;
      rest[i] = wx * wx + wy * wy - squares[i];
      along[i] = wx * s.u.x + wy * s.u.y;
    }
    // At t along the edge the square from corner i is t^2 - 2 t along[i] + its square from
    // the start.
    for (const R t : along) {
      if (!(t > 0 && t < s.len)) continue;
      R worst = -INFINITY;
      for (std::size_t i = 0; i < 4; ++i) worst = std::max(worst, t * (t - 2 * along[i]) + rest[i]);
      if (worst < -margin) return true;
    }
    return false;
  }

  // An outline's edges with their planes.
  struct Outline {
    Outline(EdgeList::Segs e, R largest) : edges(std::move(e)), planes(edges, largest) {}
    EdgeList::Segs edges;
    EdgePlanes planes;
  };

  // An edge list's edges and runs, read from the field itself on the hot paths rather than
  // through the list's owners.
  struct Span {
    const Seg* edges;
    const EdgeList::Run* begin;
    const EdgeList::Run* end;
    static Span of(const EdgeList& l) {
      return {l.all->data(), l.runs->data(), l.runs->data() + l.runs->size()};
    }
  };

  EdgeList near;                       // the edges that can be nearest
  EdgeList cross;                      // the edges whose crossing is tested
  const EdgePlanes* planes = nullptr;  // of near's outline, which near.all keeps
  int right0 = 0, left0 = 0;
  bool finite = false;
  R size = 0;  // the largest coordinate of the outline
  Span nearSpan{}, crossSpan{};
};

}  // namespace sorvane::detail
