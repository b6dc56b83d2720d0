// Field evaluation of a small scene on a 256^3 grid: library against hand-written code.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sorvane/object_util/get_sorvane.hpp"
#include "sorvane/object_util/lanes.hpp"

namespace {

using namespace sorvane;

// Times the field of one scene at every grid point in three ways: formulas written out by hand,
// one library call per point, and one library call per row of kN points. All three take their
// points from coord and share the constants here. Before any timing, main calls checkSame, which
// compares the three on a subset of rows and aborts at the first value whose bits differ, so a run
// that gets as far as timing has passed that comparison.
constexpr int kN = 256;
constexpr R3 kAngles{0.3, 0.4, 0.5};
constexpr R kRound = 0.3, kBall = 1.25, kHoleR = 0.5, kHoleH = 4;

// A rounded union of a box and a ball, minus a cylinder, under a rotation.
SymbolicObj3 scene() {
  SymbolicObj3 box = make3(Rect3R{0, {-1, -1, -1}, {1, 1, 1}});
  SymbolicObj3 blob = make3(UnionR3{kRound, {box, make3(Sphere{kBall})}});
  SymbolicObj3 hole = make3(Translate3{{0, 0, -2}, make3(Cylinder{kHoleH, kHoleR, kHoleR})});
  return make3(Rotate3{kAngles, make3(DifferenceR3{0, {blob, hole}})});
}

// The same values computed inline, operation for operation.
struct HandWritten {
  R sa = std::sin(kAngles.x), ca = std::cos(kAngles.x);
  R sb = std::sin(kAngles.y), cb = std::cos(kAngles.y);
  R sc = std::sin(kAngles.z), cc = std::cos(kAngles.z);
  R cosTheta = std::cos(std::atan2(kHoleR - kHoleR, kHoleH));
  R kz = (kHoleR - kHoleR) / kHoleH;
  R sqrt2 = std::sqrt(2.0);

  // On a tie this returns b, which matters for zeros of opposite sign because checkSame compares
  // bits.
  static R pmax(R a, R b) { return a <= b ? b : a; }

  R operator()(R x, R y, R z) const {
    // The object is rotated, so the point is turned back instead: about x, then y, then z, by the
    // negated angles.
    R y1 = y * ca + z * sa;
    R z1 = z * ca - y * sa;
    R x2 = x * cb - z1 * sb;
    R z2 = z1 * cb + x * sb;
    R x3 = x2 * cc + y1 * sc;
    R y3 = y1 * cc - x2 * sc;
    // Box: the larger of the two largest slab distances.
    R tx = std::fabs((x3 - 1) - -1) - 1;
    R ty = std::fabs((y3 - 1) - -1) - 1;
    R tz = std::fabs((z2 - 1) - -1) - 1;
    R s1 = tx, s2 = ty;
    if (ty > tx) s1 = ty, s2 = tx;
    if (tz > s1) {
      s2 = s1;
      s1 = tz;
    } else if (tz > s2) {
      s2 = tz;
    }
    R box = pmax(s1, s2);
    R ball = std::sqrt((x3 * x3 + y3 * y3) + z2 * z2) - kBall;
    R d = box - ball;
    R blob;
    // Within kRound of a tie the two surfaces blend. At d = 0 the result is about ball - 0.088; at
    // d = 0.3 it meets ball and at d = -0.3 it meets box, so it joins the plain minimum without a
    // jump. The bound also keeps |t| below 0.708, inside the domain of asin.
    if (std::fabs(d) < kRound) {
      R t = (d / kRound) / sqrt2;
      blob = (ball + kRound * std::sin(std::asin(t) + 0.7853981633974483)) - kRound;
    } else {
      blob = box <= ball ? box : ball;
    }
    R hz = z2 + 2;
    R radial = (std::sqrt(x3 * x3 + y3 * y3) - (kz * hz + kHoleR)) * cosTheta;
    R axial = std::fabs(hz - kHoleH / 2) - kHoleH / 2;
    R hole = pmax(radial, axial);
    // Inside the cylinder hole is negative, so -hole is positive and pushes the point outside the
    // result.
    return pmax(blob, -hole);
  }
};

// Dividing by kN - 1 puts both ends on the grid: 0 gives -2 and 255 gives 2.
R coord(int i) { return -2 + (4.0 * i) / (kN - 1); }

void checkSame() {
  Field3 f = getSorvane3(scene());
  HandWritten h;
  std::vector<R3> row(kN);
  std::vector<R> out(kN);
  for (int k = 0; k < kN; k += 5)
    for (int j = 0; j < kN; j += 3) {
      for (int i = 0; i < kN; ++i) row[i] = {coord(i), coord(j), coord(k)};
      f.evalBatch(row.data(), out.data(), kN);
      for (int i = 0; i < kN; ++i) {
        R a = h(row[i].x, row[i].y, row[i].z), b = f(row[i]);
        if (std::memcmp(&a, &b, sizeof a) != 0 || std::memcmp(&a, &out[i], sizeof a) != 0) {
          std::fprintf(stderr, "values differ at (%d, %d, %d)\n", i, j, k);
          std::abort();
        }
      }
    }
}

void BM_HandWritten(benchmark::State& state) {
  HandWritten h;
  std::vector<R> out(kN);
  for (auto _ : state) {
    for (int k = 0; k < kN; ++k)
      for (int j = 0; j < kN; ++j) {
        R y = coord(j), z = coord(k);
        for (int i = 0; i < kN; ++i) out[i] = h(coord(i), y, z);
        // Together these two calls make the compiler treat out as read, so the row's stores can't
        // be dropped.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
      }
  }
  state.SetItemsProcessed(state.iterations() * kN * kN * kN);
}

void BM_LibraryPerPoint(benchmark::State& state) {
  Field3 f = getSorvane3(scene());
  std::vector<R> out(kN);
  for (auto _ : state) {
    for (int k = 0; k < kN; ++k)
      for (int j = 0; j < kN; ++j) {
        R y = coord(j), z = coord(k);
        for (int i = 0; i < kN; ++i) out[i] = f(R3{coord(i), y, z});
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
      }
  }
  state.SetItemsProcessed(state.iterations() * kN * kN * kN);
}

void BM_LibraryRows(benchmark::State& state) {
  Field3 f = getSorvane3(scene());
  std::vector<R3> row(kN);
  std::vector<R> out(kN);
  for (auto _ : state) {
    for (int k = 0; k < kN; ++k)
      for (int j = 0; j < kN; ++j) {
        R y = coord(j), z = coord(k);
        for (int i = 0; i < kN; ++i) row[i] = {coord(i), y, z};
        f.evalBatch(row.data(), out.data(), kN);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
      }
  }
  state.SetItemsProcessed(state.iterations() * kN * kN * kN);
}

// The rows on vector width 0 (generic), 1 (AVX2) or 2 (AVX-512).
void BM_LibraryRowsAtWidth(benchmark::State& state) {
  const auto w = static_cast<detail::Width>(state.range(0));
  if (detail::forceBatchWidth(w) != w) {
    state.SkipWithError("the CPU lacks this width");
  } else {
    BM_LibraryRows(state);
  }
  detail::forceBatchWidth(detail::widestWidth());
}

BENCHMARK(BM_HandWritten)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryPerPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryRowsAtWidth)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // This runs before the flags are parsed, so even a filtered run does the check first.
  checkSame();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
