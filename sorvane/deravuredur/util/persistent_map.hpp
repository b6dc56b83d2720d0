// A persistent ordered map from strings: copies share structure, so a copy is O(1)
// and an insertion copies only the path to the changed key.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvane {

// An AVL tree with path copying. Keys order by plain byte comparison, which for
// UTF-8 text is code-point order. Nodes are immutable and shared between maps,
// so maps may be read from several threads at once. Depth is logarithmic, so
// destruction and every walk stay on a small stack.
template <class V>
class PersistentMap {
  // Keys are shared between the copies of a node that path copying makes.
  using Key = std::shared_ptr<const std::string>;
  struct Node {
    Key key;
    V value;
    std::shared_ptr<Node> left, right;
    std::int32_t height;
    std::size_t size;
  };
  // Nodes are never changed once another map or snapshot can see them; a node
  // owned by this map alone may be updated in place (see updateInPlace).
  using Ptr = std::shared_ptr<Node>;

 public:
  PersistentMap() = default;

  std::size_t size() const { return root_ ? root_->size : 0; }
  bool empty() const { return !root_; }

  // The value bound to `key`, or nullptr.
  const V* find(std::string_view key) const {
    const Node* n = root_.get();
    while (n) {
      int c = key.compare(*n->key);
      if (c == 0) return &n->value;
      n = c < 0 ? n->left.get() : n->right.get();
    }
    return nullptr;
  }
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  // A map with `key` bound to `value`; an existing binding is replaced.
  PersistentMap insert(std::string key, V value) const {
    PersistentMap m = *this;
    m.set(std::move(key), std::move(value));
    return m;
  }
  // Binds in place (the old tree stays intact for other copies).
  void set(std::string key, V value) {
    if (updateInPlace(key, value)) return;
    root_ = insertAt(root_, std::make_shared<const std::string>(std::move(key)), std::move(value));
  }

  // Every binding of `other` put into this map, the other's values winning.
  void mergeFrom(const PersistentMap& other) {
    other.forEachNode([&](const Node& n) {
      V value = n.value;
      if (!updateInPlace(*n.key, value)) root_ = insertAt(root_, n.key, std::move(value));
    });
  }

  // Calls f(key, value) in key order.
  template <class F>
  void forEach(F&& f) const {
    forEachNode([&](const Node& n) { f(*n.key, n.value); });
  }

  std::vector<std::pair<std::string, V>> entries() const {
    std::vector<std::pair<std::string, V>> out;
    out.reserve(size());
    forEach([&](const std::string& k, const V& v) { out.emplace_back(k, v); });
    return out;
  }

  // True when both maps are the same tree (not a content comparison).
  bool sameTree(const PersistentMap& o) const { return root_ == o.root_; }

 private:
  // In-order walk on an explicit stack: maps can be deep enough to matter.
  template <class F>
  void forEachNode(F&& f) const {
    std::vector<const Node*> stack;
    const Node* n = root_.get();
    while (n || !stack.empty()) {
      while (n) {
        stack.push_back(n);
        n = n->left.get();
      }
      n = stack.back();
      stack.pop_back();
      f(*n);
      n = n->right.get();
    }
  }

  // Rebinds an existing key without copying when every node on its path is
  // owned by this map alone: no copy, snapshot or other thread can see them,
  // so the change is invisible to everyone else. Takes `value` only on success.
  bool updateInPlace(std::string_view key, V& value) {
    Ptr* link = &root_;
    while (*link) {
      if (link->use_count() != 1) return false;
      Node& n = **link;
      int c = key.compare(*n.key);
      if (c == 0) {
        n.value = std::move(value);
        return true;
      }
      link = c < 0 ? &n.left : &n.right;
    }
    return false;
  }

  static std::int32_t heightOf(const Ptr& n) { return n ? n->height : 0; }
  static std::size_t sizeOf(const Ptr& n) { return n ? n->size : 0; }

  static Ptr make(Key key, V value, Ptr l, Ptr r) {
    std::int32_t h = std::max(heightOf(l), heightOf(r)) + 1;
    std::size_t s = sizeOf(l) + sizeOf(r) + 1;
    return std::make_shared<Node>(
        Node{std::move(key), std::move(value), std::move(l), std::move(r), h, s});
  }
  static Ptr remake(const Node& n, Ptr l, Ptr r) { return make(n.key, n.value, l, r); }

  static Ptr balance(Key key, V value, Ptr l, Ptr r) {
    std::int32_t hl = heightOf(l), hr = heightOf(r);
    if (hl > hr + 1) {
      if (heightOf(l->left) >= heightOf(l->right)) {
        return remake(*l, l->left, make(std::move(key), std::move(value), l->right, r));
      }
      const Node& lr = *l->right;
      return make(lr.key, lr.value, remake(*l, l->left, lr.left),
                  make(std::move(key), std::move(value), lr.right, r));
    }
    if (hr > hl + 1) {
      if (heightOf(r->right) >= heightOf(r->left)) {
        return remake(*r, make(std::move(key), std::move(value), l, r->left), r->right);
      }
      const Node& rl = *r->left;
      return make(rl.key, rl.value, make(std::move(key), std::move(value), l, rl.left),
                  remake(*r, rl.right, r->right));
    }
    return make(std::move(key), std::move(value), std::move(l), std::move(r));
  }

  static Ptr insertAt(const Ptr& n, Key key, V value) {
    if (!n) return make(std::move(key), std::move(value), nullptr, nullptr);
    int c = key->compare(*n->key);
    if (c == 0) return make(n->key, std::move(value), n->left, n->right);
    if (c < 0)
      return balance(n->key, n->value, insertAt(n->left, std::move(key), std::move(value)),
                     n->right);
    return balance(n->key, n->value, n->left, insertAt(n->right, std::move(key), std::move(value)));
  }

  Ptr root_;
};

}  // namespace sorvane
