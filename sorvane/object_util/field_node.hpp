// Building blocks of built field functions: node types, batch evaluation, build context.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sorvane/definitions.hpp"
#include "sorvane/math_util.hpp"
#include "sorvane/object_util/interval.hpp"
#include "sorvane/object_util/lanes.hpp"
#include "sorvane/object_util/node_arena.hpp"

namespace sorvane::detail {

template <class P>
using Impl = typename FieldHandle<P>::Impl;
template <class P>
using ImplPtr = std::shared_ptr<const Impl<P>>;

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

// Prunes of polygons over boxes, remembered on a thread while one is alive there: the cells of
// a column of a 3D grid each prune an extrusion's profile over one box. Every polygon it names
// stays alive meanwhile, as it belongs to the region's tree or is a prune the memo holds, so no
// other node can take its address; this holds as no prune runs parallel work, which could put
// another region's task on the thread.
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
  return refer(p.f ? p.f : f);
}
template <class P>
ImplPtr<P> prunedOr(Pruned<P>&& p, const ImplPtr<P>& f) {
  return p.f ? refer(std::move(p.f)) : refer(f);
}

// The point at index i of a block's coordinates.
inline R2 pointAt(const Coords2& c, std::size_t i) { return {c.x[i], c.y[i]}; }
inline R3 pointAt(const Coords3& c, std::size_t i) { return {c.x[i], c.y[i], c.z[i]}; }

// f's values at a block of points through its row call, for fields without lane code; the
// last lanes beyond m get NaN.
template <class P>
void evalScattered(const Impl<P>& f, const CoordsOf<P>& c, R* out, std::size_t m) {
  P ps[kChunk];
  for (std::size_t i = 0; i < m; ++i) ps[i] = pointAt(c, i);
  f.evalBatch(ps, out, m);
  for (std::size_t i = m; i < lanesUp(m); ++i) out[i] = std::numeric_limits<R>::quiet_NaN();
}

// A node of a built field; depth counts the nodes on its longest path down.
template <class P>
struct FieldNode : Impl<P> {
  int depth = 1;
  // The values at a block of m <= kChunk points given by coordinates, with the kernels of
  // width w, into out, which has room for lanesUp(m) values and is none of c's arrays.
  virtual void evalLanes(Width, const CoordsOf<P>& c, R* out, std::size_t m) const {
    evalScattered<P>(*this, c, out, m);
  }
  // The node over box b. A node that cannot bound its values (one calling the caller's
  // functions, or one that fails) keeps the default.
  virtual Pruned<P> prune(const BoxOf<P>&) const { return {Iv::unknown(), {}}; }
  // True when some region may prune something below: a list or a polygon.
  virtual bool prunable() const { return false; }
  // A copy of this node, built by a prune, in the arena in force, its references taken by refer.
  // Only the kinds a prune builds have one.
  virtual ImplPtr<P> copied() const { throw std::logic_error("node not built by a prune"); }
};

// Only nodes are in arenas among the fields.
template <>
struct ArenaCopy<const FieldHandle<R2>::Impl> {
  static ImplPtr<R2> copy(const ImplPtr<R2>& p) {
    return static_cast<const FieldNode<R2>*>(p.get())->copied();
  }
};
template <>
struct ArenaCopy<const FieldHandle<R3>::Impl> {
  static ImplPtr<R3> copy(const ImplPtr<R3>& p) {
    return static_cast<const FieldNode<R3>*>(p.get())->copied();
  }
};

// f as a node built here, or null. Prunes ask this of every node they meet and make, and a
// dynamic cast compares type names along the class chain, so each thread remembers the answer
// for the few types it has seen. A type whose node is not reached from f by a plain cast (a
// second Impl base) is cast every time.
template <class P>
const FieldNode<P>* asNode(const Impl<P>* f) {
  if (!f) return nullptr;
  enum Kind : unsigned char { kOther, kNode, kCast };
  struct Seen {
    const std::type_info* type = nullptr;
    Kind kind = kOther;
  };
  thread_local Seen seen[64];
  const std::type_info* t = &typeid(*f);
  Seen& s = seen[(reinterpret_cast<std::uintptr_t>(t) >> 4) % 64];
  if (s.type != t) {
    const auto* n = dynamic_cast<const FieldNode<P>*>(f);
    // The node's own Impl base is f when a plain cast of f reaches the node.
    s = {t, !n ? kOther : static_cast<const Impl<P>*>(n) == f ? kNode : kCast};
  }
  if (s.kind == kCast) return dynamic_cast<const FieldNode<P>*>(f);
  return s.kind == kNode ? static_cast<const FieldNode<P>*>(f) : nullptr;
}

template <class P>
bool prunableField(const Impl<P>* f) {
  auto* n = asNode<P>(f);
  return n && n->prunable();
}

// Any field over box b; fields from outside the builders are never pruned.
template <class P>
Pruned<P> pruneField(const ImplPtr<P>& f, const BoxOf<P>& b) {
  auto* n = asNode<P>(f.get());
  if (!n) return {Iv::unknown(), {}};
  return n->prune(b);
}

// A sub-field held by a node: ownership plus plain pointers for the hot path. In a region's
// arena it counts nothing (see NodeArena).
template <class P>
struct Child {
  ImplPtr<P> own;
  const Impl<P>* f = nullptr;
  const FieldNode<P>* node = nullptr;  // f when built here, null for a caller's field
  Child() = default;
  explicit Child(ImplPtr<P> p) : own(refer(std::move(p))), f(own.get()), node(asNode<P>(f)) {}
  R operator()(P p) const { return f->eval(p); }
  int depth() const { return node ? node->depth : 1; }
  // The sub-field over box b, as pruneField gives it, without finding again what it is.
  Pruned<P> prune(const BoxOf<P>& b) const {
    if (!node) return {Iv::unknown(), {}};
    return node->prune(b);
  }
  void lanes(Width w, const CoordsOf<P>& c, R* out, std::size_t m) const {
    if (node)
      node->evalLanes(w, c, out, m);
    else
      evalScattered<P>(*f, c, out, m);
  }
};

// Batch evaluation in stack blocks of coordinates, through the derived node's lane code
// lanes(kit, coords, out, m), with the kit of the width in force.
template <class P, class D>
struct BatchNode : FieldNode<P> {
  void evalBatch(const P* ps, R* out, std::size_t n) const final {
    const D& self = static_cast<const D&>(*this);
    if (this->depth > kMaxBatchDepth) {
      for (std::size_t i = 0; i < n; ++i) out[i] = self.D::eval(ps[i]);
      return;
    }
    withKit(batchWidth(), [&](auto kit) {
      CoordBuf<P> buf;
      alignas(64) R vals[kChunk];
      for (std::size_t off = 0; off < n; off += kChunk) {
        const std::size_t m = std::min(kChunk, n - off);
        kit.gather(ps + off, buf, m);
        // A whole block fills its lanes exactly; a short one goes through vals.
        R* dst = m == kChunk ? out + off : vals;
        self.lanes(kit, buf.coords(), dst, m);
        if (dst == vals) std::copy(vals, vals + m, out + off);
      }
    });
  }
  void evalLanes(Width w, const CoordsOf<P>& c, R* out, std::size_t m) const final {
    withKit(w, [&](auto kit) { static_cast<const D&>(*this).lanes(kit, c, out, m); });
  }
};

// Marks of unary ops that leave the point, or the child's value, as it is.
template <class Op>
inline constexpr bool kKeepsPoint = requires {
  requires Op::kKeepsPoint;
};
template <class Op>
inline constexpr bool kKeepsValue = requires {
  requires Op::kKeepsValue;
};
// Marks ops from space to the plane whose point is (x, y).
template <class Op>
inline constexpr bool kTakesPlane = requires {
  requires Op::kTakesPlane;
};

// A leaf whose value is op(p).
template <class P, class Op>
struct Leaf final : BatchNode<P, Leaf<P, Op>> {
  explicit Leaf(Op o) : op(o) {}
  R eval(P p) const override { return op(p); }
  Pruned<P> prune(const BoxOf<P>& b) const override { return {op.bound(b), {}}; }
  ImplPtr<P> copied() const override { return makeShared<Leaf>(op); }
  template <class K>
  void lanes(K, const CoordsOf<P>& c, R* out, std::size_t m) const {
    K::forLanes(m, [o = op, c, out](std::size_t i) { K::store(out + i, o(K::pt(c, i))); });
  }
  Op op;
};

// One sub-field: op.value(child(op.point(p)), p).
template <class P, class CP, class Op>
struct Unary final : BatchNode<P, Unary<P, CP, Op>> {
  Unary(Op o, ImplPtr<CP> c) : op(o), child(std::move(c)) { this->depth = child.depth() + 1; }
  R eval(P p) const override { return op.value(child(op.point(p)), p); }
  Pruned<P> prune(const BoxOf<P>& b) const override {
    BoxOf<CP> cb = op.pointBox(b);
    if (!known(cb)) return {Iv::unknown(), {}};
    Pruned<CP> c = child.prune(cb);
    Iv v = op.valueBound(c.v, b);
    // An op may know a simpler node with the same values over b, given the child's bound there.
    if constexpr (requires(const Op& o) { o.simplified(c.v, b, child.own); }) {
      if (ImplPtr<P> s = op.simplified(c.v, b, prunedOr(c, child.own))) return {v, std::move(s)};
    }
    if (!c.f) return {v, {}};
    // A node in a region's arena is never destroyed.
    static_assert(std::is_trivially_destructible_v<Op>);
    return {v, makeShared<Unary>(op, std::move(c.f))};
  }
  bool prunable() const override { return prunableField<CP>(child.f); }
  ImplPtr<P> copied() const override { return makeShared<Unary>(op, child.own); }
  template <class K>
  void lanes(K, const CoordsOf<P>& c, R* out, std::size_t m) const {
    if constexpr (kKeepsPoint<Op>) {
      child.lanes(K::kWidth, c, out, m);
    } else if constexpr (kTakesPlane<Op>) {
      // From space to the plane: the child's point is (x, y).
      child.lanes(K::kWidth, Coords2{c.x, c.y}, out, m);
    } else {
      static_assert(std::is_same_v<P, CP>);
      CoordBuf<CP> b;
      CoordBuf<CP>* to = &b;
      K::forLanes(m, [o = op, c, to](std::size_t i) { K::put(*to, i, o.point(K::pt(c, i))); });
      child.lanes(K::kWidth, b.coords(), out, m);
    }
    if constexpr (!kKeepsValue<Op>) {
      K::forLanes(m, [o = op, c, out](std::size_t i) {
        K::store(out + i, o.value(K::load(out + i), K::pt(c, i)));
      });
    }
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
  static constexpr bool kKeepsPoint = true;
  P point(P p) const { return p; }
  template <class T, class Pt>
  T value(T f, const Pt&) const {
    return -f;
  }
  BoxOf<P> pointBox(const BoxOf<P>& b) const { return b; }
  Iv valueBound(Iv f, const BoxOf<P>&) const { return -f; }
};

template <class P>
struct OutsetOp {
  static constexpr bool kKeepsPoint = true;
  R d;
  P point(P p) const { return p; }
  template <class T, class Pt>
  T value(T f, const Pt&) const {
    return f - d;
  }
  BoxOf<P> pointBox(const BoxOf<P>& b) const { return b; }
  Iv valueBound(Iv f, const BoxOf<P>&) const { return f - d; }
};

template <class P>
struct ShellOp {
  static constexpr bool kKeepsPoint = true;
  R half;
  P point(P p) const { return p; }
  template <class T, class Pt>
  T value(T f, const Pt&) const {
    return absOf(f) - half;
  }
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
