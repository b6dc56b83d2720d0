// Fields pruned per cell of a grid over a box: the tree is pruned over the whole box, then over
// halves of it along every axis from that, and so on down to blocks of cells, then per cell from
// its block's tree. A point finds its cell and evaluates the cell's tree, which
// gives the full field's value there bit for bit.
#include "sorvane/object_util/region_field.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sorvane/object_util/field_node.hpp"
#include "sorvane/object_util/node_arena.hpp"
#include "sorvane/parallel.hpp"

namespace sorvane {
namespace detail {
namespace {

// Cells per axis of a block, and the most cells of a grid.
constexpr std::size_t kBlock = 4;
constexpr std::size_t kMaxCells = std::size_t{1} << 17;
// Cells and their runs are counted in 32 bits.
static_assert(2 * kMaxCells < std::numeric_limits<std::uint32_t>::max());

template <class P>
constexpr std::size_t kDim = sizeof(P) / sizeof(R);

template <class P>
R coord(const P& p, std::size_t k) {
  if constexpr (kDim<P> == 2)
    return k == 0 ? p.x : p.y;
  else
    return k == 0 ? p.x : (k == 1 ? p.y : p.z);
}

template <class P>
BoxOf<P> makeBox(const std::array<Iv, kDim<P>>& a) {
  if constexpr (kDim<P> == 2)
    return {a[0], a[1]};
  else
    return {a[0], a[1], a[2]};
}

}  // namespace

template <class P>
struct RegionField final : Impl<P> {
  static constexpr std::size_t D = kDim<P>;

  R eval(P p) const override { return pruned ? at(cellOf(p))->eval(p) : full->eval(p); }

  void evalBatch(const P* ps, R* out, std::size_t n) const override {
    if (!pruned) {
      full->evalBatch(ps, out, n);
      return;
    }
    if (n == 0) return;
    const bool row = isRow(ps, n);
    if (n >= kGroupFrom && !row) {
      evalGrouped(ps, out, n);
      return;
    }
    forRuns(ps, n, row, [&](std::size_t c, std::size_t k, std::size_t e) {
      at(c)->evalBatch(ps + k, out + k, e - k);
    });
  }

  // Scattered points (a mesher's crossing searches ask for a few in each of many cells, in
  // turn) are grouped by cell, so that each cell's tree takes all of its points in one batch
  // call, which fills its lanes, rather than runs of one or two.
  static constexpr std::size_t kGroupFrom = 16;
  static constexpr std::size_t kGroupBlock = 1024;
  // Slots of the table that names the cells of a block: a power of two, at least twice the
  // block, so that probes stay short.
  static constexpr std::size_t kSlots = 2 * kGroupBlock;

  // Groups of at most this many points evaluate point by point where they are: for so few, a
  // batch call's setup costs more than its lanes save.
  static constexpr std::uint32_t kFew = 2;

  void evalGrouped(const P* ps, R* out, std::size_t n) const {
    struct Scratch {
      std::vector<std::uint32_t> slotCell, slotGroup, group, count, at, index;
      std::vector<const Impl<P>*> tree;
      std::vector<P> pts;
      std::vector<R> vals;
    };
    ThreadScratch<Scratch> scratch;
    Scratch& sc = scratch.get();
    if (sc.slotCell.empty()) {
      sc.slotCell.resize(kSlots);
      sc.slotGroup.resize(kSlots);
      sc.group.resize(kGroupBlock);
      sc.count.resize(kGroupBlock);
      sc.at.resize(kGroupBlock);
      sc.index.resize(kGroupBlock);
      sc.tree.resize(kGroupBlock);
      sc.pts.resize(kGroupBlock);
      sc.vals.resize(kGroupBlock);
    }
    // Points outside every cell make a group of their own.
    const std::uint32_t outside = static_cast<std::uint32_t>(cells.size());
    for (std::size_t off = 0; off < n; off += kGroupBlock) {
      const std::size_t m = std::min(kGroupBlock, n - off);
      const P* bp = ps + off;
      R* bo = out + off;
      // Slots hold cell + 1, 0 for none; a small block clears only the slots it uses.
      std::size_t slots = 32;
      while (slots < 2 * m) slots *= 2;
      const std::uint32_t mask = static_cast<std::uint32_t>(slots - 1);
      std::fill(sc.slotCell.begin(), sc.slotCell.begin() + static_cast<std::ptrdiff_t>(slots), 0u);
      std::uint32_t groups = 0, last = ~std::uint32_t{0}, g = 0;
      for (std::size_t i = 0; i < m; ++i) {
        const std::uint32_t cell = cellIndex(bp[i], outside);
        // Points of one cell often come in turn.
        if (cell != last) {
          std::uint32_t h = (cell * 0x9E3779B1u) >> 16 & mask;
          while (sc.slotCell[h] != 0 && sc.slotCell[h] != cell + 1) h = (h + 1) & mask;
          if (sc.slotCell[h] == 0) {
            sc.slotCell[h] = cell + 1;
            sc.slotGroup[h] = groups;
            sc.tree[groups] = cell == outside ? full.get() : cells[cell].get();
            sc.count[groups++] = 0;
          }
          g = sc.slotGroup[h];
          last = cell;
        }
        sc.group[i] = g;
        ++sc.count[g];
      }
      // The larger groups' runs, in the order of the groups.
      std::uint32_t gathered = 0;
      for (std::uint32_t q = 0; q < groups; ++q) {
        sc.at[q] = gathered;
        if (sc.count[q] > kFew) gathered += sc.count[q];
      }
      for (std::size_t i = 0; i < m; ++i) {
        const std::uint32_t q = sc.group[i];
        if (sc.count[q] <= kFew) {
          bo[i] = sc.tree[q]->eval(bp[i]);
          continue;
        }
        const std::uint32_t at = sc.at[q]++;
        sc.index[at] = static_cast<std::uint32_t>(i);
        sc.pts[at] = bp[i];
      }
      // at[q] is now the end of group q's run.
      std::uint32_t k = 0;
      for (std::uint32_t q = 0; q < groups; ++q) {
        if (sc.count[q] <= kFew) continue;
        const std::uint32_t e = sc.at[q];
        sc.tree[q]->evalBatch(sc.pts.data() + k, sc.vals.data() + k, e - k);
        k = e;
      }
      for (std::uint32_t i = 0; i < gathered; ++i) bo[sc.index[i]] = sc.vals[i];
    }
  }

  // One y (and z), and x increasing.
  static bool isRow(const P* ps, std::size_t n) {
    bool row = true;
    std::size_t i = 1;
#if defined(__SSE2__)
    if constexpr (D == 3) {
      static_assert(offsetof(R3, z) == offsetof(R3, y) + sizeof(R));
      const __m128d yz = _mm_loadu_pd(&ps[0].y);
      int all = 3;
      for (; i < n; ++i) {
        all &= _mm_movemask_pd(_mm_cmpeq_pd(_mm_loadu_pd(&ps[i].y), yz));
        row = row & (ps[i].x > ps[i - 1].x);
      }
      return row && all == 3;
    }
#endif
    for (; i < n; ++i) {
      bool same = (ps[i].y == ps[0].y) & (ps[i].x > ps[i - 1].x);
      if constexpr (D == 3) same = same & (ps[i].z == ps[0].z);
      row = row & same;
    }
    return row;
  }

  // The index of the first cell of the row whose other coordinates are c(a), a >= 1, into
  // base; false when the row misses the cells. Along x the cell follows from x alone.
  template <class Coord>
  bool rowBase(Coord c, std::size_t& base) const {
    base = 0;
    for (std::size_t a = D; a-- > 1;) {
      R t = (c(a) - lo[a]) * inv[a];
      if (!(t >= 0 && t < static_cast<R>(cellsPer[a]))) return false;
      base = base * cellsPer[a] + static_cast<std::size_t>(t);
    }
    base *= cellsPer[0];
    return true;
  }

  // Calls run(c, k, e) for consecutive runs [k, e) of points that cell c serves; row is
  // isRow(ps, n), for n > 0.
  template <class Run>
  void forRuns(const P* ps, std::size_t n, bool row, Run run) const {
    if (n == 0) return;
    // A row along x in increasing order, as the grid samplers pass, ends its runs where x
    // passes the cell's far side.
    if (row) {
      // The cells of the other axes are those of the first point; along x the cell follows
      // from x alone, as cellOf finds it.
      std::size_t base = 0;
      if (rowBase([&](std::size_t a) { return coord(ps[0], a); }, base)) {
        splitRow(
            n, [&](std::size_t k) { return ps[k].x; },
            [&](std::size_t i, std::size_t k, std::size_t e) {
              run(i == kOutside ? kOutside : base + i, k, e);
            });
        return;
      }
    }
    std::size_t k = 0;
    while (k < n) {
      std::size_t c = cellOf(ps[k]);
      std::size_t e = runEnd(ps, k, n, c);
      run(c, k, e);
      k = e;
    }
  }

  // The end of the run of points from k on that lie in cell c (within its box, faces
  // included: any cell whose box holds a point serves it).
  std::size_t runEnd(const P* ps, std::size_t k, std::size_t n, std::size_t c) const {
    std::size_t e = k + 1;
    if (c == kOutside) {
      while (e < n && cellOf(ps[e]) == kOutside) ++e;
      return e;
    }
    std::array<R, D> l, h;
    for (std::size_t a = 0; a < D; ++a) {
      R t = (coord(ps[k], a) - lo[a]) * inv[a];
      R i = std::floor(t);
      l[a] = lo[a] + i * size[a];
      h[a] = lo[a] + (i + 1) * size[a];
    }
    for (; e < n; ++e) {
      const P& p = ps[e];
      bool in = (l[0] <= p.x) & (p.x <= h[0]) & (l[1] <= p.y) & (p.y <= h[1]);
      if constexpr (D == 3) in = in & (l[2] <= p.z) & (p.z <= h[2]);
      if (!in) break;
    }
    return e;
  }

  // The cell of p, or kOutside; a NaN coordinate is outside.
  std::size_t cellOf(const P& p) const {
    std::size_t idx = 0;
    for (std::size_t a = D; a-- > 0;) {
      R t = (coord(p, a) - lo[a]) * inv[a];
      if (!(t >= 0 && t < static_cast<R>(cellsPer[a]))) return kOutside;
      idx = idx * cellsPer[a] + static_cast<std::size_t>(t);
    }
    return idx;
  }
  // cellOf in 32 bits, `outside` for none, without branches: the points of a batch scatter.
  std::uint32_t cellIndex(const P& p, std::uint32_t outside) const {
    bool in = true;
    auto along = [&](R v, std::size_t a) {
      const R t = (v - lo[a]) * inv[a];
      const bool ok = (t >= 0) & (t < static_cast<R>(cellsPer[a]));
      in = in & ok;
      return static_cast<std::uint32_t>(ok ? t : 0);
    };
    std::uint32_t idx = along(p.y, 1);
    if constexpr (D == 3) idx = idx + static_cast<std::uint32_t>(cellsPer[1]) * along(p.z, 2);
    idx = along(p.x, 0) + static_cast<std::uint32_t>(cellsPer[0]) * idx;
    return in ? idx : outside;
  }
  const Impl<P>* at(std::size_t c) const { return c == kOutside ? full.get() : cells[c].get(); }

  void sample(const P* ps, R* out, std::size_t n) const {
    forRuns(ps, n, n != 0 && isRow(ps, n), [&](std::size_t c, std::size_t k, std::size_t e) {
      if (c != kOutside && fill[c] != 0) {
        std::fill(out + k, out + e, fill[c]);
      } else {
        at(c)->evalBatch(ps + k, out + k, e - k);
      }
    });
  }

  // Calls emit(i, k, e) for the consecutive runs [k, e) of the points k < n of a row, of
  // increasing x = xAt(k), that cell i along x serves (kOutside for none). A run ends where x
  // passes its cell's far side.
  template <class XAt, class Emit>
  void splitRow(std::size_t n, XAt xAt, Emit emit) const {
    const R nx = static_cast<R>(cellsPer[0]);
    std::size_t k = 0;
    while (k < n) {
      R t = (xAt(k) - lo[0]) * inv[0];
      std::size_t e = k + 1;
      if (!(t >= 0 && t < nx)) {
        for (; e < n; ++e) {
          R u = (xAt(e) - lo[0]) * inv[0];
          if (u >= 0 && u < nx) break;
        }
        emit(kOutside, k, e);
      } else {
        std::size_t i = static_cast<std::size_t>(t);
        R h = lo[0] + static_cast<R>(i + 1) * size[0];
        while (e < n && xAt(e) <= h) ++e;
        emit(i, k, e);
      }
      k = e;
    }
  }

  // How a row with these x falls into the cells along x, as forRuns splits a row; from stays
  // empty when the points cannot be counted in 32 bits.
  RowCells rowCells(const R* xs, std::size_t n) const {
    RowCells rc;
    if (n >= std::numeric_limits<std::uint32_t>::max()) return rc;
    const std::size_t nx = cellsPer[0];
    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    rc.from.assign(nx + 1, kNone);
    rc.points = n;
    // Each cell's points must be one stretch, the cells in order, with points outside the box
    // only before and after them; else the row is split point by point. A point a few ulps past
    // a cell's far side may round back into the cell: its run continues the cell's.
    std::size_t last = n, cell = kOutside;
    bool ordered = true, ended = false;
    splitRow(
        n, [&](std::size_t k) { return xs[k]; },
        [&](std::size_t i, std::size_t k, std::size_t e) {
          if (i == kOutside) {
            ended = cell != kOutside;
            return;
          }
          if (ended || (cell != kOutside && i < cell)) ordered = false;
          if (i != cell) rc.from[i] = static_cast<std::uint32_t>(k);
          cell = i;
          last = e;
        });
    if (!ordered) return RowCells{};
    // A cell without points starts, and ends, where the next one starts.
    rc.from[nx] = static_cast<std::uint32_t>(last);
    for (std::size_t i = nx; i-- > 0;)
      if (rc.from[i] == kNone) rc.from[i] = rc.from[i + 1];
    return rc;
  }

  // Cells of a row along x, in runs of one kind: proven of one sign, or evaluating one tree.
  // A grid row then takes a proven stretch whole, and each tree once for all its points.
  struct XRun {
    const Impl<P>* tree;  // none for a proven run
    std::uint32_t end;    // the cell past the run, which starts where the one before ends
    bool inside;          // of a proven run
  };

  // Whether cells a and b go into one run.
  bool sameRun(std::size_t a, std::size_t b) const {
    if (fill[a] != 0 || fill[b] != 0)
      return fill[a] != 0 && fill[b] != 0 && (fill[a] < 0) == (fill[b] < 0);
    return cells[a] == cells[b];
  }

  void buildRuns() {
    const std::size_t nx = cellsPer[0], rows = cells.size() / nx;
    constexpr std::size_t kRowsPer = 64;
    const std::size_t chunks = (rows + kRowsPer - 1) / kRowsPer;
    rowRun.assign(rows + 1, 0);
    parallelFor(chunks, [&](std::size_t b) {
      for (std::size_t r = b * kRowsPer; r < std::min(rows, (b + 1) * kRowsPer); ++r) {
        std::uint32_t runs = 1;
        for (std::size_t i = r * nx + 1; i < (r + 1) * nx; ++i) runs += !sameRun(i - 1, i);
        rowRun[r + 1] = runs;
      }
    });
    for (std::size_t r = 0; r < rows; ++r) rowRun[r + 1] += rowRun[r];
    xruns.resize(rowRun[rows]);
    parallelFor(chunks, [&](std::size_t b) {
      for (std::size_t r = b * kRowsPer; r < std::min(rows, (b + 1) * kRowsPer); ++r) {
        XRun* x = xruns.data() + rowRun[r];
        const std::size_t c0 = r * nx;
        for (std::size_t i = 0; i < nx; ++i) {
          if (i + 1 < nx && sameRun(c0 + i, c0 + i + 1)) continue;
          const R v = fill[c0 + i];
          *x++ = {v != 0 ? nullptr : cells[c0 + i].get(), static_cast<std::uint32_t>(i + 1), v < 0};
        }
      }
    });
  }

  // A grid row whose other coordinates are yz, split by rowCells.
  bool sampleRow(const RowCells& xc, P* ps, const std::array<R, D>& yz, R* out,
                 std::vector<SignRun>& proven) const {
    std::size_t base = 0;
    if (!rowBase([&](std::size_t a) { return yz[a]; }, base)) return false;
    auto evaluate = [&](const Impl<P>* t, std::size_t k, std::size_t e) {
      for (std::size_t i = k; i < e; ++i) {
        ps[i].y = yz[1];
        if constexpr (D == 3) ps[i].z = yz[2];
      }
      t->evalBatch(ps + k, out + k, e - k);
    };
    const std::uint32_t* from = xc.from.data();
    std::size_t k = from[0];
    if (k > 0) evaluate(full.get(), 0, k);
    const std::size_t r = base / cellsPer[0];
    for (std::size_t j = rowRun[r]; j < rowRun[r + 1]; ++j) {
      const XRun& x = xruns[j];
      const std::size_t e = from[x.end];
      if (e == k) continue;
      if (x.tree) {
        evaluate(x.tree, k, e);
      } else if (!proven.empty() && proven.back().end == k && proven.back().inside == x.inside) {
        // Runs of one sign with no point between them make one.
        proven.back().end = e;
      } else {
        proven.push_back({k, e, x.inside});
      }
      k = e;
    }
    if (k < xc.points) evaluate(full.get(), k, xc.points);
    return true;
  }

  // The points of a grid row that sampleRow evaluates; every point when it would decline.
  std::size_t unproven(const RowCells& xc, const std::array<R, D>& yz) const {
    std::size_t base = 0;
    if (!rowBase([&](std::size_t a) { return yz[a]; }, base)) return xc.points;
    const std::uint32_t* from = xc.from.data();
    std::size_t k = from[0], n = k;
    const std::size_t r = base / cellsPer[0];
    for (std::size_t j = rowRun[r]; j < rowRun[r + 1]; ++j) {
      const XRun& x = xruns[j];
      const std::size_t e = from[x.end];
      if (x.tree) n += e - k;
      k = e;
    }
    return n + (xc.points - k);
  }

  static constexpr std::size_t kOutside = ~std::size_t{0};
  // The nodes that pruning built, which go with it whole. The cells refer to them and to nodes
  // of full's tree without counting.
  NodeArena arena;
  std::array<R, D> lo{}, size{}, inv{};
  std::array<std::size_t, D> cellsPer{};
  ImplPtr<P> full;
  std::vector<ImplPtr<P>> cells;  // x fastest
  std::vector<R> fill;            // per cell: 0, or a value of the sign proven up to the reach
  bool pruned = true;             // false when every cell evaluates the full field
  // Of a 3D field: per row of cells along x (base / cellsPer[0]), its first run, then one past
  // the last row's.
  std::vector<std::uint32_t> rowRun;
  std::vector<XRun> xruns;
};

namespace {

// The box of cells [c0, c1) along every axis, widened far beyond the error of finding a cell.
template <class P>
BoxOf<P> cellBox(const RegionField<P>& g, const std::array<std::size_t, kDim<P>>& c0,
                 const std::array<std::size_t, kDim<P>>& c1, R reach) {
  std::array<Iv, kDim<P>> a;
  for (std::size_t k = 0; k < kDim<P>; ++k) {
    R l = g.lo[k] + static_cast<R>(c0[k]) * g.size[k];
    R h = g.lo[k] + static_cast<R>(c1[k]) * g.size[k];
    R m = reach * 1.01 + g.size[k] * 1e-6 + slack(std::fabs(l) + std::fabs(h));
    a[k] = Iv::of(l - m, h + m);
  }
  return makeBox<P>(a);
}

// Box a within box b: the sub-boxes of a region stay inside it, where its tree is exact.
template <class P>
BoxOf<P> within(const BoxOf<P>& a, const BoxOf<P>& b) {
  auto in = [](const Iv& x, const Iv& y) {
    return Iv::of(std::max(x.lo, y.lo), std::min(x.hi, y.hi));
  };
  if constexpr (kDim<P> == 2)
    return {in(a.x, b.x), in(a.y, b.y)};
  else
    return {in(a.x, b.x), in(a.y, b.y), in(a.z, b.z)};
}

// A region of blocks [b0, b1) along every axis, its box, and its tree pruned over it.
template <class P>
struct Span {
  std::array<std::size_t, kDim<P>> b0, b1;
  BoxOf<P> box;
  Iv v;
  ImplPtr<P> tree;
};

// A value of the sign that v proves, or 0.
R signFill(const Iv& v, R reach) {
  if (reach > 0 && v.known) {
    if (v.lo > 0) return v.lo;
    if (v.hi < 0) return v.hi;
  }
  return 0;
}

std::atomic<int> unprunedDepth{0};

template <class P, class Bounds>
FieldHandle<P> regionField(const FieldHandle<P>& f, const Bounds& box, R cell, R reach) {
  constexpr std::size_t D = kDim<P>;
  if (!f || !(cell > 0) || !std::isfinite(cell)) return f;
  if (unprunedDepth.load(std::memory_order_relaxed) > 0) return f;
  if (!(reach > 0) || !std::isfinite(reach)) reach = 0;
  // Without a list or a polygon nothing is pruned, but cells of proven sign still save their
  // samples and the work on them.
  if (!prunableField<P>(f.impl()) && !(reach > 0 && asNode<P>(f.impl()))) return f;
  auto g = std::make_shared<RegionField<P>>();
  // The handle's implementation, shared.
  auto keep = std::make_shared<const FieldHandle<P>>(f);
  g->full = ImplPtr<P>(keep, keep->impl());
  // The cells reach a little beyond the box, so that its far faces, and grid points rounded
  // past them, find a cell.
  std::array<R, D> ext;
  R cellCount = 1;
  for (std::size_t k = 0; k < D; ++k) {
    R l = coord(box.first, k), h = coord(box.second, k);
    if (!(std::isfinite(l) && std::isfinite(h) && l <= h)) return f;
    R m = cell * 0.01 + slack(std::fabs(l) + std::fabs(h));
    g->lo[k] = l - m;
    ext[k] = (h + m) - (l - m);
    if (!std::isfinite(ext[k])) return f;
    cellCount *= std::max<R>(1, std::ceil(ext[k] / cell));
  }
  // Too many cells: coarser ones.
  R grow = 1;
  if (cellCount > static_cast<R>(kMaxCells))
    grow = std::pow(cellCount / static_cast<R>(kMaxCells), 1.0 / static_cast<R>(D)) * 1.01;
  std::size_t total = 1;
  for (std::size_t k = 0; k < D; ++k) {
    R cells = std::ceil(ext[k] / (cell * grow));
    if (!(cells < 1e6)) return f;
    g->cellsPer[k] = std::max<std::size_t>(1, static_cast<std::size_t>(cells));
    total *= g->cellsPer[k];
  }
  if (total > 2 * kMaxCells) return f;
  for (std::size_t k = 0; k < D; ++k) {
    g->size[k] = ext[k] / static_cast<R>(g->cellsPer[k]);
    g->inv[k] = 1 / g->size[k];
    if (!std::isfinite(g->inv[k])) return f;
  }

  std::array<std::size_t, D> zero{}, nb{};
  for (std::size_t k = 0; k < D; ++k) nb[k] = (g->cellsPer[k] + kBlock - 1) / kBlock;
  g->cells.resize(total);
  g->fill.assign(total, 0);
  // Regions of blocks, halved along every axis level by level down to single blocks. Each
  // prunes its parent's tree, which gives the same values over it as the full tree, so a
  // region weighs only what survived its parent: a block's cost follows what is near it, not
  // the size of the part.
  // The cells [lo, hi) of the blocks [b0, b1).
  auto cellsOf = [&](const std::array<std::size_t, D>& b0, const std::array<std::size_t, D>& b1,
                     std::array<std::size_t, D>& lo, std::array<std::size_t, D>& hi) {
    for (std::size_t k = 0; k < D; ++k) {
      lo[k] = b0[k] * kBlock;
      hi[k] = std::min(g->cellsPer[k], b1[k] * kBlock);
    }
  };
  std::vector<Span<P>> spans(1);
  {
    ArenaScope scope(&g->arena);
    const BoxOf<P> whole = cellBox<P>(*g, zero, g->cellsPer, reach);
    Pruned<P> p = pruneField<P>(g->full, whole);
    spans[0] = {zero, nb, whole, p.v, prunedOr(std::move(p), g->full)};
  }
  std::vector<Span<P>> single;
  while (!spans.empty()) {
    std::vector<std::vector<Span<P>>> next(spans.size());
    parallelFor(spans.size(), [&](std::size_t i) {
      ArenaScope scope(&g->arena);
      const Span<P>& s = spans[i];
      bool one = true;
      for (std::size_t k = 0; k < D; ++k) one = one && s.b1[k] - s.b0[k] == 1;
      // A region of one block, or of one sign, is split no further.
      if (one || signFill(s.v, reach) != 0) return;
      std::array<std::size_t, D> cut;
      for (std::size_t k = 0; k < D; ++k) cut[k] = s.b0[k] + (s.b1[k] - s.b0[k] + 1) / 2;
      for (std::size_t q = 0; q < (std::size_t{1} << D); ++q) {
        std::array<std::size_t, D> c0, c1;
        bool empty = false;
        for (std::size_t k = 0; k < D; ++k) {
          const bool high = (q >> k) & 1;
          c0[k] = high ? cut[k] : s.b0[k];
          c1[k] = high ? s.b1[k] : cut[k];
          empty = empty || c0[k] >= c1[k];
        }
        if (empty) continue;
        std::array<std::size_t, D> l, h;
        cellsOf(c0, c1, l, h);
        const BoxOf<P> box = within<P>(cellBox<P>(*g, l, h, reach), s.box);
        Pruned<P> p = pruneField<P>(s.tree, box);
        next[i].push_back({c0, c1, box, p.v, prunedOr(std::move(p), s.tree)});
      }
    });
    std::vector<Span<P>> deeper;
    for (std::size_t i = 0; i < spans.size(); ++i) {
      if (next[i].empty()) {
        single.push_back(std::move(spans[i]));
      } else {
        for (auto& c : next[i]) deeper.push_back(std::move(c));
      }
    }
    spans = std::move(deeper);
  }
  parallelFor(single.size(), [&](std::size_t i) {
    ArenaScope scope(&g->arena);
    // A cell's tree pruned over its reach is replaced by its prune over the cell alone, mostly:
    // it is built on the side, and what the cell keeps of it is copied into the region's arena.
    struct Side {
      NodeArena arena{true};
    };
    ThreadScratch<Side> side;
    NodeArena& scratch = side.get().arena;
    struct Reset {
      NodeArena& a;
      ~Reset() { a.reset(); }
    } reset{scratch};
    const Span<P>& s = single[i];
    // The cells of a column prune the profiles of extrusions over one box each.
    std::optional<ProfileMemo> memo;
    if constexpr (D == 3) memo.emplace();
    // A region of one sign needs no cells of its own.
    const R spanFill = signFill(s.v, reach);
    const ImplPtr<P> inSpan = refer(s.tree);
    std::array<std::size_t, D> b0, b1;
    cellsOf(s.b0, s.b1, b0, b1);
    bool lone = true;
    for (std::size_t k = 0; k < D; ++k) lone = lone && b1[k] - b0[k] == 1;
    std::array<std::size_t, D> c = b0;
    for (;;) {
      std::array<std::size_t, D> c1;
      for (std::size_t k = 0; k < D; ++k) c1[k] = c[k] + 1;
      std::size_t idx = 0;
      for (std::size_t k = D; k-- > 0;) idx = idx * g->cellsPer[k] + c[k];
      if (spanFill != 0) {
        g->cells[idx] = inSpan;
        g->fill[idx] = spanFill;
      } else {
        // The sign is proven over the cell and its reach; the cell's tree need only be exact
        // on its own points, so it is pruned again over the cell alone.
        // A region of one cell was pruned over the cell's box already.
        Pruned<P> pc{s.v, {}};
        if (!lone) {
          ArenaScope aside(reach > 0 ? &scratch : &g->arena);
          pc = pruneField<P>(inSpan, within<P>(cellBox<P>(*g, c, c1, reach), s.box));
        }
        g->fill[idx] = signFill(pc.v, reach);
        PromoteScope keep(&scratch);
        const ImplPtr<P> t = pc.f ? pc.f : inSpan;
        if (g->fill[idx] == 0 && reach > 0) {
          g->cells[idx] = prunedOr(pruneField<P>(t, within<P>(cellBox<P>(*g, c, c1, 0), s.box)), t);
        } else {
          g->cells[idx] = refer(t);
        }
      }
      std::size_t k = 0;
      for (; k < D; ++k) {
        if (++c[k] < b1[k]) break;
        c[k] = b0[k];
      }
      if (k == D) break;
    }
  });
  g->pruned = false;
  for (const auto& c : g->cells) g->pruned = g->pruned || c != g->full;
  bool any = g->pruned;
  for (R v : g->fill) any = any || v != 0;
  if (!any) return f;
  if constexpr (D == 3) g->buildRuns();
  return FieldHandle<P>(std::shared_ptr<const Impl<P>>(std::move(g)));
}

}  // namespace
}  // namespace detail

UnprunedScope::UnprunedScope() { detail::unprunedDepth.fetch_add(1); }
UnprunedScope::~UnprunedScope() { detail::unprunedDepth.fetch_sub(1); }

Field2 regionField2(const Field2& f, const Bounds2& box, R cell, R reach) {
  return detail::regionField<R2>(f, box, cell, reach);
}
Field3 regionField3(const Field3& f, const Bounds3& box, R cell, R reach) {
  return detail::regionField<R3>(f, box, cell, reach);
}

template <class P>
GridSampler<P>::GridSampler(const FieldHandle<P>& f)
    : f_(f), point_(f), region_(dynamic_cast<const detail::RegionField<P>*>(f.impl())) {
  if (region_ && !region_->pruned) point_ = FieldHandle<P>(region_->full);
}

template <class P>
GridSampler<P>::GridSampler(const FieldHandle<P>& f, const R* xs,
                            std::size_t n) requires std::same_as<P, R3> : GridSampler(f) {
  points_ = n;
  // A region field's cells along x are the same for every row; x must increase for them.
  if (region_ && std::adjacent_find(xs, xs + n, [](R a, R b) { return !(a < b); }) == xs + n)
    cells_ = region_->rowCells(xs, n);
}

template <class P>
void GridSampler<P>::sample(const P* ps, R* out, std::size_t n) const {
  if (region_) {
    region_->sample(ps, out, n);
    return;
  }
  f_.evalBatch(ps, out, n);
}

template <class P>
bool GridSampler<P>::sampleRow(R3* ps, R y, R z, R* out,
                               std::vector<SignRun>& proven) const requires std::same_as<P, R3> {
  return !cells_.from.empty() && region_->sampleRow(cells_, ps, {0, y, z}, out, proven);
}

template <class P>
std::size_t GridSampler<P>::unproven(R y, R z) const requires std::same_as<P, R3> {
  return cells_.from.empty() ? points_ : region_->unproven(cells_, {0, y, z});
}

// The 2D grids sample whole rows only.
template GridSampler<R2>::GridSampler(const Field2&);
template void GridSampler<R2>::sample(const R2*, R*, std::size_t) const;
template class GridSampler<R3>;

}  // namespace sorvane
