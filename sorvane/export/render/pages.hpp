// Page helpers of the mesher's large buffers: huge-page advice and prefaulting from all threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

namespace sorvane::detail {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Large buffers that are written once from end to end fault far less in 2 MB pages.
void adviseHugePages(void* p, std::size_t bytes);

// Has the kernel back the whole pages of fresh storage from all threads, so that they are
// cleared in parallel instead of one by one on the thread that first writes them. The
// storage is room a list has reserved but not yet filled, so the program itself must not
// write it; where the kernel cannot populate pages this does nothing.
void prefault(void* p, std::size_t bytes);

// Fresh pages straight from the system, in 2 MB pages where asked; unmapPages gives them back
// at once, whatever the allocator would keep. Throws std::bad_alloc.
void* mapPages(std::size_t bytes, bool hugePages);
void unmapPages(void* p, std::size_t bytes, bool hugePages);
// Gives the pages of a mapping back while keeping it mapped: unlike unmapping, this does not
// stop other threads faulting pages in at the same time.
void releasePages(void* p, std::size_t bytes, bool hugePages);

// Room for n values of T, in huge pages of its own when large, so that it goes back to the
// system whole. Left unset.
template <class T>
class PageArray {
 public:
  explicit PageArray(std::size_t n) : bytes_(n * sizeof(T)), mapped_(bytes_ >= kHugePage) {
    void* m = mapped_ ? mapPages(bytes_, true) : ::operator new(std::max<std::size_t>(bytes_, 1));
    p_ = std::launder(static_cast<T*>(m));
  }
  ~PageArray() {
    if (mapped_) {
      unmapPages(p_, bytes_, true);
    } else {
      ::operator delete(p_);
    }
  }
  PageArray(const PageArray&) = delete;
  PageArray& operator=(const PageArray&) = delete;
  T* data() const { return p_; }

 private:
  std::size_t bytes_;
  bool mapped_;
  T* p_;
};

// Huge pages that were written and are no longer needed, moved on to back fresh storage: the
// kernel moves a page's mapping without clearing or copying it, where a fresh page would be
// cleared, and on a virtual machine first touched. Where the system cannot move pages, what is
// given is unmapped. Several threads may give and back at once.
class PagePool {
 public:
  PagePool() = default;
  PagePool(const PagePool&) = delete;
  PagePool& operator=(const PagePool&) = delete;
  ~PagePool();
  // Storage as mapPages(bytes, hugePages) gives and unmapPages takes back, cut from a reserve
  // of address space mapped ahead. Mapping each block on its own would wait, holding the
  // arena that asks, for the page faults in progress on all threads, as the kernel maps under
  // a lock that faults in fresh storage hold too; on a virtual machine a fresh huge page may
  // take milliseconds to fault in. Several threads may carve at once.
  void* carve(std::size_t bytes, bool hugePages);
  // Takes the whole 2 MB pages of a mapping of mapPages(bytes, true) or carve(bytes, true) at
  // p.
  void give(void* p, std::size_t bytes);
  // Moves pooled pages onto the whole 2 MB pages of [p, p + bytes) from `from` on, while there
  // are any, and returns the end of the last page it looked at: the next call's `from`. The
  // storage must be a fresh, private allocation that nothing has written yet, and its bytes
  // are left unspecified.
  std::byte* back(std::byte* p, std::size_t bytes, std::byte* from);
  // Nothing more will be backed: the pooled pages, and those given from now on, are unmapped.
  void stopPooling();

 private:
  // Address space not carved yet: [at, end) of each kind, small pages first. A reserve is as
  // large as all before it of its kind, so a large mesh maps a few times only.
  struct Reserve {
    std::byte* at = nullptr;
    std::byte* end = nullptr;
    std::size_t mapped = 0;
  };
  std::mutex m_;
  std::vector<void*> pages_;
  bool pooling_ = true;
  Reserve reserves_[2];
};

}  // namespace sorvane::detail
