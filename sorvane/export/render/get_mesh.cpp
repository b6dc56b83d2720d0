// The grid mesher, in tiles: the grid's rows are cut into bands and its slabs into runs, and each
// tile streams through its planes and slabs on one thread, so that tiles run in parallel with
// nothing shared but the field. The triangles are joined in grid order at the end.
#include "sorvane/export/render/get_mesh.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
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
#include "sorvane/export/render/segs_in_step.hpp"
#include "sorvane/export/render/tesselate_loops.hpp"
#include "sorvane/export/render/tiles.hpp"
#include "sorvane/export/render/triangle_store.hpp"
#include "sorvane/object_util/region_field.hpp"
#include "sorvane/out_of_memory.hpp"
#include "sorvane/parallel.hpp"

namespace sorvane {
namespace {

using namespace detail;

const R kNaN = std::numeric_limits<R>::quiet_NaN();

// Everything of one z plane over the sample rows j0 .. j0 + rows - 1 of a tile: samples, inside
// bits, x and y crossings and the Z faces.
struct Plane {
  std::int64_t k = 0;
  R z = 0;
  std::size_t j0 = 0;
  std::vector<R> s;               // rows of nx+1
  std::vector<Word> in;           // inside bits, rows of `words`
  std::vector<std::int8_t> flat;  // per row: 1 all inside, 0 all outside, -1 mixed
  std::vector<SparseRow<R>> cx;   // every sample row
  std::vector<SparseRow<R>> cy;   // every row but the last
  std::vector<FaceRow> zf;        // every row but the last
};

// Everything of one slab between two planes, over the rows of a tile.
struct Slab {
  std::vector<SparseRow<R>> cz;  // every sample row
  FaceRow xf;                    // of the cell row at hand, planes x_i for i = 0..nx
  std::vector<FaceRow> yf;       // every sample row (planes y_j), cells i = 0..nx-1
};

// A grid edge whose ends are of both classes: from (ta, fa) to (tb, fb) along one axis, at u
// and v on the other two in their order, its crossing going to *out.
struct Edge {
  R ta, fa, tb, fb, u, v;
  R* out;
};

// What a tile works in: two planes, a slab and the edges of a pass, reused from tile to tile.
struct Work {
  Plane planes[2];
  Slab slab;
  std::vector<Edge> edges;
};

// The room of squares found together, kept on each thread from mesh to mesh as the rows'
// buffers are.
using FacesRoom = ThreadScratch<SegsInStep<R3>>;

// The blocks of one run's tiles. Triangles and squares are copied at different times, so each
// kind keeps blocks of its own: a block goes back as soon as its kind is copied, instead of
// being held by the rooms of another.
struct RunArenas {
  RunArenas(std::size_t blockBytes, std::size_t firstBytes, PagePool& pool)
      : tris(blockBytes, firstBytes, pool), sqs(blockBytes, firstBytes, pool) {}
  TriangleArena tris, sqs;
  void close() {
    tris.close();
    sqs.close();
  }
};

// The cells of rows [j0, j1) in the slabs [k0, k1), and the triangles and squares they make:
// trisEnd[q] and sqsEnd[q] count those of slabs k0 .. k0 + q.
struct Tile {
  std::size_t j0 = 0, j1 = 0;
  std::int64_t k0 = 0, k1 = 0;
  TriangleBlocks tris;
  QuadBlocks sqs;
  // The arenas the lists take their rooms from, and the end of their pushes.
  void use(RunArenas& a) {
    tris.use(a.tris);
    sqs.use(a.sqs);
  }
  void finish() {
    tris.finish();
    sqs.finish();
  }
  std::vector<std::size_t> trisEnd, sqsEnd;
  std::uint64_t at = 0;  // the step being done, in the order of a run on one thread
  std::uint64_t failedAt = 0;
  std::exception_ptr error;
};

// What a mesh is made of until its triangles are joined: the tiles with their lists, the blocks
// these keep them in, the pages of blocks already copied, and the lists' runs in mesh order.
struct MeshStore {
  std::vector<std::unique_ptr<Tile>> tiles;  // run by run, band by band
  PagePool pool;
  std::vector<std::unique_ptr<RunArenas>> arenas;  // one per run
  std::vector<TrianglePiece> pieces;
};

// The segments of one cube, lifted into space and oriented around it. The points are left
// unset until written: clearing them for every row of cubes costs more than it is worth.
struct CubeSegs {
  // A face holds at most FaceSegs' segments, and a cube has six faces.
  static constexpr int kPerFace = FaceSegs::kMax;
  static constexpr int kMax = 6 * kPerFace;
  int n = 0;
  int len[kMax];
  alignas(R3) std::byte raw[kMax * kMaxRefinedPoints * sizeof(R3)];
  R3* seg(int t) { return std::launder(reinterpret_cast<R3*>(raw)) + t * kMaxRefinedPoints; }
  const R3* seg(int t) const {
    return std::launder(reinterpret_cast<const R3*>(raw)) + t * kMaxRefinedPoints;
  }
};

class TileSink final : public TriSquareSink {
 public:
  explicit TileSink(Tile& t) : tile_(t) {}
  void beginTris() override {}
  void tri(const Triangle& t) override {
    if (nonDegenerateTriangle(t)) tile_.tris.push(t);
  }
  // A square keeps its corners, and its triangles are made again as they are joined.
  void square(R3 a0, R3 a1, R3 a2, R3 a3) override {
    const std::array<Triangle, 2> ts = loopCornerTriangles(a0, a1, a2, a3);
    if (nonDegenerateTriangle(ts[0]) || nonDegenerateTriangle(ts[1]))
      tile_.sqs.push(Quad{a0, a1, a2, a3});
  }

 private:
  Tile& tile_;
};

// Thrown to stop a tile whose next step comes after a failure found elsewhere.
struct Overtaken {};

std::uint64_t nextId() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

class Mesher {
 public:
  Mesher(const Grid3& g, R res, const Field3& f, MeshStore& store)
      : g_(g),
        res_(res),
        nx_(static_cast<std::size_t>(g.x.n)),
        ny_(static_cast<std::size_t>(g.y.n)),
        nz_(static_cast<std::size_t>(g.z.n)),
        words_((nx_ + 1 + 63) / 64),
        xs_(g.x.coords()),
        ys_(g.y.coords()),
        sampler_(f, xs_.data(), xs_.size()),
        pf_(sampler_.pointField()),
        grouped_(sampler_.groupsByCell()),
        id_(nextId()),
        threads_(sequentialExecution() ? 1 : parallelThreads()),
        tiles_(store.tiles),
        pool_(store.pool),
        arenas_(store.arenas),
        pieces_(store.pieces) {}

  // Meshes every tile, leaving the runs of their lists in the store in mesh order.
  void run() {
    makeTiles();
    // Each worker takes the next tile until none is left, the dearest first, so that the last
    // ones to finish are short.
    std::vector<std::size_t> order(tiles_.size());
    for (std::size_t t = 0; t < order.size(); ++t) order[t] = t;
    if (order.size() > 1) {
      std::vector<R> cost(tiles_.size());
      for (std::size_t t = 0; t < tiles_.size(); ++t) {
        const Tile& u = *tiles_[t];
        cost[t] = work_.of(u.j0, u.j1, u.k0, u.k1);
      }
      std::stable_sort(order.begin(), order.end(),
                       [&](std::size_t a, std::size_t b) { return cost[a] > cost[b]; });
    }
    std::atomic<std::size_t> next{0};
    std::size_t workers = std::min(tiles_.size(), threads_);
    // The tiles of a run keep their triangles in blocks of its own, as they are copied together:
    // a lone tile, which keeps the whole mesh, in larger ones after a small first one.
    const bool alone = tiles_.size() == 1;
    for (std::size_t r = 0; r < runs_; ++r) {
      arenas_.push_back(alone ? std::make_unique<RunArenas>(kAlone, kAloneFirst, pool_)
                              : std::make_unique<RunArenas>(kShared, kShared, pool_));
    }
    parallelFor(workers, [&](std::size_t) {
      std::unique_ptr<Work> w = std::make_unique<Work>();
      for (std::size_t t; (t = next.fetch_add(1, std::memory_order_relaxed)) < order.size();)
        runTile(*tiles_[order[t]], *w, *arenas_[order[t] / bands_]);
    });
    for (const auto& a : arenas_) a->close();
    // The failure a run on one thread meets first.
    const Tile* failed = nullptr;
    for (const auto& t : tiles_) {
      if (t->error && (!failed || t->failedAt < failed->failedAt)) failed = t.get();
    }
    if (failed) std::rethrow_exception(failed->error);
    // Slab by slab, band by band: the order of a run on one thread.
    for (bool squares : {false, true}) {
      for (std::size_t r = 0; r < runs_; ++r) {
        const Tile& first = *tiles_[r * bands_];
        for (std::int64_t k = first.k0; k < first.k1; ++k) {
          const std::size_t q = static_cast<std::size_t>(k - first.k0);
          for (std::size_t b = 0; b < bands_; ++b) {
            Tile& t = *tiles_[r * bands_ + b];
            const std::vector<std::size_t>& ends = squares ? t.sqsEnd : t.trisEnd;
            std::size_t begin = q == 0 ? 0 : ends[q - 1];
            if (ends[q] > begin) {
              if (squares) {
                pieces_.push_back({nullptr, begin, ends[q], &t.sqs});
              } else {
                pieces_.push_back({&t.tris, begin, ends[q]});
              }
            }
          }
        }
      }
    }
  }

 private:
  // Sample points of a plane beyond which one thread cuts the grid into tiles too: a plane
  // that large evaluates more cells' trees than the caches hold (a 1600-hole plate meshes a
  // third faster in tiles), while a small grid gains nothing and pays for the cutting.
  static constexpr std::size_t kLonePlane = std::size_t{1} << 17;

  // One tile for a small grid on one thread; else tiles of about equal work, as cutTiles makes
  // them.
  void makeTiles() {
    TileCuts cuts{{0, ny_}, {0, nz_}};
    if (threads_ > 1 || (nx_ + 1) * (ny_ + 1) > kLonePlane) {
      work_ = estimateWork(g_, ys_, sampler_);
      cuts = cutTiles(work_, ny_, nz_, threads_);
    }
    bands_ = cuts.bands.size() - 1;
    runs_ = cuts.runs.size() - 1;
    for (std::size_t r = 0; r < runs_; ++r) {
      for (std::size_t b = 0; b < bands_; ++b) {
        auto t = std::make_unique<Tile>();
        t->j0 = cuts.bands[b];
        t->j1 = cuts.bands[b + 1];
        t->k0 = static_cast<std::int64_t>(cuts.runs[r]);
        t->k1 = static_cast<std::int64_t>(cuts.runs[r + 1]);
        tiles_.push_back(std::move(t));
      }
    }
  }

  // Bytes of a triangle block: a lone tile's, its first, and those of tiles that share the
  // mesh. A run of a shared mesh often holds less than a block, and its tiles' lists start with
  // rooms of their own; a lone tile's lists soon outgrow its first block.
  static constexpr std::size_t kAlone = std::size_t{4} << 20, kAloneFirst = std::size_t{256} << 10,
                               kShared = std::size_t{2} << 20;

  void runTile(Tile& t, Work& w, RunArenas& arena) {
    t.use(arena);
    try {
      Plane* lo = &w.planes[0];
      Plane* hi = &w.planes[1];
      TileSink sink(t);
      makePlane(t, t.k0, *lo, w);
      for (std::int64_t k = t.k0; k < t.k1; ++k) {
        makePlane(t, k + 1, *hi, w);
        finishSlab(t, *lo, *hi, w, sink);
        t.trisEnd.push_back(t.tris.size());
        t.sqsEnd.push_back(t.sqs.size());
        std::swap(lo, hi);
      }
      t.finish();
    } catch (const Overtaken&) {
    } catch (...) {
      t.error = std::current_exception();
      t.failedAt = t.at;
      std::uint64_t first = firstFailure_.load(std::memory_order_relaxed);
      while (t.at < first && !firstFailure_.compare_exchange_weak(first, t.at)) {
      }
    }
  }

  // Marks the step `pass` of row j of a plane (item 2k) or a slab (item 2k + 3, after plane
  // k + 1), so steps are ordered as one thread does them; stops a tile that has passed a
  // failure found elsewhere, as everything it would still find comes later.
  void step(Tile& t, std::uint64_t item, std::uint64_t pass, std::size_t j) {
    t.at = (item * 2 + pass) * (ny_ + 1) + j;
    if (t.at > firstFailure_.load(std::memory_order_relaxed)) throw Overtaken{};
  }

  R x(std::size_t i) const { return xs_[i]; }
  R y(std::size_t j) const { return ys_[j]; }
  R z(std::int64_t k) const { return g_.z.coord(k); }
  const Word* bits(const Plane& p, std::size_t j) const { return &p.in[(j - p.j0) * words_]; }
  const R* samples(const Plane& p, std::size_t j) const { return &p.s[(j - p.j0) * (nx_ + 1)]; }
  R sample(const Plane& p, std::size_t j, std::size_t i) const { return samples(p, j)[i]; }

  // 1 when every point of a bit row is inside, 0 when none is, -1 otherwise.
  std::int8_t classOf(const Word* b) const {
    bool none = true, all = true;
    for (std::size_t w = 0; w < words_; ++w) {
      none = none && b[w] == 0;
      all = all && b[w] == below(w, nx_ + 1);
    }
    return all ? 1 : (none ? 0 : -1);
  }
  // True when sample rows j of p and i of q are each of one class, the same one: nothing
  // between them crosses.
  static bool oneClass(const Plane& p, std::size_t j, const Plane& q, std::size_t i) {
    std::int8_t a = p.flat[j - p.j0];
    return a >= 0 && a == q.flat[i - q.j0];
  }

  // The crossings of a pass are found together, for all its rows, so that the searches of many
  // edges overlap. That evaluates the field in another order than row by row; where it fails,
  // the pass is done again in order, row by row, so that the failure is the one a run on one
  // thread meets first, at its step. Each pass is written once, over a collector of either way.
  template <class Together, class InOrder>
  static void togetherOrInOrder(Together together, InOrder inOrder) {
    try {
      together();
    } catch (const Overtaken&) {
      throw;
    } catch (...) {
      inOrder();
    }
  }

  // Gathers the edges of a pass, to search them together at each flush.
  struct Together {
    static constexpr bool kInOrder = false;
    explicit Together(Work& w) : edges(w.edges) { edges.clear(); }
    // A pass along a flat face crosses at nearly every point of the plane: searched a chunk
    // at a time, the list stays small rather than growing to the plane's size.
    static constexpr std::size_t kChunk = 1024;
    template <int kAxis>
    void edge(const Mesher& m, const Edge& d) {
      edges.push_back(d);
      if (edges.size() == kChunk) flush<kAxis>(m);
    }
    template <int kAxis>
    void flush(const Mesher& m) {
      m.crossEdges<kAxis>(edges);
      edges.clear();
    }
    std::vector<Edge>& edges;
  };

  // Searches each edge as it comes.
  struct InOrder {
    static constexpr bool kInOrder = true;
    template <int kAxis>
    void edge(const Mesher& m, const Edge& d) {
      *d.out = interpolate({d.ta, d.fa}, {d.tb, d.fb},
                           [&](R t) { return m.pf_(pointOn<kAxis>(t, d.u, d.v)); });
    }
    template <int kAxis>
    void flush(const Mesher&) {}
  };

  // The point at t on an edge along axis kAxis (0 for x), at u and v on the other two.
  template <int kAxis>
  static R3 pointOn(R t, R u, R v) {
    if constexpr (kAxis == 0) {
      return R3{t, u, v};
    } else if constexpr (kAxis == 1) {
      return R3{u, t, v};
    } else {
      return R3{u, v, t};
    }
  }

  // Hands the edges of a crossing row to c: edgeOf(i) is that of column i, its crossing going
  // where the row keeps it.
  template <int kAxis, class Collect, class EdgeOf>
  void collect(Collect& c, SparseRow<R>& row, EdgeOf edgeOf) const {
    row.fill([&](std::size_t i, R& out) {
      Edge d = edgeOf(i);
      d.out = &out;
      c.template edge<kAxis>(*this, d);
    });
  }

  void makePlane(Tile& t, std::int64_t k, Plane& pl, Work& w) {
    togetherOrInOrder([&] { planePass(t, k, pl, Together(w)); },
                      [&] { planePass(t, k, pl, InOrder{}); });
  }

  void sizePlane(const Tile& t, std::int64_t k, Plane& pl) const {
    const std::size_t rows = t.j1 - t.j0 + 1;
    pl.k = k;
    pl.z = z(k);
    pl.j0 = t.j0;
    pl.s.resize(rows * (nx_ + 1));
    pl.in.resize(rows * words_);
    pl.flat.resize(rows);
    pl.cx.resize(rows);
    pl.cy.resize(rows - 1);
    pl.zf.resize(rows - 1);
  }

  // Clears the y crossings and Z faces between rows j and j + 1 of a plane where the two rows
  // are of one class, as nothing between them crosses; true then.
  bool clearedBetween(Plane& pl, std::size_t j) const {
    if (!oneClass(pl, j, pl, j + 1)) return false;
    pl.cy[j - pl.j0].clear(words_);
    pl.zf[j - pl.j0].clear(words_);
    return true;
  }

  // The same for the z crossings and Y faces of row j of a slab.
  bool clearedAcross(const Plane& lo, const Plane& hi, Slab& sl, std::size_t j) const {
    if (!oneClass(lo, j, hi, j)) return false;
    sl.cz[j - lo.j0].clear(words_);
    sl.yf[j - lo.j0].clear(words_);
    return true;
  }

  // Samples, inside bits and crossings of plane k, and its Z faces.
  template <class Collect>
  void planePass(Tile& t, std::int64_t k, Plane& pl, Collect c) {
    sizePlane(t, k, pl);
    const std::uint64_t item = 2 * static_cast<std::uint64_t>(k);
    // Samples, inside bits and x crossings, row by row.
    for (std::size_t j = t.j0; j <= t.j1; ++j) {
      step(t, item, 0, j);
      sampleRowBits(pl, j);
      const R* row = samples(pl, j);
      const R yj = y(j);
      collect<0>(c, pl.cx[j - pl.j0], [&](std::size_t i) {
        return Edge{x(i), row[i], x(i + 1), row[i + 1], yj, pl.z, nullptr};
      });
    }
    c.template flush<0>(*this);
    // y crossings between rows, then the Z faces, which need both: in order, each row's right
    // after its crossings. None between two rows of one class.
    for (std::size_t j = t.j0; j < t.j1; ++j) {
      step(t, item, 1, j);
      if (clearedBetween(pl, j)) continue;
      crossMask(pl.cy[j - pl.j0], bits(pl, j), bits(pl, j + 1));
      const R *sa = samples(pl, j), *sb = samples(pl, j + 1);
      const R yj = y(j), yj1 = y(j + 1);
      collect<1>(c, pl.cy[j - pl.j0],
                 [&](std::size_t i) { return Edge{yj, sa[i], yj1, sb[i], x(i), pl.z, nullptr}; });
      if constexpr (Collect::kInOrder) zFaceRow(pl, j);
    }
    c.template flush<1>(*this);
    if constexpr (!Collect::kInOrder) {
      if (!grouped_) {
        for (std::size_t j = t.j0; j < t.j1; ++j) {
          step(t, item, 1, j);
          if (!oneClass(pl, j, pl, j + 1)) zFaceRow(pl, j);
        }
        return;
      }
      facesInStep(
          t, item, 1, t.j0, t.j1, [&](std::size_t j) { return !oneClass(pl, j, pl, j + 1); },
          [&](std::size_t j) -> FaceRow& { return pl.zf[j - pl.j0]; },
          [&](std::size_t j, SegsInStep<R3>& fs) { addZFaces(pl, j, fs); },
          [](R2 p, R z) {
            return R3{p.x, p.y, z};
          });
    }
  }

  // The field at the points (x_i, y_j, z_k) of sample row j of plane k, into row, and its
  // inside bits into b. Runs whose sign a region proves get their bits alone: their values are
  // never read, as every reader looks at a sample only next to one of the other class.
  void sampleRowValues(R yj, R zk, R* row, Word* b) {
    // The x of every row is the same: each thread's buffer keeps it while it serves one grid.
    // A field that runs parallel work inside its evaluation can bring this thread back here too.
    struct RowPoints {
      std::uint64_t grid = 0;
      std::vector<R3> pts;
      std::vector<SignRun> proven;
      std::vector<Word> known, knownIn;
    };
    ThreadScratch<RowPoints> room;
    RowPoints& buf = room.get();
    std::size_t n = nx_ + 1;
    if (buf.grid != id_ || buf.pts.size() != n) {
      buf.pts.resize(n);
      for (std::size_t i = 0; i < n; ++i) buf.pts[i].x = xs_[i];
      buf.grid = id_;
    }
    R3* pts = buf.pts.data();
    buf.proven.clear();
    if (sampler_.sampleRow(pts, yj, zk, row, buf.proven)) {
      if (buf.proven.empty()) {
        rowBits(row, b);
        return;
      }
      if (buf.proven.size() == 1 && buf.proven[0].begin == 0 && buf.proven[0].end == n) {
        // The whole row has one proven class.
        for (std::size_t w = 0; w < words_; ++w) b[w] = buf.proven[0].inside ? below(w, n) : 0;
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
    sampler_.sample(pts, row, n);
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

  // Samples and inside bits of sample row j, and the edges its x crossings lie on.
  void sampleRowBits(Plane& pl, std::size_t j) {
    R* row = &pl.s[(j - pl.j0) * (nx_ + 1)];
    Word* b = &pl.in[(j - pl.j0) * words_];
    sampleRowValues(y(j), pl.z, row, b);
    SparseRow<R>& cx = pl.cx[j - pl.j0];
    std::int8_t& flat = pl.flat[j - pl.j0];
    flat = classOf(b);
    if (flat >= 0) {
      cx.clear(words_);
      return;
    }
    cx.build(words_, [&](std::size_t w) { return (b[w] ^ shifted(b, w, words_)) & below(w, nx_); });
  }

  // The edges between bit rows a and b whose ends are of both classes.
  void crossMask(SparseRow<R>& out, const Word* a, const Word* b) const {
    out.build(words_, [&](std::size_t w) { return a[w] ^ b[w]; });
  }

  // The crossings of edges along axis kAxis, searched together: where the field groups batches
  // by cell, each step of all of them in one batch call; else a few searches interleaved, as
  // a field without cells gains nothing from gathering the points.
  template <int kAxis>
  void crossEdges(const std::vector<Edge>& edges) const {
    auto ends = [&](std::size_t e) {
      const Edge& d = edges[e];
      return std::pair{std::pair{d.ta, d.fa}, std::pair{d.tb, d.fb}};
    };
    auto put = [&](std::size_t e, R r) { *edges[e].out = r; };
    if (grouped_) {
      interpolateInStep(
          edges.size(), ends,
          [&](std::size_t e, R t) {
            const Edge& d = edges[e];
            return pointOn<kAxis>(t, d.u, d.v);
          },
          pf_, put);
      return;
    }
    interpolateEach(
        edges.size(), ends,
        [&](std::size_t e, R t) {
          const Edge& d = edges[e];
          return pf_(pointOn<kAxis>(t, d.u, d.v));
        },
        put);
  }

  // The squares of cells i, i + 1 between bit rows a and b whose corners are of both classes.
  Word mixedSquares(const Word* a, const Word* b, std::size_t w) const {
    return mixed4(a[w], shifted(a, w, words_), b[w], shifted(b, w, words_)) & below(w, nx_);
  }

  // The face rows of rows [j0, j1) with squares of both classes (mixed(j)), as the rows' own
  // calls find them: add(j, fs) adds the squares of row j in the order its row fills them, and
  // their segments are found together, a chunk of squares at a time, with the field at lift(p,
  // u). Step `pass` of each row is marked as the rows' own calls mark it.
  template <class Mixed, class RowOf, class Add, class Lift>
  void facesInStep(Tile& t, std::uint64_t item, std::uint64_t pass, std::size_t j0, std::size_t j1,
                   Mixed mixed, RowOf rowOf, Add add, Lift lift) {
    FacesRoom room;
    SegsInStep<R3>& fs = room.get();
    // Enough squares to fill the cells' batches, few enough to stay in cache.
    constexpr std::size_t kChunk = 1024;
    fs.clear();
    std::size_t pending = j0;  // the first row whose faces are not yet filled
    auto flush = [&](std::size_t end) {
      fs.run(pf_, lift);
      std::size_t q = 0;
      for (std::size_t j = pending; j < end; ++j) {
        if (!mixed(j)) continue;
        rowOf(j).putFaces([&](std::size_t) -> const FaceSegs& { return fs.result(q++); });
      }
      fs.clear();
      pending = end;
    };
    for (std::size_t j = j0; j < j1; ++j) {
      step(t, item, pass, j);
      if (!mixed(j)) continue;
      add(j, fs);
      if (fs.size() >= kChunk) flush(j + 1);
    }
    flush(j1);
  }

  void addZFaces(Plane& pl, std::size_t j, SegsInStep<R3>& fs) const {
    const Word* a = bits(pl, j);
    const Word* b = bits(pl, j + 1);
    const std::size_t r = j - pl.j0;
    pl.zf[r].build(words_, [&](std::size_t w) { return mixedSquares(a, b, w); });
    R yj = y(j), yj1 = y(j + 1);
    pl.zf[r].fill([&](std::size_t i, FaceRef&) {
      CornerValues c{sample(pl, j, i), sample(pl, j, i + 1), sample(pl, j + 1, i),
                     sample(pl, j + 1, i + 1)};
      SideCrossings sides{pl.cy[r].valueOr(i, kNaN), pl.cy[r].valueOr(i + 1, kNaN),
                          pl.cx[r].valueOr(i, kNaN), pl.cx[r + 1].valueOr(i, kNaN)};
      fs.add(R2{x(i), yj}, R2{x(i + 1), yj1}, c, sides, pl.z);
    });
  }

  void addYFaces(const Plane& lo, const Plane& hi, Slab& sl, std::size_t j,
                 SegsInStep<R3>& fs) const {
    const Word* a = bits(lo, j);
    const Word* b = bits(hi, j);
    const std::size_t r = j - lo.j0;
    sl.yf[r].build(words_, [&](std::size_t w) { return mixedSquares(a, b, w); });
    R yj = y(j), zk = lo.z, zk1 = hi.z;
    sl.yf[r].fill([&](std::size_t i, FaceRef&) {
      CornerValues c{sample(lo, j, i), sample(lo, j, i + 1), sample(hi, j, i),
                     sample(hi, j, i + 1)};
      SideCrossings sides{sl.cz[r].valueOr(i, kNaN), sl.cz[r].valueOr(i + 1, kNaN),
                          lo.cx[r].valueOr(i, kNaN), hi.cx[r].valueOr(i, kNaN)};
      fs.add(R2{x(i), zk}, R2{x(i + 1), zk1}, c, sides, yj);
    });
  }

  void zFaceRow(Plane& pl, std::size_t j) {
    const Word* a = bits(pl, j);
    const Word* b = bits(pl, j + 1);
    const std::size_t r = j - pl.j0;
    pl.zf[r].build(words_, [&](std::size_t w) { return mixedSquares(a, b, w); });
    R zk = pl.z, yj = y(j), yj1 = y(j + 1);
    auto g = [&](R2 p) { return pf_(R3{p.x, p.y, zk}); };
    pl.zf[r].fillFaces([&](std::size_t i, FaceSegs& out) {
      CornerValues c{sample(pl, j, i), sample(pl, j, i + 1), sample(pl, j + 1, i),
                     sample(pl, j + 1, i + 1)};
      SideCrossings sides{pl.cy[r].valueOr(i, kNaN), pl.cy[r].valueOr(i + 1, kNaN),
                          pl.cx[r].valueOr(i, kNaN), pl.cx[r + 1].valueOr(i, kNaN)};
      getSegsInto(R2{x(i), yj}, R2{x(i + 1), yj1}, g, c, sides, out);
    });
  }

  void finishSlab(Tile& t, const Plane& lo, const Plane& hi, Work& w, TileSink& sink) {
    Slab& sl = w.slab;
    const std::size_t rows = t.j1 - t.j0 + 1;
    sl.cz.resize(rows);
    sl.yf.resize(rows);
    const std::uint64_t item = 2 * static_cast<std::uint64_t>(lo.k) + 3;
    // The z crossings of all rows together, or row by row where that fails.
    togetherOrInOrder([&] { slabSides(t, lo, hi, sl, item, Together(w)); },
                      [&] { slabSides(t, lo, hi, sl, item, InOrder{}); });
    // X faces of the cells in row j, then the cubes of row j; none where the four rows around
    // them are of one class.
    for (std::size_t j = t.j0; j < t.j1; ++j) {
      step(t, item, 1, j);
      if (oneClass(lo, j, lo, j + 1) && oneClass(lo, j, hi, j) && oneClass(lo, j, hi, j + 1))
        continue;
      if (grouped_) {
        xFacesInStep(lo, hi, sl, j);
      } else {
        xFaceRow(lo, hi, sl, j);
      }
      cubeRow(lo, hi, sl, j, sink);
    }
  }

  // The z crossings of row j, then the Y faces on the plane y_j, which need only them: in
  // order, each row's right after its crossings. None where the row is of one class in both
  // planes.
  template <class Collect>
  void slabSides(Tile& t, const Plane& lo, const Plane& hi, Slab& sl, std::uint64_t item,
                 Collect c) {
    for (std::size_t j = t.j0; j <= t.j1; ++j) {
      step(t, item, 0, j);
      if (clearedAcross(lo, hi, sl, j)) continue;
      crossMask(sl.cz[j - lo.j0], bits(lo, j), bits(hi, j));
      const R *sa = samples(lo, j), *sb = samples(hi, j);
      const R yj = y(j);
      collect<2>(c, sl.cz[j - lo.j0],
                 [&](std::size_t i) { return Edge{lo.z, sa[i], hi.z, sb[i], x(i), yj, nullptr}; });
      if constexpr (Collect::kInOrder) yFaceRow(lo, hi, sl, j);
    }
    c.template flush<2>(*this);
    if constexpr (!Collect::kInOrder) {
      if (!grouped_) {
        for (std::size_t j = t.j0; j <= t.j1; ++j) {
          step(t, item, 0, j);
          if (!oneClass(lo, j, hi, j)) yFaceRow(lo, hi, sl, j);
        }
        return;
      }
      facesInStep(
          t, item, 0, t.j0, t.j1 + 1, [&](std::size_t j) { return !oneClass(lo, j, hi, j); },
          [&](std::size_t j) -> FaceRow& { return sl.yf[j - lo.j0]; },
          [&](std::size_t j, SegsInStep<R3>& fs) { addYFaces(lo, hi, sl, j, fs); },
          [](R2 p, R y) {
            return R3{p.x, y, p.y};
          });
    }
  }

  void yFaceRow(const Plane& lo, const Plane& hi, Slab& sl, std::size_t j) {
    const Word* a = bits(lo, j);
    const Word* b = bits(hi, j);
    const std::size_t r = j - lo.j0;
    sl.yf[r].build(words_, [&](std::size_t w) { return mixedSquares(a, b, w); });
    R yj = y(j), zk = lo.z, zk1 = hi.z;
    auto g = [&](R2 p) { return pf_(R3{p.x, yj, p.y}); };
    sl.yf[r].fillFaces([&](std::size_t i, FaceSegs& out) {
      CornerValues c{sample(lo, j, i), sample(lo, j, i + 1), sample(hi, j, i),
                     sample(hi, j, i + 1)};
      SideCrossings sides{sl.cz[r].valueOr(i, kNaN), sl.cz[r].valueOr(i + 1, kNaN),
                          lo.cx[r].valueOr(i, kNaN), hi.cx[r].valueOr(i, kNaN)};
      getSegsInto(R2{x(i), zk}, R2{x(i + 1), zk1}, g, c, sides, out);
    });
  }

  // Marks the X faces of row j whose corners are of both classes; returns the row's place in
  // the slab.
  std::size_t markXFaces(const Plane& lo, const Plane& hi, Slab& sl, std::size_t j) const {
    const Word* a = bits(lo, j);
    const Word* b = bits(lo, j + 1);
    const Word* c = bits(hi, j);
    const Word* d = bits(hi, j + 1);
    const std::size_t r = j - lo.j0;
    sl.xf.build(words_, [&](std::size_t w) { return mixed4(a[w], b[w], c[w], d[w]); });
    return r;
  }

  void xFaceRow(const Plane& lo, const Plane& hi, Slab& sl, std::size_t j) {
    const std::size_t r = markXFaces(lo, hi, sl, j);
    R yj = y(j), yj1 = y(j + 1), zk = lo.z, zk1 = hi.z;
    sl.xf.fillFaces([&](std::size_t i, FaceSegs& out) {
      R xi = x(i);
      auto g = [&](R2 p) { return pf_(R3{xi, p.x, p.y}); };
      CornerValues cv{sample(lo, j, i), sample(lo, j + 1, i), sample(hi, j, i),
                      sample(hi, j + 1, i)};
      SideCrossings sides{sl.cz[r].valueOr(i, kNaN), sl.cz[r + 1].valueOr(i, kNaN),
                          lo.cy[r].valueOr(i, kNaN), hi.cy[r].valueOr(i, kNaN)};
      getSegsInto(R2{yj, zk}, R2{yj1, zk1}, g, cv, sides, out);
    });
  }

  // xFaceRow with the row's squares found together. Should the field throw, the row is done
  // again square by square, so that the error is the one xFaceRow meets first.
  void xFacesInStep(const Plane& lo, const Plane& hi, Slab& sl, std::size_t j) {
    FacesRoom room;
    SegsInStep<R3>& fs = room.get();
    const std::size_t r = markXFaces(lo, hi, sl, j);
    R yj = y(j), yj1 = y(j + 1), zk = lo.z, zk1 = hi.z;
    fs.clear();
    sl.xf.fill([&](std::size_t i, FaceRef&) {
      CornerValues cv{sample(lo, j, i), sample(lo, j + 1, i), sample(hi, j, i),
                      sample(hi, j + 1, i)};
      SideCrossings sides{sl.cz[r].valueOr(i, kNaN), sl.cz[r + 1].valueOr(i, kNaN),
                          lo.cy[r].valueOr(i, kNaN), hi.cy[r].valueOr(i, kNaN)};
      fs.add(R2{yj, zk}, R2{yj1, zk1}, cv, sides, x(i));
    });
    bool found = false;
    togetherOrInOrder(
        [&] {
          fs.run(pf_, [](R2 p, R x) { return R3{x, p.x, p.y}; });
          found = true;
        },
        [&] { xFaceRow(lo, hi, sl, j); });
    if (!found) return;
    std::size_t q = 0;
    sl.xf.putFaces([&](std::size_t) -> const FaceSegs& { return fs.result(q++); });
  }

  void cubeRow(const Plane& lo, const Plane& hi, const Slab& sl, std::size_t j, TileSink& sink) {
    const std::size_t r = j - lo.j0;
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
        add(cs, sl.xf, i, false, [&](R2 p) { return R3{xi, p.x, p.y}; });
        add(cs, sl.xf, i + 1, true, [&](R2 p) { return R3{xi1, p.x, p.y}; });
        add(cs, sl.yf[r], i, true, [&](R2 p) { return R3{p.x, yj, p.y}; });
        add(cs, sl.yf[r + 1], i, false, [&](R2 p) { return R3{p.x, yj1, p.y}; });
        add(cs, lo.zf[r], i, false, [&](R2 p) { return R3{p.x, p.y, zk}; });
        add(cs, hi.zf[r], i, true, [&](R2 p) { return R3{p.x, p.y, zk1}; });
        if (cs.n > 0) cube(cs, sides, sink);
      }
    }
  }

  template <class Lift>
  static void add(CubeSegs& cs, const FaceRow& row, std::size_t i, bool reversed, Lift lift) {
    const FaceRef* ref = row.find(i);
    if (!ref || ref->count == 0) return;
    const R2* p = row.pts.data() + ref->off;
    // Each of the six faces adds at most kPerFace segments: the bound of the cube's room.
    const int count = std::min<int>(ref->count, CubeSegs::kPerFace);
    for (int s = 0; s < count; ++s) {
      int n = s == 0 ? ref->len0 : ref->len1;
      int t = cs.n++;
      cs.len[t] = n;
      R3* out = cs.seg(t);
      for (int q = 0; q < n; ++q) out[q] = lift(p[reversed ? n - 1 - q : q]);
      p += n;
    }
  }

  void cube(const CubeSegs& cs, std::span<const R3>* sides, TileSink& sink) const {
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
      tesselateLoopInto(res_, pf_, LoopView(sides, ns), sink);
    }
  }

  const Grid3& g_;
  R res_;
  std::size_t nx_, ny_, nz_, words_;
  std::vector<R> xs_, ys_;
  const GridSampler<R3> sampler_;
  const Field3 pf_;     // f for single points
  const bool grouped_;  // pf_'s batches are grouped by cell
  std::uint64_t id_;    // never 0, never reused
  std::size_t threads_;
  std::size_t bands_ = 1, runs_ = 1;
  WorkEstimate work_;  // of a grid cut into several tiles
  std::vector<std::unique_ptr<Tile>>& tiles_;
  PagePool& pool_;
  std::vector<std::unique_ptr<RunArenas>>& arenas_;
  std::vector<TrianglePiece>& pieces_;
  std::atomic<std::uint64_t> firstFailure_{std::numeric_limits<std::uint64_t>::max()};
};

// Meshes the grid into the store. The mesher's handles on f go with it, and then the caller's:
// when that was the last, the field's memory goes back to the system before the triangles are
// joined (a region field's trees are in blocks of their own, unmapped whole).
void meshInto(const Grid3& g, R res, Field3 f, MeshStore& store) {
  Mesher(g, res, f, store).run();
  f = Field3{};
}

// Stands for an exception of the caller's, which goes on unchanged.
struct CallerFailed {};

// The joined mesh of the grid over [p1, p2] whose tiles mesh(g, store) leaves in the store.
template <class Mesh>
TriangleMesh joinedMesh(R3 p1, R3 p2, R res, Mesh mesh) try {
  Grid3 g = grid3(p1, p2, res, "getMesh");
  if (g.empty()) return {};
  MeshStore store;
  mesh(g, store);
  return joinPieces(store.pieces, store.pool);
} catch (...) {
  rethrowOutOfMemoryAs("meshing");
}

}  // namespace

TriangleMesh getMesh(R3 p1, R3 p2, R res, const Field3& f) {
  return joinedMesh(p1, p2, res,
                    [&](const Grid3& g, MeshStore& store) { Mesher(g, res, f, store).run(); });
}

namespace detail {

TriangleMesh getMeshTaking(R3 p1, R3 p2, R res, Field3 f) {
  return joinedMesh(p1, p2, res, [&](const Grid3& g, MeshStore& store) {
    meshInto(g, res, std::move(f), store);
  });
}

void streamMesh(R3 p1, R3 p2, R res, Field3 f, const std::function<void(std::size_t)>& count,
                const std::function<void(std::span<const Triangle>)>& each) {
  std::exception_ptr theirs;
  auto guard = [&](auto&& fn) {
    try {
      fn();
    } catch (...) {
      theirs = std::current_exception();
      throw CallerFailed{};
    }
  };
  try {
    Grid3 g = grid3(p1, p2, res, "getMesh");
    if (g.empty()) {
      guard([&] { count(0); });
      return;
    }
    MeshStore store;
    meshInto(g, res, std::move(f), store);
    streamPieces(
        store.pieces, store.pool, [&](std::size_t n) { guard([&] { count(n); }); },
        [&](std::span<const Triangle> t) { guard([&] { each(t); }); });
  } catch (const CallerFailed&) {
    std::rethrow_exception(theirs);
  } catch (...) {
    rethrowOutOfMemoryAs("meshing");
  }
}

}  // namespace detail

}  // namespace sorvane
