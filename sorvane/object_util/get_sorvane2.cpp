// Field functions of 2D objects: each tree node becomes a prepared field node.
#include <cmath>

#include "sorvane/object_util/field_node.hpp"
#include "sorvane/object_util/get_sorvane.hpp"
#include "sorvane/object_util/list_node.hpp"
#include "sorvane/object_util/polygon_field.hpp"

namespace sorvane {
namespace detail {
namespace {

template <bool kRounded>
struct RectOp {
  R r, x1, y1, hx, hy;
  template <class Pt>
  auto operator()(const Pt& p) const {
    auto tx = absOf((p.x - hx) - x1) - hx;
    auto ty = absOf((p.y - hy) - y1) - hy;
    if constexpr (kRounded) return rmaxK(r, tx, ty);
    return plainMax(tx, ty);
  }
  Iv bound(const Box2& b) const {
    Iv tx = fabs((b.x - hx) - x1) - hx;
    Iv ty = fabs((b.y - hy) - y1) - hy;
    if constexpr (kRounded) return rmaxBound(r, tx, ty);
    return ivMax(tx, ty);
  }
};

struct CircleOp {
  R r;
  template <class Pt>
  auto operator()(const Pt& p) const {
    return sqrtOf(p.x * p.x + p.y * p.y) - r;
  }
  Iv bound(const Box2& b) const { return sqrt(square(b.x) + square(b.y)) - r; }
};

struct TranslateOp {
  static constexpr bool kKeepsValue = true;
  R2 v;
  template <class Pt>
  Pt point(const Pt& p) const {
    return {p.x - v.x, p.y - v.y};
  }
  R value(R f, R2) const { return f; }
  Box2 pointBox(const Box2& b) const { return {b.x - v.x, b.y - v.y}; }
  Iv valueBound(Iv f, const Box2&) const { return f; }
};

struct ScaleOp {
  R2 s;
  R factor;  // |larger of the two factors|
  template <class Pt>
  Pt point(const Pt& p) const {
    return {p.x / s.x, p.y / s.y};
  }
  template <class T, class Pt>
  T value(T f, const Pt&) const {
    return factor * f;
  }
  Box2 pointBox(const Box2& b) const { return {b.x / s.x, b.y / s.y}; }
  Iv valueBound(Iv f, const Box2&) const { return factor * f; }
};

struct RotateOp {
  static constexpr bool kKeepsValue = true;
  R s, c;
  template <class Pt>
  Pt point(const Pt& p) const {
    return {p.x * c + p.y * s, p.y * c - p.x * s};
  }
  R value(R f, R2) const { return f; }
  Box2 pointBox(const Box2& b) const { return {b.x * c + b.y * s, b.y * c - b.x * s}; }
  Iv valueBound(Iv f, const Box2&) const { return f; }
};

struct Builder2 {
  BuildContext& ctx;

  ImplPtr<R2> operator()(const RectR& o) const {
    R dx = o.hi.x - o.lo.x, dy = o.hi.y - o.lo.y;
    if (o.r == 0) return leaf<R2>(RectOp<false>{o.r, o.lo.x, o.lo.y, dx / 2, dy / 2});
    return leaf<R2>(RectOp<true>{o.r, o.lo.x, o.lo.y, dx / 2, dy / 2});
  }
  ImplPtr<R2> operator()(const Circle& o) const { return leaf<R2>(CircleOp{o.r}); }
  ImplPtr<R2> operator()(const PolygonR& o) const {
    if (o.points.empty()) return std::make_shared<const Failing<R2>>("minimum: empty list");
    return std::make_shared<const PolygonField>(o.points);
  }
  ImplPtr<R2> operator()(const Complement2& o) const {
    return unary<R2>(ComplementOp<R2>{}, buildField2(o.obj, ctx));
  }
  ImplPtr<R2> operator()(const UnionR2& o) const {
    return unionField<R2>(o.r, buildAll(o.objs, ctx));
  }
  ImplPtr<R2> operator()(const DifferenceR2& o) const {
    return differenceField<R2>(o.r, buildAll(o.objs, ctx));
  }
  ImplPtr<R2> operator()(const IntersectR2& o) const {
    return intersectField<R2>(o.r, buildAll(o.objs, ctx));
  }
  ImplPtr<R2> operator()(const Translate2& o) const {
    return unary<R2>(TranslateOp{o.offset}, buildField2(o.obj, ctx));
  }
  ImplPtr<R2> operator()(const Scale2& o) const {
    R m = plainMax(o.factors.x, o.factors.y);
    return unary<R2>(ScaleOp{o.factors, std::fabs(m)}, buildField2(o.obj, ctx));
  }
  ImplPtr<R2> operator()(const Rotate2& o) const {
    return unary<R2>(RotateOp{std::sin(o.angle), std::cos(o.angle)}, buildField2(o.obj, ctx));
  }
  ImplPtr<R2> operator()(const Outset2& o) const {
    return unary<R2>(OutsetOp<R2>{o.d}, buildField2(o.obj, ctx));
  }
  ImplPtr<R2> operator()(const Shell2& o) const {
    return unary<R2>(ShellOp<R2>{o.w / 2}, buildField2(o.obj, ctx));
  }
  ImplPtr<R2> operator()(const EmbedBoxedObj2& o) const {
    const Field2& g = o.boxed.first;
    if (!g) return std::make_shared<const Failing<R2>>("EmbedBoxedObj2: no field function");
    return embedded(g);
  }
};

}  // namespace

ImplPtr<R2> buildField2(const SymbolicObj2& obj, BuildContext& ctx) {
  DepthGuard guard(ctx.depth);
  const Node2* key = &obj.node();
  // Nodes are keyed by address, so a subtree used by several parents is built once and its
  // immutable field shared. The entry is added only after visit returns, because building the
  // children adds entries to the same map.
  if (auto it = ctx.built2.find(key); it != ctx.built2.end()) return it->second;
  ImplPtr<R2> f = visit(Builder2{ctx}, obj);
  ctx.built2.emplace(key, f);
  return f;
}

}  // namespace detail

Field2 getSorvane2(const SymbolicObj2& obj) {
  // The context lives for this call only: its keys are raw node addresses, which mean nothing once
  // obj's tree is gone. The returned field holds its nodes by shared pointer.
  detail::BuildContext ctx;
  return Field2(detail::buildField2(obj, ctx));
}

}  // namespace sorvane
