// Bit rows of the grid mesher: inside bits of a row of samples, shifts and masks over them, and
// rows of values kept only where a mask is set.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sorvane/definitions.hpp"
#include "sorvane/export/render/get_segs.hpp"
#include "sorvane/export/render/inside.hpp"

namespace sorvane::detail {

using Word = std::uint64_t;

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

// Bit b set when v[b] is inside (insideValue: finite and <= 0), for b < n <= 64.
inline Word insideBits(const R* v, std::size_t n) {
  Word m = 0;
  std::size_t b = 0;
#if defined(__SSE2__)
  const __m128d zero = _mm_setzero_pd();
  const __m128d lowest = _mm_set1_pd(-std::numeric_limits<R>::max());
  auto two = [&](std::size_t at) {
    const __m128d x = _mm_loadu_pd(v + at);
    return static_cast<Word>(
        _mm_movemask_pd(_mm_and_pd(_mm_cmple_pd(x, zero), _mm_cmpge_pd(x, lowest))));
  };
  if (n == 64) {
    // Constant shifts, so the compiler can interleave the 32 comparisons.
    for (; b < 64; b += 8) m |= (two(b) | two(b + 2) << 2 | two(b + 4) << 4 | two(b + 6) << 6) << b;
    return m;
  }
  for (; b + 2 <= n; b += 2) m |= two(b) << b;
#endif
  for (; b < n; ++b) m |= Word{insideValue(v[b])} << b;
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
  // An empty row over `words`, as build gives for a mask of zeros (base is not read then).
  void clear(std::size_t words) {
    mask.assign(words, 0);
    vals.clear();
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

  void clear(std::size_t words) {
    SparseRow<FaceRef>::clear(words);
    pts.clear();
  }

  template <class Compute>
  void fillFaces(Compute compute) {
    // Rows are pooled, so the room grows to what the rows need and stays: reserving for the
    // most points every face could have holds several times that and is no faster.
    pts.clear();
    FaceSegs fs;  // one buffer per row: getSegsInto overwrites what it uses
    fill([&](std::size_t i, FaceRef& ref) {
      compute(i, fs);
      put(ref, fs);
    });
  }
  // The faces of the row, in order, from segs(i) of face i already found.
  template <class Segs>
  void putFaces(Segs segs) {
    pts.clear();
    fill([&](std::size_t i, FaceRef& ref) { put(ref, segs(i)); });
  }

 private:
  void put(FaceRef& ref, const FaceSegs& fs) {
    ref.off = static_cast<std::uint32_t>(pts.size());
    ref.count = static_cast<std::uint8_t>(fs.count);
    ref.len0 = static_cast<std::uint8_t>(fs.len[0]);
    ref.len1 = static_cast<std::uint8_t>(fs.len[1]);
    for (int k = 0; k < fs.count; ++k) {
      for (int q = 0; q < fs.len[k]; ++q) pts.push_back(fs.pts[k][q]);
    }
  }
};

}  // namespace sorvane::detail
