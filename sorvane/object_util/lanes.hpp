// The vector units that batch evaluation runs on, chosen at run time.
//
// The library is built for generic x86-64; the batch kernels are built once more for each wider
// unit (AVX2, AVX-512) and picked at each evalBatch call from what the CPU offers: the widest,
// unless forceBatchWidth asks for a narrower one. Every width gives the same bits, as the
// kernels do the scalar code's operations lane by lane (no contraction into fused multiply-adds,
// the same compare-and-select extrema) and call the library functions (sin, asin) lane by lane.
// Only where two NaNs meet in a sum or product may the NaN that comes out differ: that follows
// the order of operands the compiler picks, in scalar code too.
//
// Only the functions of the lanes_avx2 and lanes_avx512 namespaces, defined below between the
// target pragmas, are built for the wider units; a generic template instantiated inside them is
// built for generic x86-64, which keeps wide code out of functions that generic callers might
// share. The nodes' lane code (lambdas and op templates over a kit's types) is flattened into
// the kits' loops, so that lane vectors never pass between functions built for different units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "sorvane/definitions.hpp"
#include "sorvane/math_util.hpp"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define SORVANE_WIDE_LANES 1
#include <immintrin.h>
#endif

namespace sorvane::detail {

// Points per block of batch evaluation: blocks live on the stack.
inline constexpr std::size_t kChunk = 64;
// The most lanes of any width; the kernels fill a block's last lane vector with NaN points.
inline constexpr std::size_t kMaxLanes = 8;
inline constexpr std::size_t lanesUp(std::size_t m) {
  return (m + kMaxLanes - 1) / kMaxLanes * kMaxLanes;
}

// Vector units, narrowest first: generic is the two lanes of SSE2 on x86-64.
enum class Width { kGeneric, kAvx2, kAvx512 };

// The width the CPU offers.
Width widestWidth();
// The width in force for batch evaluation.
Width batchWidth();
// Sets the width in force, capped at widestWidth(), for all threads; returns the width set.
// Meant for tests and comparisons of the widths.
Width forceBatchWidth(Width w);
// "generic", "avx2" or "avx512".
const char* widthName(Width w);

// A block's points as coordinate arrays; kernels read lanesUp(m) values of each.
struct Coords2 {
  const R* x;
  const R* y;
};
struct Coords3 {
  const R* x;
  const R* y;
  const R* z;
};
template <class P>
using CoordsOf = std::conditional_t<std::is_same_v<P, R2>, Coords2, Coords3>;

// Room for a block's coordinates.
template <class P>
struct CoordBuf {
  static constexpr std::size_t kDim = sizeof(P) / sizeof(R);
  alignas(64) R c[kDim][kChunk];
  CoordsOf<P> coords() const {
    if constexpr (kDim == 2)
      return {c[0], c[1]};
    else
      return {c[0], c[1], c[2]};
  }
};

namespace lanes_generic {
inline constexpr Width kUnitWidth = Width::kGeneric;
typedef R VE __attribute__((vector_size(16)));
typedef decltype(VE{} < VE{}) ME;
#if SORVANE_WIDE_LANES
inline VE sqrtE(VE a) { return _mm_sqrt_pd(a); }
inline unsigned bitsE(ME m) { return _mm_movemask_pd(reinterpret_cast<__m128d>(m)); }
#else
inline VE sqrtE(VE a) { return VE{std::sqrt(a[0]), std::sqrt(a[1])}; }
inline unsigned bitsE(ME m) { return (m[0] ? 1u : 0u) | (m[1] ? 2u : 0u); }
#endif
#include "sorvane/object_util/lanes_kit.hpp"
}  // namespace lanes_generic

#if SORVANE_WIDE_LANES
#pragma GCC push_options
#pragma GCC target("avx2")
namespace lanes_avx2 {
inline constexpr Width kUnitWidth = Width::kAvx2;
typedef R VE __attribute__((vector_size(32)));
typedef decltype(VE{} < VE{}) ME;
inline VE sqrtE(VE a) { return _mm256_sqrt_pd(a); }
inline unsigned bitsE(ME m) { return _mm256_movemask_pd(reinterpret_cast<__m256d>(m)); }
#include "sorvane/object_util/lanes_kit.hpp"
}  // namespace lanes_avx2
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f")
namespace lanes_avx512 {
inline constexpr Width kUnitWidth = Width::kAvx512;
typedef R VE __attribute__((vector_size(64)));
typedef decltype(VE{} < VE{}) ME;
// The masked form, as the plain one trips GCC 12's uninitialised-value warning.
inline VE sqrtE(VE a) { return _mm512_mask_sqrt_pd(a, 0xff, a); }
inline unsigned bitsE(ME m) {
  return _mm512_cmplt_epi64_mask(reinterpret_cast<__m512i>(m), _mm512_setzero_si512());
}
#include "sorvane/object_util/lanes_kit.hpp"
}  // namespace lanes_avx512
#pragma GCC pop_options
#endif

// f(kit) with the kit of width w. evalBatch reads the width once per batch, and each node's
// block code turns it back into its kit.
template <class F>
void withKit(Width w, F&& f) {
#if SORVANE_WIDE_LANES
  if (w == Width::kAvx512) return f(lanes_avx512::Kit{});
  if (w == Width::kAvx2) return f(lanes_avx2::Kit{});
#endif
  (void)w;
  f(lanes_generic::Kit{});
}

}  // namespace sorvane::detail
