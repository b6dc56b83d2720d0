// Releases shared tree nodes without recursing once per level of depth.
#include "sorvane/deep_release.hpp"

#include <new>
#include <vector>

namespace sorvane {

namespace {
thread_local std::vector<std::shared_ptr<const void>>* pending = nullptr;
}

void releaseDeep(std::shared_ptr<const void> node) noexcept {
  if (!node || node.use_count() != 1) return;
  // Where the work list cannot grow (out of memory), the node is released in place, nesting
  // as a plain release would, rather than ending the program.
  if (pending) {
    // An outer call is draining: destroying this node here would nest.
    try {
      pending->push_back(std::move(node));
    } catch (const std::bad_alloc&) {
    }
    return;
  }
  std::vector<std::shared_ptr<const void>> work;
  try {
    work.push_back(std::move(node));
  } catch (const std::bad_alloc&) {
    return;
  }
  pending = &work;
  while (!work.empty()) {
    std::shared_ptr<const void> n = std::move(work.back());
    work.pop_back();
    n.reset();  // children handles push themselves onto `work`
  }
  pending = nullptr;
}

}  // namespace sorvane
