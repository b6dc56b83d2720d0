// The grid mesher, streamed plane by plane: samples, crossings and faces of each z plane are
// computed ahead on worker threads, each slab between two planes is finished as soon as both
// exist, and rows are split across threads inside every plane and slab.
#include "sorvane/export/render/get_mesh.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sorvane/export/render/get_loops.hpp"
#include "sorvane/export/render/get_segs.hpp"
#include "sorvane/export/render/grid.hpp"
#include "sorvane/export/render/interpolate.hpp"
#include "sorvane/export/render/mesh_filter.hpp"
#include "sorvane/export/render/tesselate_loops.hpp"
#include "sorvane/parallel.hpp"

namespace sorvane {

namespace {

using Word = std::uint64_t;
const R kNaN = std::numeric_limits<R>::quiet_NaN();

// Bits i+1 of a bit row moved to position i.
inline Word shifted(const Word* row, std::size_t w, std::size_t words) {
  return (row[w] >> 1) | (w + 1 < words ? row[w + 1] << 63 : 0);
}

// The bits of positions below n within word w.
inline Word below(std::size_t w, std::size_t n) {
  std::size_t lo = w * 64;
  if (lo + 64 <= n) return ~Word{0};
  if (lo >= n) return 0;
  return (Word{1} << (n - lo)) - 1;
}

// Set bits of a word, inline (the library call of a generic build costs more than this).
inline unsigned bitCount(Word x) {
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
  return static_cast<unsigned>((x * 0x0101010101010101ull) >> 56);
}

// Bit b set when v[b] <= 0 (so NaN is outside), for b < n <= 64.
inline Word insideBits(const R* v, std::size_t n) {
  Word m = 0;
  std::size_t b = 0;
#if defined(__SSE2__)
  const __m128d zero = _mm_setzero_pd();
  for (; b + 2 <= n; b += 2) {
    Word two = static_cast<Word>(_mm_movemask_pd(_mm_cmple_pd(_mm_loadu_pd(v + b), zero)));
    m |= two << b;
  }
#endif
  for (; b < n; ++b) m |= Word{v[b] <= 0} << b;
  return m;
}

inline Word mixed4(Word a, Word b, Word c, Word d) { return (a | b | c | d) & ~(a & b & c & d); }

// One row of values stored only where a bit mask is set, found by rank.
template <class T>
struct SparseRow {
  std::vector<Word> mask;
  std::vector<std::uint32_t> base;
  std::vector<T> vals;

  // Sets the mask from mk(w) and sizes the values; returns their count.
  template <class MaskFn>
  std::size_t build(std::size_t words, MaskFn mk) {
    mask.resize(words);
    base.resize(words);
    std::uint32_t count = 0;
    for (std::size_t w = 0; w < words; ++w) {
      Word m = mk(w);
      mask[w] = m;
      base[w] = count;
      count += static_cast<std::uint32_t>(bitCount(m));
    }
    vals.resize(count);
    return count;
  }
  // Calls fn(i, slot) for every set position in ascending order.
  template <class Fn>
  void fill(Fn fn) {
    std::size_t k = 0;
    for (std::size_t w = 0; w < mask.size(); ++w) {
      for (Word m = mask[w]; m != 0; m &= m - 1) {
        fn(w * 64 + static_cast<std::size_t>(std::countr_zero(m)), vals[k++]);
      }
    }
  }
  const T* find(std::size_t i) const {
    std::size_t w = i >> 6, b = i & 63;
    Word m = mask[w];
    if (!((m >> b) & 1)) return nullptr;
    return &vals[base[w] + static_cast<std::uint32_t>(bitCount(m & ((Word{1} << b) - 1)))];
  }
  R valueOr(std::size_t i, R dflt) const {
    const T* p = find(i);
    return p ? *p : dflt;
  }
};

// The segments of one face: `count` polylines of len0 and len1 points from off in the row's pool.
struct FaceRef {
  std::uint32_t off;
  std::uint8_t count, len0, len1;
};

// The faces of one row, with their points pooled.
struct FaceRow : SparseRow<FaceRef> {
  std::vector<R2> pts;

  template <class Compute>
  void fillFaces(Compute compute) {
    pts.clear();
    FaceSegs fs;  // one buffer per row: getSegsInto overwrites what it uses
    fill([&](std::size_t i, FaceRef& ref) {
      compute(i, fs);
      ref.off = static_cast<std::uint32_t>(pts.size());
      ref.count = static_cast<std::uint8_t>(fs.count);
      ref.len0 = static_cast<std::uint8_t>(fs.len[0]);
      ref.len1 = static_cast<std::uint8_t>(fs.len[1]);
      for (int k = 0; k < fs.count; ++k) pts.insert(pts.end(), fs.pts[k], fs.pts[k] + fs.len[k]);
    });
  }
};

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

// The segments of one cube, lifted into space and oriented around it.
struct CubeSegs {
  static constexpr int kMax = 12;
  int n = 0;
  int len[kMax];
  R3 pts[kMax][kMaxRefinedPoints];
};

class RowSink final : public TriSquareSink {
 public:
  RowSink(std::vector<Triangle>& tris, std::vector<Triangle>& sqs) : tris_(tris), sqs_(sqs) {}
  void beginTris() override {}
  void tri(const Triangle& t) override {
    if (nonDegenerateTriangle(t)) tris_.push_back(t);
  }
  void square(R3 a0, R3 a1, R3 a2, R3 a3) override {
    Triangle t1{a0, a1, a3}, t2{a3, a1, a2};
    if (nonDegenerateTriangle(t1)) sqs_.push_back(t1);
    if (nonDegenerateTriangle(t2)) sqs_.push_back(t2);
  }

 private:
  std::vector<Triangle>& tris_;
  std::vector<Triangle>& sqs_;
};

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
        ys_(g.y.coords()) {}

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
      OrderedTasks<std::unique_ptr<Slab>> slabs(slabWindow);
      auto take = [&](std::unique_ptr<Slab>&& slab) {
        for (std::size_t j = 0; j < ny_; ++j) {
          tris_.append(slab->tris[j]);
          sqs_.append(slab->sqs[j]);
        }
        releaseSlab(std::move(slab));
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
                        std::unique_ptr<Slab> slab = acquireSlab();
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
    }
    planePool_.clear();
    slabPool_.clear();
    return finish();
  }

 private:
  // Triangles kept in large blocks while meshing, so the final list is allocated once.
  class Chunks {
   public:
    void append(const std::vector<Triangle>& ts) {
      for (std::size_t i = 0; i < ts.size();) {
        if (blocks_.empty() || blocks_.back().size() == kBlock) {
          blocks_.emplace_back();
          blocks_.back().reserve(kBlock);
        }
        auto& b = blocks_.back();
        std::size_t n = std::min(kBlock - b.size(), ts.size() - i);
        b.insert(b.end(), ts.begin() + static_cast<std::ptrdiff_t>(i),
                 ts.begin() + static_cast<std::ptrdiff_t>(i + n));
        i += n;
      }
      size_ += ts.size();
    }
    std::size_t size() const { return size_; }
    const Triangle& operator[](std::size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
    // Moves the triangles not marked in `skip` to out.
    void drainInto(TriangleMesh& out, const std::uint8_t* skip) {
      for (auto& b : blocks_) {
        // Copy runs of kept triangles at once; the block's memory goes back as soon as it is
        // copied, so the list is never held twice.
        std::size_t i = 0, n = b.size();
        while (i < n) {
          while (i < n && skip[i]) ++i;
          std::size_t start = i;
          while (i < n && !skip[i]) ++i;
          out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(start),
                     b.begin() + static_cast<std::ptrdiff_t>(i));
        }
        skip += n;
        std::vector<Triangle>().swap(b);
      }
      blocks_.clear();
      size_ = 0;
    }

   private:
    static constexpr std::size_t kBlock = (std::size_t{4} << 20) / sizeof(Triangle);
    std::vector<std::vector<Triangle>> blocks_;
    std::size_t size_ = 0;
  };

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
    tris_.drainInto(mesh, dropped.data());
    sqs_.drainInto(mesh, dropped.data() + nt);
    return mesh;
  }

  R x(std::size_t i) const { return xs_[i]; }
  R y(std::size_t j) const { return ys_[j]; }
  R z(std::int64_t k) const { return g_.z.coord(k); }
  const Word* bits(const Plane& p, std::size_t j) const { return &p.in[j * words_]; }
  R sample(const Plane& p, std::size_t j, std::size_t i) const { return p.s[j * (nx_ + 1) + i]; }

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
  std::unique_ptr<Slab> acquireSlab() {
    std::lock_guard<std::mutex> lock(poolMutex_);
    if (slabPool_.empty()) return std::make_unique<Slab>();
    auto s = std::move(slabPool_.back());
    slabPool_.pop_back();
    return s;
  }
  void releaseSlab(std::unique_ptr<Slab> s) {
    std::lock_guard<std::mutex> lock(poolMutex_);
    slabPool_.push_back(std::move(s));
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

  void sampleRow(Plane& pl, std::size_t j) {
    thread_local std::vector<R3> pts;
    pts.resize(nx_ + 1);
    R yj = y(j);
    for (std::size_t i = 0; i <= nx_; ++i) pts[i] = R3{x(i), yj, pl.z};
    R* row = &pl.s[j * (nx_ + 1)];
    f_.evalBatch(pts.data(), row, nx_ + 1);
    Word* b = &pl.in[j * words_];
    for (std::size_t w = 0; w < words_; ++w)
      b[w] = insideBits(row + w * 64, std::min<std::size_t>(64, nx_ + 1 - w * 64));
    pl.cx[j].build(words_,
                   [&](std::size_t w) { return (b[w] ^ shifted(b, w, words_)) & below(w, nx_); });
    R zk = pl.z;
    pl.cx[j].fill([&](std::size_t i, R& out) {
      out = interpolate({x(i), row[i]}, {x(i + 1), row[i + 1]}, [&](R t) {
        return f_(R3{t, yj, zk});
      });
    });
  }

  void yCrossRow(Plane& pl, std::size_t j) {
    const Word* a = bits(pl, j);
    const Word* b = bits(pl, j + 1);
    pl.cy[j].build(words_, [&](std::size_t w) { return a[w] ^ b[w]; });
    R yj = y(j), yj1 = y(j + 1), zk = pl.z;
    pl.cy[j].fill([&](std::size_t i, R& out) {
      out = interpolate({yj, sample(pl, j, i)}, {yj1, sample(pl, j + 1, i)}, [&](R t) {
        return f_(R3{x(i), t, zk});
      });
    });
  }

  void zFaceRow(Plane& pl, std::size_t j) {
    const Word* a = bits(pl, j);
    const Word* b = bits(pl, j + 1);
    pl.zf[j].build(words_, [&](std::size_t w) {
      return mixed4(a[w], shifted(a, w, words_), b[w], shifted(b, w, words_)) & below(w, nx_);
    });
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
    const Word* a = bits(lo, j);
    const Word* b = bits(hi, j);
    sl.cz[j].build(words_, [&](std::size_t w) { return a[w] ^ b[w]; });
    R yj = y(j), zk = lo.z, zk1 = hi.z;
    sl.cz[j].fill([&](std::size_t i, R& out) {
      out = interpolate({zk, sample(lo, j, i)}, {zk1, sample(hi, j, i)}, [&](R t) {
        return f_(R3{x(i), yj, t});
      });
    });
  }

  void yFaceRow(const Plane& lo, const Plane& hi, Slab& sl, std::size_t j) {
    const Word* a = bits(lo, j);
    const Word* b = bits(hi, j);
    sl.yf[j].build(words_, [&](std::size_t w) {
      return mixed4(a[w], shifted(a, w, words_), b[w], shifted(b, w, words_)) & below(w, nx_);
    });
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
        if (cs.n > 0) cube(cs, sink);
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
      for (int q = 0; q < n; ++q) cs.pts[t][q] = lift(p[reversed ? n - 1 - q : q]);
      p += n;
    }
  }

  void cube(const CubeSegs& cs, RowSink& sink) const {
    using Idx = std::uint8_t;
    Idx rem[CubeSegs::kMax], scratch[CubeSegs::kMax], order[CubeSegs::kMax], ends[CubeSegs::kMax];
    auto seg = [&](std::size_t i) {
      return std::span<const R3>(cs.pts[i], static_cast<std::size_t>(cs.len[i]));
    };
    auto eq = [](const R3& p, const R3& q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
    std::size_t loops =
        detail::getLoopsCore(static_cast<std::size_t>(cs.n), seg, eq, rem, scratch, order, ends);
    std::span<const R3> sides[CubeSegs::kMax];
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
  std::mutex poolMutex_;
  std::vector<std::unique_ptr<Plane>> planePool_;
  std::vector<std::unique_ptr<Slab>> slabPool_;
  Chunks tris_, sqs_;
};

}  // namespace

TriangleMesh getMesh(R3 p1, R3 p2, R res, const Field3& f) {
  Grid3 g = grid3(p1, p2, res, "getMesh");
  if (g.empty()) return {};
  return Mesher(g, res, f).run();
}

}  // namespace sorvane
