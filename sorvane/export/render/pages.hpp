// Page helpers of the mesher's large buffers: huge-page advice and prefaulting from all threads.
#pragma once

#include <cstddef>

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

}  // namespace sorvane::detail
