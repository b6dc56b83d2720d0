/// @file
/// The handle to an immutable, shared tree node that object trees and script syntax trees use.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <variant>

#include "sorvane/deep_release.hpp"

namespace sorvane {

/// A cheap handle to an immutable tree node; copies share the node, and it may be read from
/// many threads at once. `Node` derives from a std::variant of the alternatives. The last owner
/// frees the tree from a work list, so a tree of any depth is freed on a bounded stack. A
/// default-constructed handle is empty and may only be assigned to, tested or destroyed.
template <class Node>
class TreeHandle {
 public:
  /// An empty handle.
  TreeHandle() = default;
  /// A handle to the node `n`.
  explicit TreeHandle(std::shared_ptr<const Node> n) : node_(std::move(n)) {}
  /// Shares the node.
  TreeHandle(const TreeHandle&) = default;
  /// Takes the node over, leaving the other handle empty.
  TreeHandle(TreeHandle&&) noexcept = default;
  /// Shares the node of the other handle. An old node left without owners frees its own
  /// children through their handles, so assignment needs no work list of its own.
  TreeHandle& operator=(const TreeHandle&) = default;
  /// Takes the node of the other handle over.
  TreeHandle& operator=(TreeHandle&&) noexcept = default;
  /// Releases the node; the last owner frees the tree without deep recursion.
  ~TreeHandle() {
    if (node_ && node_.use_count() == 1) releaseDeep(std::move(node_));
  }

  /// The node; the handle must not be empty.
  const Node& node() const { return *node_; }
  /// The kind of the node: the index of its alternative.
  std::size_t index() const { return node_->index(); }
  /// The alternative Alt of the node, or null when the node is of another kind.
  template <class Alt>
  const Alt* as() const {
    return std::get_if<Alt>(static_cast<const typename Node::variant*>(node_.get()));
  }
  /// Whether the handle holds a node.
  explicit operator bool() const { return node_ != nullptr; }

 private:
  std::shared_ptr<const Node> node_;
};

}  // namespace sorvane
