// Building blocks of built field functions: node types, batch evaluation, build context.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sorvane/definitions.hpp"
#include "sorvane/math_util.hpp"
#include "sorvane/object_util/interval.hpp"

namespace sorvane::detail {

template <class P>
using Impl = typename FieldHandle<P>::Impl;
template <class P>
using ImplPtr = std::shared_ptr<const Impl<P>>;

// Points per block of batch evaluation: blocks live on the stack.
inline constexpr std::size_t kChunk = 64;
// Nodes deeper than this evaluate batches point by point, which bounds the
// stack that nested block buffers take.
inline constexpr int kMaxBatchDepth = 48;
// Deeper trees are refused rather than overflowing the stack.
inline constexpr int kMaxTreeDepth = 2000;

// A field over a box: a bound of its values there, and a field that gives the same values,
// bit for bit, at every point of the box, or none when that is the field itself. Leaving the
// field out spares its reference count, which every thread pruning the cells of a region would
// otherwise update on the same shared nodes.
template <class P>
struct Pruned {
  Iv v;
  ImplPtr<P> f;  // empty: unchanged
};

// Prunes of 2D nodes over boxes, remembered on a thread while one is alive there: the cells of
// a column of a 3D grid each prune an extrusion's profile over one box. What it holds keeps the
// nodes it names alive, so no other node can take their addresses meanwhile.
class ProfileMemo {
 public:
  ProfileMemo() : prev_(current()) { current() = this; }
  ~ProfileMemo() { current() = prev_; }
  ProfileMemo(const ProfileMemo&) = delete;
  ProfileMemo& operator=(const ProfileMemo&) = delete;
  static ProfileMemo* active() { return current(); }

  // The prune of node over b remembered, or null.
  const Pruned<R2>* find(const void* node, const Box2& b) const {
    auto it = entries_.find(key(node, b));
    return it == entries_.end() ? nullptr : &it->second;
  }
  // Remembers p, the prune of node over b.
  void add(const void* node, const Box2& b, Pruned<R2> p) {
    entries_.emplace(key(node, b), std::move(p));
  }

 private:
  struct Key {
    const void* node;
    std::uint64_t x0, x1, y0, y1;
    bool operator==(const Key&) const = default;
  };
  struct Hash {
    std::size_t operator()(const Key& k) const {
      std::uint64_t h = reinterpret_cast<std::uintptr_t>(k.node);
      for (std::uint64_t v : {k.x0, k.x1, k.y0, k.y1}) h = (h ^ v) * 0x100000001b3ULL;
      return static_cast<std::size_t>(h ^ (h >> 29));
    }
  };
  static Key key(const void* node, const Box2& b) {
    return {node, std::bit_cast<std::uint64_t>(b.x.lo), std::bit_cast<std::uint64_t>(b.x.hi),
            std::bit_cast<std::uint64_t>(b.y.lo), std::bit_cast<std::uint64_t>(b.y.hi)};
  }
  static ProfileMemo*& current() {
    thread_local ProfileMemo* m = nullptr;
    return m;
  }
  std::unordered_map<Key, Pruned<R2>, Hash> entries_;
  ProfileMemo* prev_;
};

// The field of p, which pruned f.
template <class P>
ImplPtr<P> prunedOr(const Pruned<P>& p, const ImplPtr<P>& f) {
  return p.f ? p.f : f;
}
template <class P>
ImplPtr<P> prunedOr(Pruned<P>&& p, const ImplPtr<P>& f) {
  return p.f ? std::move(p.f) : f;
}

// A node of a built field; depth counts the nodes on its longest path down.
template <class P>
struct FieldNode : Impl<P> {
  int depth = 1;
  // The node over box b. A node that cannot bound its values (one calling the caller's
  // functions, or one that fails) keeps the default.
  virtual Pruned<P> prune(const BoxOf<P>&) const { return {Iv::unknown(), {}}; }
  // True when some region may prune something below: a list or a polygon.
  virtual bool prunable() const { return false; }
};

template <class P>
bool prunableField(const Impl<P>* f) {
  auto* n = dynamic_cast<const FieldNode<P>*>(f);
  return n && n->prunable();
}

// Any field over box b; fields from outside the builders are never pruned.
template <class P>
Pruned<P> pruneField(const ImplPtr<P>& f, const BoxOf<P>& b) {
  auto* n = dynamic_cast<const FieldNode<P>*>(f.get());
  if (!n) return {Iv::unknown(), {}};
  return n->prune(b);
}

template <class P>
int depthOf(const Impl<P>* f) {
  auto* n = dynamic_cast<const FieldNode<P>*>(f);
  return n ? n->depth : 1;
}

// A sub-field held by a node: ownership plus a plain pointer for the hot path.
template <class P>
struct Child {
  ImplPtr<P> own;
  const Impl<P>* f = nullptr;
  Child() = default;
  explicit Child(ImplPtr<P> p) : own(std::move(p)), f(own.get()) {}
  R operator()(P p) const { return f->eval(p); }
};

// Batch evaluation in stack blocks through the derived node's evalChunk(ps, out, m).
template <class P, class D>
struct BatchNode : FieldNode<P> {
  void evalBatch(const P* ps, R* out, std::size_t n) const final {
    const D& self = static_cast<const D&>(*this);
    if (this->depth > kMaxBatchDepth) {
      for (std::size_t i = 0; i < n; ++i) out[i] = self.D::eval(ps[i]);
      return;
    }
    for (std::size_t off = 0; off < n; off += kChunk)
      self.evalChunk(ps + off, out + off, std::min(kChunk, n - off));
  }
};

// A leaf whose value is op(p).
template <class P, class Op>
struct Leaf final : BatchNode<P, Leaf<P, Op>> {
  explicit Leaf(Op o) : op(o) {}
  R eval(P p) const override { return op(p); }
  Pruned<P> prune(const BoxOf<P>& b) const override { return {op.bound(b), {}}; }
  void evalChunk(const P* ps, R* out, std::size_t m) const {
    for (std::size_t i = 0; i < m; ++i) out[i] = op(ps[i]);
  }
  Op op;
};

// One sub-field: op.value(child(op.point(p)), p).
template <class P, class CP, class Op>
struct Unary final : BatchNode<P, Unary<P, CP, Op>> {
  Unary(Op o, ImplPtr<CP> c) : op(o), child(std::move(c)) {
    this->depth = depthOf<CP>(child.f) + 1;
  }
  R eval(P p) const override { return op.value(child(op.point(p)), p); }
  Pruned<P> prune(const BoxOf<P>& b) const override {
    BoxOf<CP> cb = op.pointBox(b);
    if (!known(cb)) return {Iv::unknown(), {}};
    Pruned<CP> c = pruneField<CP>(child.own, cb);
    Iv v = op.valueBound(c.v, b);
    // An op may know a simpler node with the same values over b, given the child's bound there.
    if constexpr (requires(const Op& o) { o.simplified(c.v, b, child.own); }) {
      if (ImplPtr<P> s = op.simplified(c.v, b, prunedOr(c, child.own))) return {v, std::move(s)};
    }
    if (!c.f) return {v, {}};
    return {v, std::make_shared<const Unary>(op, std::move(c.f))};
  }
  bool prunable() const override { return prunableField<CP>(child.f); }
  void evalChunk(const P* ps, R* out, std::size_t m) const {
    CP tmp[kChunk];
    for (std::size_t i = 0; i < m; ++i) tmp[i] = op.point(ps[i]);
    child.f->evalBatch(tmp, out, m);
    for (std::size_t i = 0; i < m; ++i) out[i] = op.value(out[i], ps[i]);
  }
  Op op;
  Child<CP> child;
};

// Fails at every evaluation: objects whose field has no value anywhere.
template <class P>
struct Failing final : FieldNode<P> {
  explicit Failing(std::string m) : message(std::move(m)) {}
  R eval(P) const override { throw Error(message); }
  std::string message;
};

// The caller's own field, shared rather than wrapped: the pointer aliases the
// handle's implementation and keeps a copy of the handle alive.
template <class P>
ImplPtr<P> embedded(const FieldHandle<P>& g) {
  auto keep = std::make_shared<const FieldHandle<P>>(g);
  return ImplPtr<P>(keep, keep->impl());
}

// Unary ops that leave the point as it is, alike in both dimensions.
template <class P>
struct ComplementOp {
  P point(P p) const { return p; }
  R value(R f, P) const { return -f; }
  BoxOf<P> pointBox(const BoxOf<P>& b) const { return b; }
  Iv valueBound(Iv f, const BoxOf<P>&) const { return -f; }
};

template <class P>
struct OutsetOp {
  R d;
  P point(P p) const { return p; }
  R value(R f, P) const { return f - d; }
  BoxOf<P> pointBox(const BoxOf<P>& b) const { return b; }
  Iv valueBound(Iv f, const BoxOf<P>&) const { return f - d; }
};

template <class P>
struct ShellOp {
  R half;
  P point(P p) const { return p; }
  R value(R f, P) const { return std::fabs(f) - half; }
  BoxOf<P> pointBox(const BoxOf<P>& b) const { return b; }
  Iv valueBound(Iv f, const BoxOf<P>&) const { return fabs(f) - half; }
};

// Shares the fields of shared subtrees within one build and bounds the depth.
struct BuildContext {
  std::unordered_map<const Node2*, ImplPtr<R2>> built2;
  std::unordered_map<const Node3*, ImplPtr<R3>> built3;
  int depth = 0;
};

struct DepthGuard {
  explicit DepthGuard(int& d) : depth(d) {
    if (++depth > kMaxTreeDepth) {
      --depth;
      throw Error("object tree deeper than " + std::to_string(kMaxTreeDepth) + " levels");
    }
  }
  ~DepthGuard() { --depth; }
  int& depth;
};

ImplPtr<R2> buildField2(const SymbolicObj2& obj, BuildContext& ctx);
ImplPtr<R3> buildField3(const SymbolicObj3& obj, BuildContext& ctx);

inline ImplPtr<R2> buildField(const SymbolicObj2& obj, BuildContext& ctx) {
  return buildField2(obj, ctx);
}
inline ImplPtr<R3> buildField(const SymbolicObj3& obj, BuildContext& ctx) {
  return buildField3(obj, ctx);
}

// The fields of a list of objects, in its order.
template <class Obj>
auto buildAll(const std::vector<Obj>& objs, BuildContext& ctx) {
  std::vector<decltype(buildField(objs.front(), ctx))> fs;
  fs.reserve(objs.size());
  for (const auto& o : objs) fs.push_back(buildField(o, ctx));
  return fs;
}

template <class P, class Op>
ImplPtr<P> leaf(Op op) {
  return std::make_shared<const Leaf<P, Op>>(op);
}
template <class P, class Op>
ImplPtr<P> unary(Op op, ImplPtr<P> child) {
  return std::make_shared<const Unary<P, P, Op>>(op, std::move(child));
}

}  // namespace sorvane::detail
