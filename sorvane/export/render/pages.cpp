// Page helpers of the mesher's large buffers.
#include "sorvane/export/render/pages.hpp"

#include <algorithm>
#include <cstdint>
#include <new>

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

// A huge-page mapping ends on a 2 MB boundary too: a tail of small pages would fault 512 times
// as often as the same bytes in one huge page.
[[maybe_unused]] std::size_t mappedBytes(std::size_t bytes, bool hugePages) {
  return hugePages ? (bytes + kHugePage - 1) & ~(kHugePage - 1) : bytes;
}

#if defined(__linux__)
// The system's page size, read once.
std::size_t systemPage() {
  static const std::size_t page = [] {
    long n = sysconf(_SC_PAGESIZE);
    return n > 0 ? static_cast<std::size_t>(n) : std::size_t{4096};
  }();
  return page;
}
#endif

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
  const std::uintptr_t page = systemPage();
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

void* mapPages(std::size_t bytes, bool hugePages) {
#if defined(__linux__)
  if (bytes > std::size_t{1} << 62) throw std::bad_alloc();
  bytes = mappedBytes(bytes, hugePages);
  // Room for a 2 MB boundary, trimmed off again once the block is placed on one.
  const std::size_t extra = hugePages ? kHugePage : 0;
  void* m =
      mmap(nullptr, bytes + extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  if (!hugePages) return m;
  auto a = reinterpret_cast<std::uintptr_t>(m);
  std::uintptr_t lo = (a + kHugePage - 1) & ~(kHugePage - 1);
  if (lo > a) munmap(m, lo - a);
  if (a + extra > lo) munmap(reinterpret_cast<void*>(lo + bytes), a + extra - lo);
  adviseHugePages(reinterpret_cast<void*>(lo), bytes);
  return reinterpret_cast<void*>(lo);
#else
  return hugePages ? ::operator new (bytes, std::align_val_t{kHugePage}) : ::operator new(bytes);
#endif
}

void releasePages(void* p, std::size_t bytes, bool hugePages) {
#if defined(__linux__)
  madvise(p, mappedBytes(bytes, hugePages), MADV_DONTNEED);
#else
  (void)p;
  (void)bytes;
  (void)hugePages;
#endif
}

PagePool::~PagePool() {
  for (void* q : pages_) unmapPages(q, kHugePage, true);
  for (Reserve& r : reserves_) {
    if (r.end > r.at) unmapPages(r.at, static_cast<std::size_t>(r.end - r.at), false);
  }
}

void* PagePool::carve(std::size_t bytes, bool hugePages) {
#if defined(__linux__)
  // Address space costs nothing until written: the first reserve of a kind holds a few dozen
  // blocks.
  constexpr std::size_t kFirstReserve = std::size_t{64} << 20;
  const std::size_t unit = hugePages ? kHugePage : systemPage();
  if (bytes > std::size_t{1} << 62) throw std::bad_alloc();
  bytes = (bytes + unit - 1) & ~(unit - 1);
  std::lock_guard<std::mutex> lock(m_);
  Reserve& r = reserves_[hugePages ? 1 : 0];
  if (static_cast<std::size_t>(r.end - r.at) < bytes) {
    const std::size_t size = std::max({bytes, kFirstReserve, r.mapped});
    auto* m = static_cast<std::byte*>(mapPages(size, hugePages));
    if (r.end > r.at) unmapPages(r.at, static_cast<std::size_t>(r.end - r.at), false);
    r = {m, m + size, r.mapped + size};
  }
  void* p = r.at;
  r.at += bytes;
  return p;
#else
  return mapPages(bytes, hugePages);
#endif
}

void PagePool::give(void* p, std::size_t bytes) {
#if defined(__linux__) && defined(MREMAP_FIXED)
  auto* b = static_cast<std::byte*>(p);
  const std::size_t n = mappedBytes(bytes, true) / kHugePage;
  std::unique_lock<std::mutex> lock(m_);
  if (!pooling_) {
    lock.unlock();
    unmapPages(p, bytes, true);
    return;
  }
  if (pages_.capacity() < pages_.size() + n) pages_.reserve(2 * (pages_.size() + n));
  for (std::size_t i = 0; i < n; ++i) pages_.push_back(b + i * kHugePage);
#else
  unmapPages(p, bytes, true);
#endif
}

void PagePool::stopPooling() {
  std::vector<void*> pages;
  {
    std::lock_guard<std::mutex> lock(m_);
    pooling_ = false;
    pages.swap(pages_);
  }
  for (void* q : pages) unmapPages(q, kHugePage, true);
}

std::byte* PagePool::back(std::byte* p, std::size_t bytes, std::byte* from) {
  auto [lo, hi] = wholePages(p, bytes, kHugePage);
  auto at = std::max(lo, reinterpret_cast<std::uintptr_t>(from));
#if defined(__linux__) && defined(MREMAP_FIXED)
  for (; at + kHugePage <= hi; at += kHugePage) {
    void* q;
    {
      std::lock_guard<std::mutex> lock(m_);
      if (pages_.empty()) break;
      q = pages_.back();
      pages_.pop_back();
    }
    if (mremap(q, kHugePage, kHugePage, MREMAP_MAYMOVE | MREMAP_FIXED,
               reinterpret_cast<void*>(at)) == MAP_FAILED) {
      unmapPages(q, kHugePage, true);
      break;
    }
  }
#endif
  // Pages not backed here are faulted in as fresh ones: the next call starts after them.
  return reinterpret_cast<std::byte*>(std::max(at, hi));
}

void unmapPages(void* p, std::size_t bytes, bool hugePages) {
#if defined(__linux__)
  munmap(p, mappedBytes(bytes, hugePages));
#else
  if (hugePages) {
    ::operator delete (p, std::align_val_t{kHugePage});
  } else {
    ::operator delete(p);
  }
#endif
}

}  // namespace sorvane::detail
