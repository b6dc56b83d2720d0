// The grid mesher, streamed plane by plane: samples, crossings and faces of each z plane are
// computed ahead on worker threads, each slab between two planes is finished as soon as both
// exist, and rows are split across threads inside every plane and slab.
#include "sorvane/export/render/get_mesh.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sorvane/export/render/bit_rows.hpp"
#include "sorvane/export/render/get_loops.hpp"
#include "sorvane/export/render/get_segs.hpp"
#include "sorvane/export/render/grid.hpp"
#include "sorvane/export/render/handle_squares.hpp"
#include "sorvane/export/render/interpolate.hpp"
#include "sorvane/export/render/mesh_filter.hpp"
#include "sorvane/export/render/pages.hpp"
#include "sorvane/export/render/tesselate_loops.hpp"
#include "sorvane/export/render/triangle_store.hpp"
#include "sorvane/object_util/region_field.hpp"
#include "sorvane/out_of_memory.hpp"
#include "sorvane/parallel.hpp"

namespace sorvane {

namespace {

using namespace detail;

const R kNaN = std::numeric_limits<R>::quiet_NaN();

// Everything of one z plane: samples, inside bits, x and y crossings and the Z faces.
struct Plane {
  std::int64_t k = 0;
  R z = 0;
  std::vector<R> s;              // (ny+1) rows of nx+1
  std::vector<Word> in;          // inside bits, (ny+1) rows of `words`
  std::vector<SparseRow<R>> cx;  // rows 0..ny
  std::vector<SparseRow<R>> cy;  // rows 0..ny-1
  std::vector<FaceRow> zf;       // rows 0..ny-1
};

// Everything of one slab between two planes, reused from slab to slab.
struct Slab {
  std::vector<SparseRow<R>> cz;                  // rows 0..ny
  std::vector<FaceRow> xf;                       // rows 0..ny-1, planes x_i for i = 0..nx
  std::vector<FaceRow> yf;                       // rows 0..ny (planes y_j), cells i = 0..nx-1
  std::vector<std::vector<Triangle>> tris, sqs;  // per cube row
};

// The segments of one cube, lifted into space and oriented around it. The points are left
// unset until written: clearing them for every row of cubes costs more than it is worth.
struct CubeSegs {
  static constexpr int kMax = 12;
  int n = 0;
  int len[kMax];
  alignas(R3) std::byte raw[kMax * kMaxRefinedPoints * sizeof(R3)];
  R3* seg(int t) { return std::launder(reinterpret_cast<R3*>(raw)) + t * kMaxRefinedPoints; }
  const R3* seg(int t) const {
    return std::launder(reinterpret_cast<const R3*>(raw)) + t * kMaxRefinedPoints;
  }
};

class RowSink final : public TriSquareSink {
 public:
  RowSink(std::vector<Triangle>& tris, std::vector<Triangle>& sqs) : tris_(tris), sqs_(sqs) {}
  void beginTris() override {}
  void tri(const Triangle& t) override {
    if (nonDegenerateTriangle(t)) tris_.push_back(t);
  }
  void square(R3 a0, R3 a1, R3 a2, R3 a3) override {
    for (const Triangle& t : loopCornerTriangles(a0, a1, a2, a3)) {
      if (nonDegenerateTriangle(t)) sqs_.push_back(t);
    }
  }

 private:
  std::vector<Triangle>& tris_;
  std::vector<Triangle>& sqs_;
};

std::uint64_t nextId() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

class Mesher {
 public:
  Mesher(const Grid3& g, R res, const Field3& f)
      : g_(g),
        res_(res),
        f_(f),
        nx_(static_cast<std::size_t>(g.x.n)),
        ny_(static_cast<std::size_t>(g.y.n)),
        nz_(static_cast<std::size_t>(g.z.n)),
        words_((nx_ + 1 + 63) / 64),
        xs_(g.x.coords()),
        ys_(g.y.coords()),
        id_(nextId()) {
    // A region field's cells along x are the same for every row; x must increase for them.
    if (std::adjacent_find(xs_.begin(), xs_.end(), [](R a, R b) { return !(a < b); }) == xs_.end())
      rowCells_ = gridRowCells(f_, xs_.data(), xs_.size());
  }

  TriangleMesh run() {
    // Planes are made ahead within their window; each slab is finished as soon as its two
    // planes are there, several at once, and its triangles are taken in slab order.
    std::size_t planeBytes = (nx_ + 1) * (ny_ + 1) * sizeof(R);
    std::size_t slabWindow = std::min<std::size_t>(lookAheadWindow(g_.z.n), 8);
    std::size_t planeBudget = std::max<std::size_t>(1, (std::size_t{32} << 20) / planeBytes);
    std::size_t planeWindow =
        std::min(lookAheadWindow(g_.z.n + 2),
                 planeBudget > slabWindow + 2 ? planeBudget - slabWindow - 2 : std::size_t{1});
    // Room for every plane that can be alive at once, so a plane's return never allocates.
    planePool_.reserve(planeWindow + 2 * slabWindow + 8);
    {
      // A finished slab gets its place in the lists here, in slab order; the copying (and the
      // first touch of the lists' memory) is left to worker threads.
      OrderedTasks<Slab*> copies(4);
      auto release = [this](Slab*&& slab) { releaseSlab(slab); };
      OrderedTasks<Slab*> slabs(slabWindow);
      auto take = [&](Slab*&& slab) {
        std::size_t nt = 0, ns = 0;
        for (std::size_t j = 0; j < ny_; ++j) {
          nt += slab->tris[j].size();
          ns += slab->sqs[j].size();
        }
        copies.submit(
            [slab, t = tris_.grow(nt), q = sqs_.grow(ns), ny = ny_]() mutable {
              for (std::size_t j = 0; j < ny; ++j) {
                t.put(slab->tris[j]);
                q.put(slab->sqs[j]);
              }
              return slab;
            },
            release);
      };
      std::shared_ptr<const Plane> prev;
      bool slabFailed = false;
      try {
        parallelStream<std::shared_ptr<const Plane>>(
            nz_ + 1, planeWindow,
            [&](std::size_t k) { return makePlane(static_cast<std::int64_t>(k)); },
            [&](std::size_t k, std::shared_ptr<const Plane>&& cur) {
              if (k > 0) {
                try {
                  slabs.submit(
                      [this, lo = prev, hi = cur] {
                        Slab* slab = acquireSlab();
                        finishSlab(*lo, *hi, *slab);
                        return slab;
                      },
                      take);
                } catch (...) {
                  slabFailed = true;
                  throw;
                }
              }
              prev = std::move(cur);
            });
      } catch (...) {
        // A plane failed: the slabs still pending lie below it and come first in item order,
        // so an error of theirs is the one to report.
        prev.reset();
        if (!slabFailed) slabs.drain(take);
        throw;
      }
      prev.reset();
      slabs.drain(take);
      copies.drain(release);
    }
    planePool_.clear();
    slabPool_.clear();
    slabStore_.clear();
    return finish();
  }

 private:
  TriangleMesh finish() {
    std::size_t nt = tris_.size(), n = nt + sqs_.size();
    std::vector<std::uint8_t> dropped;
    markFinPairs(
        n, [&](std::size_t i) -> const Triangle& { return i < nt ? tris_[i] : sqs_[i - nt]; },
        dropped);
    std::size_t kept = n;
    for (std::uint8_t d : dropped) kept -= d;
    TriangleMesh mesh;
    mesh.reserve(kept);
    adviseHugePages(mesh.data(), kept * sizeof(Triangle));
    bool parallel = !sequentialExecution() && parallelThreads() > 1;
    for (TriangleStore* c : {&tris_, &sqs_}) {
      const std::uint8_t* skip = dropped.data() + (c == &tris_ ? 0 : nt);
      for (std::size_t b = 0; b < c->blocks(); ++b) {
        const Triangle* t = c->block(b);
        const std::uint8_t* sk = skip + b * TriangleStore::kBlock;
        std::size_t m = c->blockSize(b);
        if (parallel) {
          appendKeptParallel(t, sk, m, mesh);
        } else {
          appendKept(t, sk, m, mesh);
        }
        // Each block goes back once copied, so the list is never held twice.
        c->release(b);
      }
      c->clear();
    }
    return mesh;
  }

  R x(std::size_t i) const { return xs_[i]; }
  R y(std::size_t j) const { return ys_[j]; }
  R z(std::int64_t k) const { return g_.z.coord(k); }
  const Word* bits(const Plane& p, std::size_t j) const { return &p.in[j * words_]; }
  const R* samples(const Plane& p, std::size_t j) const { return &p.s[j * (nx_ + 1)]; }
  R sample(const Plane& p, std::size_t j, std::size_t i) const { return samples(p, j)[i]; }

  // Planes and slabs go back to their pools when done, so their buffers are reused.
  std::shared_ptr<Plane> newPlane() {
    std::unique_ptr<Plane> p;
    {
      std::lock_guard<std::mutex> lock(poolMutex_);
      if (!planePool_.empty()) {
        p = std::move(planePool_.back());
        planePool_.pop_back();
      }
    }
    if (!p) p = std::make_unique<Plane>();
    return std::shared_ptr<Plane>(p.release(), [this](Plane* q) {
      std::lock_guard<std::mutex> lock(poolMutex_);
      planePool_.emplace_back(q);
    });
  }
  Slab* acquireSlab() {
    std::lock_guard<std::mutex> lock(poolMutex_);
    if (slabPool_.empty()) {
      slabStore_.push_back(std::make_unique<Slab>());
      return slabStore_.back().get();
    }
    Slab* s = slabPool_.back();
    slabPool_.pop_back();
    return s;
  }
  void releaseSlab(Slab* s) {
    std::lock_guard<std::mutex> lock(poolMutex_);
    slabPool_.push_back(s);
  }

  std::shared_ptr<const Plane> makePlane(std::int64_t k) {
    std::shared_ptr<Plane> p = newPlane();
    Plane& pl = *p;
    pl.k = k;
    pl.z = z(k);
    pl.s.resize((nx_ + 1) * (ny_ + 1));
    pl.in.resize((ny_ + 1) * words_);
    pl.cx.resize(ny_ + 1);
    pl.cy.resize(ny_);
    pl.zf.resize(ny_);
    // Samples, inside bits and x crossings, row by row.
    parallelFor(ny_ + 1, [&](std::size_t j) { sampleRow(pl, j); });
    // y crossings between rows, then the Z faces, which need both.
    parallelFor(ny_, [&](std::size_t j) {
      yCrossRow(pl, j);
      zFaceRow(pl, j);
    });
    return p;
  }

  // The field at the points (x_i, y_j, z_k) of sample row j of plane k, into row, and its
  // inside bits into b. Runs whose sign a region proves get their bits alone: their values are
  // never read, as every reader looks at a sample only next to one of the other class.
  void sampleRowValues(R yj, R zk, R* row, Word* b) {
    // The x of every row is the same: each thread's buffer keeps it while it serves one grid.
    // A field that meshes, or runs parallel work, inside its evaluation can bring this thread
    // back here before the buffer is free again; that call gets a buffer of its own.
    struct RowPoints {
      std::uint64_t grid = 0;
      bool busy = false;
      std::vector<R3> pts;
      std::vector<SignRun> proven;
      std::vector<Word> known, knownIn;
    };
    thread_local RowPoints shared;
    RowPoints own;
    RowPoints& buf = shared.busy ? own : shared;
    struct Hold {
      bool& busy;
      explicit Hold(bool& b) : busy(b) { busy = true; }
      ~Hold() { busy = false; }
    } hold(buf.busy);
    std::size_t n = nx_ + 1;
    if (buf.grid != id_ || buf.pts.size() != n) {
      buf.pts.resize(n);
      for (std::size_t i = 0; i < n; ++i) buf.pts[i].x = xs_[i];
      buf.grid = id_;
    }
    R3* pts = buf.pts.data();
    buf.proven.clear();
    if (!rowCells_.empty() && sampleGridRow(f_, rowCells_, pts, yj, zk, row, buf.proven)) {
      if (buf.proven.empty()) {
        rowBits(row, b);
        return;
      }
      buf.known.assign(words_, 0);
      buf.knownIn.assign(words_, 0);
      for (const SignRun& r : buf.proven) {
        setBits(buf.known.data(), r.begin, r.end);
        if (r.inside) setBits(buf.knownIn.data(), r.begin, r.end);
      }
      for (std::size_t w = 0; w < words_; ++w) {
        Word k = buf.known[w];
        if (k == below(w, n)) {
          b[w] = buf.knownIn[w];
        } else {
          Word v = insideBits(row + w * 64, std::min<std::size_t>(64, n - w * 64));
          b[w] = (v & ~k) | buf.knownIn[w];
        }
      }
      return;
    }
#if defined(__SSE2__)
    static_assert(offsetof(R3, z) == offsetof(R3, y) + sizeof(R));
    const __m128d yz = _mm_set_pd(zk, yj);
    for (std::size_t i = 0; i < n; ++i) _mm_storeu_pd(&pts[i].y, yz);
#else
    for (std::size_t i = 0; i < n; ++i) {
      pts[i].y = yj;
      pts[i].z = zk;
    }
#endif
    sampleBatch(f_, pts, row, n);
    rowBits(row, b);
  }

  void rowBits(const R* row, Word* b) const {
    for (std::size_t w = 0; w < words_; ++w)
      b[w] = insideBits(row + w * 64, std::min<std::size_t>(64, nx_ + 1 - w * 64));
  }

  // Sets bits [k, e) of a bit row.
  static void setBits(Word* m, std::size_t k, std::size_t e) {
    for (std::size_t w = k >> 6; (w << 6) < e; ++w) m[w] |= below(w, e) & ~below(w, k);
  }

  // Samples, inside bits and x crossings of sample row j.
  void sampleRow(Plane& pl, std::size_t j) {
    R yj = y(j), zk = pl.z;
    R* row = &pl.s[j * (nx_ + 1)];
    Word* b = &pl.in[j * words_];
    sampleRowValues(yj, zk, row, b);
    pl.cx[j].build(words_,
                   [&](std::size_t w) { return (b[w] ^ shifted(b, w, words_)) & below(w, nx_); });
    pl.cx[j].fill([&](std::size_t i, R& out) {
      out = interpolate({x(i), row[i]}, {x(i + 1), row[i + 1]}, [&](R t) {
        return f_(R3{t, yj, zk});
      });
    });
  }

  // The crossings on the edges from sample row sa (at ta) to row sb (at tb), wherever the
  // classes of their ends differ; at(i, t) is the point at t on the edge of column i.
  template <class At>
  void crossRow(SparseRow<R>& out, const Word* a, const R* sa, R ta, const Word* b, const R* sb,
                R tb, At at) const {
    out.build(words_, [&](std::size_t w) { return a[w] ^ b[w]; });
    out.fill([&](std::size_t i, R& v) {
      v = interpolate({ta, sa[i]}, {tb, sb[i]}, [&](R t) { return f_(at(i, t)); });
    });
  }

  // The squares of cells i, i + 1 between bit rows a and b whose corners are of both classes.
  Word mixedSquares(const Word* a, const Word* b, std::size_t w) const {
    return mixed4(a[w], shifted(a, w, words_), b[w], shifted(b, w, words_)) & below(w, nx_);
  }

  void yCrossRow(Plane& pl, std::size_t j) {
    R zk = pl.z;
    auto at = [&](std::size_t i, R t) { return R3{x(i), t, zk}; };
    crossRow(pl.cy[j], bits(pl, j), samples(pl, j), y(j), bits(pl, j + 1), samples(pl, j + 1),
             y(j + 1), at);
  }

  void zFaceRow(Plane& pl, std::size_t j) {
    const Word* a = bits(pl, j);
    const Word* b = bits(pl, j + 1);
    pl.zf[j].build(words_, [&](std::size_t w) { return mixedSquares(a, b, w); });
    R zk = pl.z, yj = y(j), yj1 = y(j + 1);
    auto g = [&](R2 p) { return f_(R3{p.x, p.y, zk}); };
    pl.zf[j].fillFaces([&](std::size_t i, FaceSegs& out) {
      CornerValues c{sample(pl, j, i), sample(pl, j, i + 1), sample(pl, j + 1, i),
                     sample(pl, j + 1, i + 1)};
      SideCrossings sides{pl.cy[j].valueOr(i, kNaN), pl.cy[j].valueOr(i + 1, kNaN),
                          pl.cx[j].valueOr(i, kNaN), pl.cx[j + 1].valueOr(i, kNaN)};
      getSegsInto(R2{x(i), yj}, R2{x(i + 1), yj1}, g, c, sides, out);
    });
  }

  void finishSlab(const Plane& lo, const Plane& hi, Slab& sl) {
    sl.cz.resize(ny_ + 1);
    sl.yf.resize(ny_ + 1);
    sl.xf.resize(ny_);
    sl.tris.resize(ny_);
    sl.sqs.resize(ny_);
    // z crossings of row j, then the Y faces on the plane y_j, which need only them.
    parallelFor(ny_ + 1, [&](std::size_t j) {
      zCrossRow(lo, hi, sl, j);
      yFaceRow(lo, hi, sl, j);
    });
    // X faces of the cells in row j, then the cubes of row j.
    parallelFor(ny_, [&](std::size_t j) {
      xFaceRow(lo, hi, sl, j);
      cubeRow(lo, hi, sl, j);
    });
  }

  void zCrossRow(const Plane& lo, const Plane& hi, Slab& sl, std::size_t j) {
    R yj = y(j);
    auto at = [&](std::size_t i, R t) { return R3{x(i), yj, t}; };
    crossRow(sl.cz[j], bits(lo, j), samples(lo, j), lo.z, bits(hi, j), samples(hi, j), hi.z, at);
  }

  void yFaceRow(const Plane& lo, const Plane& hi, Slab& sl, std::size_t j) {
    const Word* a = bits(lo, j);
    const Word* b = bits(hi, j);
    sl.yf[j].build(words_, [&](std::size_t w) { return mixedSquares(a, b, w); });
    R yj = y(j), zk = lo.z, zk1 = hi.z;
    auto g = [&](R2 p) { return f_(R3{p.x, yj, p.y}); };
    sl.yf[j].fillFaces([&](std::size_t i, FaceSegs& out) {
      CornerValues c{sample(lo, j, i), sample(lo, j, i + 1), sample(hi, j, i),
                     sample(hi, j, i + 1)};
      SideCrossings sides{sl.cz[j].valueOr(i, kNaN), sl.cz[j].valueOr(i + 1, kNaN),
                          lo.cx[j].valueOr(i, kNaN), hi.cx[j].valueOr(i, kNaN)};
      getSegsInto(R2{x(i), zk}, R2{x(i + 1), zk1}, g, c, sides, out);
    });
  }

  void xFaceRow(const Plane& lo, const Plane& hi, Slab& sl, std::size_t j) {
    const Word* a = bits(lo, j);
    const Word* b = bits(lo, j + 1);
    const Word* c = bits(hi, j);
    const Word* d = bits(hi, j + 1);
    sl.xf[j].build(words_, [&](std::size_t w) { return mixed4(a[w], b[w], c[w], d[w]); });
    R yj = y(j), yj1 = y(j + 1), zk = lo.z, zk1 = hi.z;
    sl.xf[j].fillFaces([&](std::size_t i, FaceSegs& out) {
      R xi = x(i);
      auto g = [&](R2 p) { return f_(R3{xi, p.x, p.y}); };
      CornerValues cv{sample(lo, j, i), sample(lo, j + 1, i), sample(hi, j, i),
                      sample(hi, j + 1, i)};
      SideCrossings sides{sl.cz[j].valueOr(i, kNaN), sl.cz[j + 1].valueOr(i, kNaN),
                          lo.cy[j].valueOr(i, kNaN), hi.cy[j].valueOr(i, kNaN)};
      getSegsInto(R2{yj, zk}, R2{yj1, zk1}, g, cv, sides, out);
    });
  }

  void cubeRow(const Plane& lo, const Plane& hi, Slab& sl, std::size_t j) {
    std::vector<Triangle>& tris = sl.tris[j];
    std::vector<Triangle>& sqs = sl.sqs[j];
    tris.clear();
    sqs.clear();
    RowSink sink(tris, sqs);
    const Word* a = bits(lo, j);
    const Word* b = bits(lo, j + 1);
    const Word* c = bits(hi, j);
    const Word* d = bits(hi, j + 1);
    R yj = y(j), yj1 = y(j + 1), zk = lo.z, zk1 = hi.z;
    CubeSegs cs;
    std::span<const R3> sides[CubeSegs::kMax];
    for (std::size_t w = 0; w < words_; ++w) {
      Word sa = shifted(a, w, words_), sb = shifted(b, w, words_);
      Word sc = shifted(c, w, words_), sd = shifted(d, w, words_);
      Word anyIn = a[w] | b[w] | c[w] | d[w] | sa | sb | sc | sd;
      Word allIn = a[w] & b[w] & c[w] & d[w] & sa & sb & sc & sd;
      Word m = anyIn & ~allIn & below(w, nx_);
      for (; m != 0; m &= m - 1) {
        std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(m));
        cs.n = 0;
        R xi = x(i), xi1 = x(i + 1);
        add(cs, sl.xf[j], i, false, [&](R2 p) { return R3{xi, p.x, p.y}; });
        add(cs, sl.xf[j], i + 1, true, [&](R2 p) { return R3{xi1, p.x, p.y}; });
        add(cs, sl.yf[j], i, true, [&](R2 p) { return R3{p.x, yj, p.y}; });
        add(cs, sl.yf[j + 1], i, false, [&](R2 p) { return R3{p.x, yj1, p.y}; });
        add(cs, lo.zf[j], i, false, [&](R2 p) { return R3{p.x, p.y, zk}; });
        add(cs, hi.zf[j], i, true, [&](R2 p) { return R3{p.x, p.y, zk1}; });
        if (cs.n > 0) cube(cs, sides, sink);
      }
    }
  }

  template <class Lift>
  static void add(CubeSegs& cs, const FaceRow& row, std::size_t i, bool reversed, Lift lift) {
    const FaceRef* ref = row.find(i);
    if (!ref || ref->count == 0) return;
    const R2* p = row.pts.data() + ref->off;
    for (int s = 0; s < ref->count; ++s) {
      int n = s == 0 ? ref->len0 : ref->len1;
      int t = cs.n++;
      cs.len[t] = n;
      R3* out = cs.seg(t);
      for (int q = 0; q < n; ++q) out[q] = lift(p[reversed ? n - 1 - q : q]);
      p += n;
    }
  }

  void cube(const CubeSegs& cs, std::span<const R3>* sides, RowSink& sink) const {
    using Idx = std::uint8_t;
    Idx rem[CubeSegs::kMax], scratch[CubeSegs::kMax], order[CubeSegs::kMax], ends[CubeSegs::kMax];
    auto seg = [&](std::size_t i) {
      return std::span<const R3>(cs.seg(static_cast<int>(i)), static_cast<std::size_t>(cs.len[i]));
    };
    auto eq = [](const R3& p, const R3& q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
    std::size_t loops =
        detail::getLoopsCore(static_cast<std::size_t>(cs.n), seg, eq, rem, scratch, order, ends);
    std::size_t k = 0;
    for (std::size_t l = 0; l < loops; ++l) {
      std::size_t ns = 0;
      for (; k < ends[l]; ++k) sides[ns++] = seg(order[k]);
      tesselateLoopInto(res_, f_, LoopView(sides, ns), sink);
    }
  }

  const Grid3& g_;
  R res_;
  const Field3& f_;
  std::size_t nx_, ny_, nz_, words_;
  std::vector<R> xs_, ys_;
  std::uint64_t id_;               // never 0, never reused
  std::vector<RowCell> rowCells_;  // of a region field, or empty
  std::mutex poolMutex_;
  std::vector<std::unique_ptr<Plane>> planePool_;
  std::vector<std::unique_ptr<Slab>> slabStore_;  // every slab made, in use or pooled
  std::vector<Slab*> slabPool_;
  TriangleStore tris_, sqs_;
};

}  // namespace

TriangleMesh getMesh(R3 p1, R3 p2, R res, const Field3& f) try {
  Grid3 g = grid3(p1, p2, res, "getMesh");
  if (g.empty()) return {};
  return Mesher(g, res, f).run();
} catch (...) {
  rethrowOutOfMemoryAs("meshing");
}

}  // namespace sorvane
