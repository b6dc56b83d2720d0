// The handle to an immutable, shared tree node that object trees and script syntax trees use.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <variant>

#include "sorvane/deep_release.hpp"

namespace sorvane {

// A cheap handle to an immutable tree node; copies share the node. `Node` derives from a
// std::variant of the alternatives. The last owner frees the tree from a work list, so a
// tree of any depth is freed on a bounded stack.
template <class Node>
class TreeHandle {
 public:
  TreeHandle() = default;
  explicit TreeHandle(std::shared_ptr<const Node> n) : node_(std::move(n)) {}
  TreeHandle(const TreeHandle&) = default;
  TreeHandle(TreeHandle&&) noexcept = default;
  // An old node left without owners frees its own children through their handles, so
  // assignment needs no work list of its own.
  TreeHandle& operator=(const TreeHandle&) = default;
  TreeHandle& operator=(TreeHandle&&) noexcept = default;
  ~TreeHandle() {
    // Only the last owner can start a deep release.
    if (node_ && node_.use_count() == 1) releaseDeep(std::move(node_));
  }

  const Node& node() const { return *node_; }
  // The tag: the index of the alternative.
  std::size_t index() const { return node_->index(); }
  // The alternative when it is an `Alt`, else null.
  template <class Alt>
  const Alt* as() const {
    return std::get_if<Alt>(static_cast<const typename Node::variant*>(node_.get()));
  }
  explicit operator bool() const { return node_ != nullptr; }

 private:
  std::shared_ptr<const Node> node_;
};

}  // namespace sorvane
