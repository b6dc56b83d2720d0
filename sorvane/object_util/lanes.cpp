// The choice of vector unit for batch evaluation.
#include "sorvane/object_util/lanes.hpp"

#include <atomic>

namespace sorvane::detail {
namespace {

Width detectWidest() {
#if SORVANE_WIDE_LANES
  // Static constructors may run before libgcc's own, which reads the CPU's features.
  __builtin_cpu_init();
  // The checks include the operating system's support for the registers' state.
  if (__builtin_cpu_supports("avx512f")) return Width::kAvx512;
  if (__builtin_cpu_supports("avx2")) return Width::kAvx2;
#endif
  return Width::kGeneric;
}

// The width forced, or -1 for the widest.
constinit std::atomic<int> inForce{-1};

}  // namespace

Width widestWidth() {
  static const Width w = detectWidest();
  return w;
}

Width batchWidth() {
  const int w = inForce.load(std::memory_order_relaxed);
  return w >= 0 ? static_cast<Width>(w) : widestWidth();
}

Width forceBatchWidth(Width w) {
  const Width capped = w < widestWidth() ? w : widestWidth();
  inForce.store(static_cast<int>(capped), std::memory_order_relaxed);
  return capped;
}

const char* widthName(Width w) {
  switch (w) {
    case Width::kAvx512:
      return "avx512";
    case Width::kAvx2:
      return "avx2";
    case Width::kGeneric:
      break;
  }
  return "generic";
}

}  // namespace sorvane::detail
