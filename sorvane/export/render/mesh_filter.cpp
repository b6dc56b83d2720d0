// Degenerate-triangle filter at single precision and fin-pair removal by hashing.
#include "sorvane/export/render/mesh_filter.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sorvane/export/render/pages.hpp"
#include "sorvane/parallel.hpp"

namespace sorvane {

namespace {

#if !defined(__SSE2__)
// IEEE conversion to float, round to nearest even, with overflow to infinity spelled out
// (an out-of-range conversion is undefined in C++).
float toFloat(double x) {
  const double kOverflow = 0x1.ffffffp127;  // halfway between FLT_MAX and 2^128
  if (x >= kOverflow) return std::numeric_limits<float>::infinity();
  if (x <= -kOverflow) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(x);
}

struct F3 {
  float x, y, z;
};
F3 toF3(R3 p) { return F3{toFloat(p.x), toFloat(p.y), toFloat(p.z)}; }
bool sameF(F3 a, F3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
#endif

std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  x ^= x >> 31;
  return x;
}

// Adding +0 turns -0 into +0 (they are the same corner) and leaves every other value as it is.
std::uint64_t coordBits(R v) { return std::bit_cast<std::uint64_t>(v + 0.0); }

// Cheap per corner (three independent products); the sum over the corners is mixed once.
std::uint64_t pointHash(R3 p) {
  return coordBits(p.x) * 0x9e3779b97f4a7c15ull +
         std::rotl(coordBits(p.y) * 0xc2b2ae3d27d4eb4full, 21) +
         std::rotl(coordBits(p.z) * 0x165667b19e3779f9ull, 42);
}

// Symmetric in the corners, so a triangle and its reverse share a bucket.
std::uint64_t triHash(const Triangle& t) {
  return mix(pointHash(t.a) + pointHash(t.b) + pointHash(t.c));
}

bool opposite(const Triangle& s, const Triangle& t) {
  // t is a rotation of (s.a, s.c, s.b).
  return (t.a == s.a && t.b == s.c && t.c == s.b) || (t.a == s.c && t.b == s.b && t.c == s.a) ||
         (t.a == s.b && t.b == s.a && t.c == s.c);
}

// The largest pairing table a thread keeps between parts and calls.
constexpr std::size_t kKeptTableBytes = std::size_t{1} << 20;

// The entries of the parts paired at once (8 bytes each), unless one part alone has more or
// an eighth of all entries is more.
constexpr std::size_t kGroupEntries = std::size_t{1} << 21;

}  // namespace

bool nonDegenerateTriangle(const Triangle& t) {
#if defined(__SSE2__)
  // The hardware conversion rounds to nearest and overflows to infinity, as IEEE says; only
  // the C++ cast leaves overflow undefined. Each corner's x and y convert as one pair.
  auto xy = [](R3 p) { return _mm_cvtpd_ps(_mm_set_pd(p.y, p.x)); };
  __m128 zs =
      _mm_movelh_ps(_mm_cvtpd_ps(_mm_set_pd(t.b.z, t.a.z)), _mm_cvtpd_ps(_mm_set_pd(t.c.z, t.c.z)));
  // Lanes: (xa, ya, xb, yb) against (xb, yb, xc, yc), and (xa, ya) against (xc, yc).
  __m128 a = xy(t.a), b = xy(t.b), c = xy(t.c);
  __m128 ab = _mm_movelh_ps(a, b), bc = _mm_movelh_ps(b, c), ca = _mm_movelh_ps(c, a);
  int e1 = _mm_movemask_ps(_mm_cmpeq_ps(ab, bc));  // bits 0,1: a==b in x,y; 2,3: b==c
  int e2 = _mm_movemask_ps(_mm_cmpeq_ps(ab, ca));  // bits 0,1: a==c in x,y
  // zs = (za, zb, zc, zc): compare with (zb, zc, za, *).
  __m128 zr = _mm_shuffle_ps(zs, zs, _MM_SHUFFLE(0, 0, 2, 1));
  int ez = _mm_movemask_ps(_mm_cmpeq_ps(zs, zr));  // bit 0: za==zb, 1: zb==zc, 2: zc==za
  bool sameAB = (e1 & 3) == 3 && (ez & 1);
  bool sameBC = (e1 & 12) == 12 && (ez & 2);
  bool sameAC = (e2 & 3) == 3 && (ez & 4);
  return !(sameAB || sameBC || sameAC);
#else
  F3 a = toF3(t.a), b = toF3(t.b), c = toF3(t.c);
  return !(sameF(a, b) || sameF(b, c) || sameF(a, c));
#endif
}

std::uint32_t finKey(const Triangle& t) { return static_cast<std::uint32_t>(triHash(t)); }

void markFinPairs(std::size_t n, const std::function<Triangle(std::size_t)>& triangle,
                  std::span<const std::uint32_t> keys, std::vector<std::uint8_t>& dropped) {
  if (n < 2) return;
  if (n >= std::numeric_limits<std::uint32_t>::max() / 2) throw Error("getMesh: mesh too large");
  const std::size_t kBlock = 4096;
  std::size_t blocks = (n + kBlock - 1) / kBlock;
  auto blockEnd = [&](std::size_t b) { return b * kBlock + kBlock < n ? b * kBlock + kBlock : n; };
  // Calls fn(i, key of triangle i) for the triangles of block b, in order; the places without
  // one were marked before any pair is.
  auto forBlock = [&](std::size_t b, auto fn) {
    for (std::size_t i = b * kBlock, e = blockEnd(b); i < e; ++i) {
      if (!dropped[i]) fn(i, keys[i]);
    }
  };
  // A triangle and its opposite share a key, so they fall in one part; each part is paired on
  // its own, in index order, exactly as one pass over all triangles would pair them. The part
  // is the key's top byte, and a table slot its low bits, which stay below 2^24 here.
  std::size_t parts = std::bit_ceil(std::max<std::size_t>(1, std::min<std::size_t>(256, blocks)));
  auto partOf = [&](std::uint32_t k) { return static_cast<std::size_t>(k >> 24) & (parts - 1); };
  std::vector<std::uint32_t> counts(blocks * parts, 0);
  parallelFor(blocks, [&](std::size_t b) {
    forBlock(b, [&](std::size_t, std::uint32_t k) { ++counts[b * parts + partOf(k)]; });
  });
  std::vector<std::uint32_t> partStart(parts + 1, 0);
  std::uint32_t run = 0;
  for (std::size_t p = 0; p < parts; ++p) {
    partStart[p] = run;
    for (std::size_t b = 0; b < blocks; ++b) {
      std::uint32_t c = counts[b * parts + p];
      counts[b * parts + p] = run;
      run += c;
    }
  }
  partStart[parts] = run;
  // The parts are paired a group at a time, each group's entries in one array reused by the
  // next, so that a large mesh holds a bounded share of its entries at once. groups[g] is the
  // first part of group g. Each group reads every key once, so there are about eight at most.
  const std::size_t groupEntries = std::max<std::size_t>(kGroupEntries, run / 8);
  std::vector<std::size_t> groups{0};
  std::size_t most = 0;
  for (std::size_t p = 0; p < parts; ++p) {
    if (p > groups.back() && partStart[p + 1] - partStart[groups.back()] > groupEntries) {
      most = std::max<std::size_t>(most, partStart[p] - partStart[groups.back()]);
      groups.push_back(p);
    }
  }
  most = std::max<std::size_t>(most, partStart[parts] - partStart[groups.back()]);
  groups.push_back(parts);
  // Each entry carries its key, so a part is paired reading its entries in a row rather than
  // the keys of scattered triangles. Left unset here: the parallel pass writes every entry, so
  // the pages are first touched on all threads; a large array lies in huge pages of its own.
  struct Keyed {
    std::uint32_t key;
    std::uint32_t index;
  };
  detail::PageArray<Keyed> order(most);
  auto pairPart = [&](std::size_t p, std::size_t base) {
    std::size_t begin = partStart[p] - base, end = partStart[p + 1] - base;
    if (end - begin < 2) return;
    // Slots keep the key, so probing reads only the table.
    struct Slot {
      std::uint32_t key;
      std::uint32_t index;  // triangle index + 1; 0 is empty
    };
    std::size_t cap = std::bit_ceil(2 * (end - begin));
    // Each thread keeps a small table from part to part, so its pages are not cleared afresh
    // by the kernel every time; a large one goes back after use.
    thread_local std::vector<Slot> kept;
    std::vector<Slot> own;
    std::vector<Slot>& table = cap * sizeof(Slot) <= kKeptTableBytes ? kept : own;
    table.assign(cap, Slot{0, 0});
    for (std::size_t q = begin; q < end; ++q) {
      std::size_t i = order.data()[q].index;
      std::uint32_t k = order.data()[q].key;
      std::size_t slot = k & (cap - 1);
      bool paired = false;
      for (; table[slot].index != 0; slot = (slot + 1) & (cap - 1)) {
        if (table[slot].key != k) continue;
        std::size_t j = table[slot].index - 1;
        if (dropped[j] || !opposite(triangle(j), triangle(i))) continue;
        dropped[j] = dropped[i] = 1;
        paired = true;
        break;
      }
      if (!paired) table[slot] = Slot{k, static_cast<std::uint32_t>(i + 1)};
    }
  };
  for (std::size_t g = 0; g + 1 < groups.size(); ++g) {
    const std::size_t first = groups[g], last = groups[g + 1], base = partStart[first];
    parallelFor(blocks, [&](std::size_t b) {
      forBlock(b, [&](std::size_t i, std::uint32_t k) {
        const std::size_t p = partOf(k);
        if (p >= first && p < last)
          order.data()[counts[b * parts + p]++ - base] = Keyed{k, static_cast<std::uint32_t>(i)};
      });
    });
    parallelFor(last - first, [&](std::size_t q) { pairPart(first + q, base); });
  }
}

void removeFinPairs(TriangleMesh& mesh) {
  std::vector<std::uint32_t> keys(mesh.size());
  parallelFor(mesh.size(), [&](std::size_t i) { keys[i] = finKey(mesh[i]); });
  std::vector<std::uint8_t> dropped(mesh.size(), 0);
  markFinPairs(
      mesh.size(), [&](std::size_t i) { return mesh[i]; }, keys, dropped);
  std::size_t k = 0;
  for (std::size_t i = 0; i < mesh.size(); ++i) {
    if (!dropped[i]) mesh[k++] = mesh[i];
  }
  mesh.resize(k);
}

}  // namespace sorvane
