// Releases shared tree nodes without recursing once per level of depth.
#include "sorvane/deravuredur/deep_release.hpp"

#include <vector>

namespace sorvane {

namespace {
thread_local std::vector<std::shared_ptr<const void>>* pending = nullptr;
}

void releaseDeep(std::shared_ptr<const void> node) noexcept {
  if (!node || node.use_count() != 1) return;
  if (pending) {
    // An outer call is draining: destroying this node here would nest.
    pending->push_back(std::move(node));
    return;
  }
  std::vector<std::shared_ptr<const void>> work;
  pending = &work;
  work.push_back(std::move(node));
  while (!work.empty()) {
    std::shared_ptr<const void> n = std::move(work.back());
    work.pop_back();
    n.reset();  // children handles push themselves onto `work`
  }
  pending = nullptr;
}

}  // namespace sorvane
