// Page helpers of the mesher's large buffers.
#include "sorvane/export/render/pages.hpp"

#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "sorvane/parallel.hpp"

namespace sorvane::detail {

namespace {

// The whole pages of size `page` (a power of two) inside [p, p + bytes), as [lo, hi).
struct PageRange {
  std::uintptr_t lo, hi;
};
[[maybe_unused]] PageRange wholePages(void* p, std::size_t bytes, std::uintptr_t page) {
  auto a = reinterpret_cast<std::uintptr_t>(p);
  return {(a + page - 1) & ~(page - 1), (a + bytes) & ~(page - 1)};
}

}  // namespace

void adviseHugePages(void* p, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  auto [lo, hi] = wholePages(p, bytes, kHugePage);
  if (hi > lo) madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

void prefault(void* p, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  static const std::uintptr_t page = [] {
    long n = sysconf(_SC_PAGESIZE);
    return n > 0 ? static_cast<std::uintptr_t>(n) : std::uintptr_t{4096};
  }();
  PageRange r = wholePages(p, bytes, page);
  if (r.hi <= r.lo || kHugePage % page != 0) return;
  std::uintptr_t lo = r.lo;
  std::size_t len = r.hi - r.lo;
  parallelFor((len + kHugePage - 1) / kHugePage, [&](std::size_t s) {
    std::size_t b = s * kHugePage, e = std::min(len, b + kHugePage);
    madvise(reinterpret_cast<void*>(lo + b), e - b, MADV_POPULATE_WRITE);
  });
#else
  (void)p;
  (void)bytes;
#endif
}

}  // namespace sorvane::detail
