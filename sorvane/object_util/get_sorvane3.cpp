// Field functions of 3D objects: each tree node becomes a prepared field node. The ops' value
// code takes points of doubles, for eval, and of lane vectors, for the batch kernels.
#include <cmath>
#include <cstdint>
#include <optional>

#include "sorvane/object_util/field_node.hpp"
#include "sorvane/object_util/get_sorvane.hpp"
#include "sorvane/object_util/list_node.hpp"

namespace sorvane {
namespace detail {
namespace {

constexpr R kDeg = 0.017453292519943295;  // radians per degree
constexpr R kTwoPi = 6.283185307179586;
constexpr R kPi = 3.141592653589793;
constexpr R kThird = 0.3333333333333333;
// Sweeps winding more often than this are refused: every evaluation visits
// every turn, so a huge angle would stall the meshers.
constexpr R kMaxTurns = 10000;

template <bool kRounded>
struct Rect3Op {
  R r, x1, y1, z1, hx, hy, hz;
  template <class Pt>
  auto operator()(const Pt& p) const {
    auto tx = absOf((p.x - hx) - x1) - hx;
    auto ty = absOf((p.y - hy) - y1) - hy;
    auto tz = absOf((p.z - hz) - z1) - hz;
    FirstTwo<false, decltype(tx)> two;
    two.init(tx, ty);
    two.add(tz);
    if constexpr (kRounded) return rmaxK(r, two.s1, two.s2);
    return plainMax(two.s1, two.s2);
  }
  Iv bound(const Box3& b) const {
    Iv tx = fabs((b.x - hx) - x1) - hx;
    Iv ty = fabs((b.y - hy) - y1) - hy;
    Iv tz = fabs((b.z - hz) - z1) - hz;
    // The largest of the three, and the second within the hull of all.
    Iv first = ivMax(ivMax(tx, ty), tz);
    if constexpr (kRounded) return rmaxBound(r, first, hull(hull(tx, ty), tz));
    return first;
  }
};

struct SphereOp {
  R r;
  template <class Pt>
  auto operator()(const Pt& p) const {
    return sqrtOf((p.x * p.x + p.y * p.y) + p.z * p.z) - r;
  }
  Iv bound(const Box3& b) const { return sqrt((square(b.x) + square(b.y)) + square(b.z)) - r; }
};

struct CylinderOp {
  R kz, r1, cosTheta, hh;
  template <class Pt>
  auto operator()(const Pt& p) const {
    auto radial = (sqrtOf(p.x * p.x + p.y * p.y) - (kz * p.z + r1)) * cosTheta;
    auto axial = absOf(p.z - hh) - hh;
    return plainMax(radial, axial);
  }
  Iv bound(const Box3& b) const {
    Iv radial = (sqrt(square(b.x) + square(b.y)) - (kz * b.z + r1)) * cosTheta;
    Iv axial = fabs(b.z - hh) - hh;
    return ivMax(radial, axial);
  }
};

struct TranslateOp {
  static constexpr bool kKeepsValue = true;
  R3 v;
  template <class Pt>
  Pt point(const Pt& p) const {
    return {p.x - v.x, p.y - v.y, p.z - v.z};
  }
  R value(R f, R3) const { return f; }
  Box3 pointBox(const Box3& b) const { return {b.x - v.x, b.y - v.y, b.z - v.z}; }
  Iv valueBound(Iv f, const Box3&) const { return f; }
};

struct ScaleOp {
  R3 s;
  R factor;
  template <class Pt>
  Pt point(const Pt& p) const {
    return {p.x / s.x, p.y / s.y, p.z / s.z};
  }
  template <class T, class Pt>
  T value(T f, const Pt&) const {
    return factor * f;
  }
  Box3 pointBox(const Box3& b) const { return {b.x / s.x, b.y / s.y, b.z / s.z}; }
  Iv valueBound(Iv f, const Box3&) const { return factor * f; }
};

struct Rotate3Op {
  static constexpr bool kKeepsValue = true;
  R sa, ca, sb, cb, sc, cc;
  // One order of operations for points and boxes, so that a box's bound follows its points.
  template <class Pt>
  Pt turn(const Pt& p) const {
    auto y1 = p.y * ca + p.z * sa;
    auto z1 = p.z * ca - p.y * sa;
    auto x2 = p.x * cb - z1 * sb;
    auto z2 = z1 * cb + p.x * sb;
    auto x3 = x2 * cc + y1 * sc;
    auto y3 = y1 * cc - x2 * sc;
    return {x3, y3, z2};
  }
  template <class Pt>
  Pt point(const Pt& p) const {
    return turn(p);
  }
  Box3 pointBox(const Box3& p) const { return turn(p); }
  R value(R f, R3) const { return f; }
  Iv valueBound(Iv f, const Box3&) const { return f; }
};

// Rodrigues' rotation by -angle about the unit axis n.
struct Rotate3VOp {
  static constexpr bool kKeepsValue = true;
  R c, s, t;
  R3 n;
  template <class Pt>
  Pt point(const Pt& p) const {
    auto kn = (n.x * (t * p.x) + n.y * (t * p.y)) + n.z * (t * p.z);
    auto x = (c * p.x + (-(s * (n.y * p.z - n.z * p.y)))) + kn * n.x;
    auto y = (c * p.y + (-(s * (n.z * p.x - n.x * p.z)))) + kn * n.y;
    auto z = (c * p.z + (-(s * (n.x * p.y - n.y * p.x)))) + kn * n.z;
    return {x, y, z};
  }
  Box3 pointBox(const Box3& p) const {
    Iv kn = (n.x * (t * p.x) + n.y * (t * p.y)) + n.z * (t * p.z);
    Iv x = (c * p.x + (-(s * (n.y * p.z - n.z * p.y)))) + kn * n.x;
    Iv y = (c * p.y + (-(s * (n.z * p.x - n.x * p.z)))) + kn * n.y;
    Iv z = (c * p.z + (-(s * (n.x * p.y - n.y * p.x)))) + kn * n.z;
    return {x, y, z};
  }
  R value(R f, R3) const { return f; }
  Iv valueBound(Iv f, const Box3&) const { return f; }
};

// The slab |z - hh| - hh of an extrusion alone.
struct CapOp {
  R hh;
  template <class Pt>
  auto operator()(const Pt& p) const {
    return absOf(p.z - hh) - hh;
  }
  Iv bound(const Box3& b) const { return fabs(b.z - hh) - hh; }
};

// The profile's value at (x, y) alone.
struct ProfileOp {
  static constexpr bool kTakesPlane = true;
  static constexpr bool kKeepsValue = true;
  R2 point(R3 p) const { return {p.x, p.y}; }
  Box2 pointBox(const Box3& b) const { return {b.x, b.y}; }
  R value(R f, R3) const { return f; }
  Iv valueBound(Iv f, const Box3&) const { return f; }
};

template <bool kRounded>
struct ExtrudeOp {
  static constexpr bool kTakesPlane = true;
  R r, hh;
  R2 point(R3 p) const { return {p.x, p.y}; }
  template <class T, class Pt>
  T value(T f, const Pt& p) const {
    T cap = CapOp{hh}(p);
    if constexpr (kRounded) return rmaxK(r, f, cap);
    return plainMax(f, cap);
  }
  Box2 pointBox(const Box3& b) const { return {b.x, b.y}; }
  Iv valueBound(Iv f, const Box3& b) const {
    Iv cap = CapOp{hh}.bound(b);
    if constexpr (kRounded) return rmaxBound(r, f, cap);
    return ivMax(f, cap);
  }
  // Where one term is the maximum at every point of b, unblended, that term alone: the slab,
  // so that the caps of a many-sided prism do not evaluate its outline, or the profile, so that
  // its sides do not evaluate the slab. Null where both can decide.
  ImplPtr<R3> simplified(Iv f, const Box3& b, const ImplPtr<R2>& profile) const {
    const Iv cap = CapOp{hh}.bound(b);
    if (!f.known || !cap.known) return {};
    if (kRounded && !noBlend(r, f - cap)) return {};
    // plainMax(f, cap) is cap where f <= cap, and f where f > cap.
    if (f.hi <= cap.lo) return makeShared<Leaf<R3, CapOp>>(CapOp{hh});
    if (cap.hi < f.lo) return makeShared<Unary<R3, R2, ProfileOp>>(ProfileOp{}, profile);
    return {};
  }
};

// The profile's field at (path's field at (x, y), z).
struct EdgeSweep final : BatchNode<R3, EdgeSweep> {
  EdgeSweep(ImplPtr<R2> a, ImplPtr<R2> b) : profile(std::move(a)), path(std::move(b)) {
    this->depth = std::max(profile.depth(), path.depth()) + 1;
  }
  R eval(R3 p) const override { return profile({path({p.x, p.y}), p.z}); }
  bool prunable() const override {
    return prunableField<R2>(profile.f) || prunableField<R2>(path.f);
  }
  Pruned<R3> prune(const Box3& b) const override {
    Pruned<R2> q = path.prune(Box2{b.x, b.y});
    if (!q.v.known) {
      if (!q.f) return {Iv::unknown(), {}};
      return {Iv::unknown(), makeShared<EdgeSweep>(refer(profile.own), std::move(q.f))};
    }
    Pruned<R2> a = profile.prune(Box2{q.v, b.z});
    if (!q.f && !a.f) return {a.v, {}};
    return {a.v, makeShared<EdgeSweep>(prunedOr(a, profile.own), prunedOr(q, path.own))};
  }
  ImplPtr<R3> copied() const override { return makeShared<EdgeSweep>(profile.own, path.own); }
  template <class K>
  void lanes(K, const Coords3& c, R* out, std::size_t m) const {
    alignas(64) R q[kChunk];
    path.lanes(K::kWidth, Coords2{c.x, c.y}, q, m);
    profile.lanes(K::kWidth, Coords2{q, c.z}, out, m);
  }
  Child<R2> profile, path;
};

// A straight extrusion whose section moves, scales and turns with z.
struct VariableExtrude final : FieldNode<R3> {
  VariableExtrude(const ExtrudeRM& o, ImplPtr<R2> f)
      : r(o.r),
        twist(o.twist),
        scale(o.scale),
        translate(o.translate),
        height(o.height),
        profile(std::move(f)) {
    this->depth = profile.depth() + 1;
  }
  R eval(R3 p) const override {
    R x = p.x, y = p.y;
    if (translate) {
      R2 o = (*translate)(p.z);
      x = p.x - o.x;
      y = p.y - o.y;
    }
    if (scale) {
      R m = (*scale)(p.z);
      x = x / m;
      y = y / m;
    }
    // Without a twist the turn is by -0.0, which still acts on zeros and NaN.
    R ca = 1, sa = -0.0;
    if (twist) {
      R a = -((*twist)(p.z) * kDeg);
      ca = std::cos(a);
      sa = std::sin(a);
    }
    R u = x * ca + y * sa;
    R v = y * ca - x * sa;
    R h = height.index() == 0 ? std::get<0>(height) : std::get<1>(height)({p.x, p.y});
    R w = profile({u, v});
    return rmaxK(r, w, std::fabs(p.z - h / 2) - h / 2);
  }
  R r;
  std::optional<FnRR> twist, scale;
  std::optional<FnRR2> translate;
  Either<R, FnR2R> height;
  Child<R2> profile;
};

// A sweep of the profile about the z axis, the smallest value over every
// turn that reaches the point's direction.
struct Sweep final : FieldNode<R3> {
  Sweep(const RotateExtrude& o, ImplPtr<R2> f)
      : total(o.totalAngle * kDeg),
        capped(o.cap.has_value()),
        cap(o.cap.value_or(0)),
        translate(o.translate),
        rotate(o.rotate),
        turned(!(o.rotate.index() == 0 && std::get<0>(o.rotate) == 0)),
        profile(std::move(f)) {
    this->depth = profile.depth() + 1;
    half = total / 2;
    if (capped) lastTurn = static_cast<std::int64_t>(std::ceil(total / kTwoPi)) + 1;
  }

  // The value for one turn n at the point's radius, height and direction.
  R turn(std::int64_t n, R rho, R z, R phi) const {
    // phin is the angle along the whole sweep in radians, not wrapped to one turn. The translate
    // and rotate functions expect degrees, hence the division by kDeg where they are called.
    R phin = static_cast<R>(n) * kTwoPi + phi;
    R rs, zs;
    if (translate.index() == 0) {
      R2 t = std::get<0>(translate);
      // A constant offset is the amount reached at the end of the sweep and grows in proportion to
      // the angle: with 10 in t.y over 720 degrees, the section has risen 2.5 at 180 degrees.
      rs = (t.x * phin) / total;
      zs = (t.y * phin) / total;
    } else {
      R2 t = std::get<1>(translate)(phin / kDeg);
      rs = t.x;
      zs = t.y;
    }
    R q1 = rho - rs, q2 = z - zs;
    // Skipped only for a constant rotation of zero. Otherwise the offset point is turned by beta
    // about the profile's origin, through temporaries because both results need the old q1 and q2.
    if (turned) {
      R angle = rotate.index() == 0 ? (std::get<0>(rotate) * phin) / total
                                    : std::get<1>(rotate)(phin / kDeg);
      R beta = angle * kDeg;
      R cb = std::cos(beta), sb = std::sin(beta);
      R t1 = q1 * cb - q2 * sb;
      R t2 = q2 * cb + q1 * sb;
      q1 = t1;
      q2 = t2;
    }
    R w = profile({q1, q2});
    // The cap term is the angle in radians past the nearer end, zero at both 0 and total and
    // negative between. For a total of 450 degrees, phin at -90 degrees gives |-90 - 225| - 225 =
    // 90 degrees, about 1.57.
    if (capped) return rmaxK(cap, std::fabs(phin - half) - half, w);
    return w;
  }

  R eval(R3 p) const override {
    R rho = std::sqrt(p.x * p.x + p.y * p.y);
    R phi = std::atan2(p.y, p.x);
    std::int64_t first = capped ? -1 : 0, last = lastTurn;
    if (!capped) {
      // A NaN direction must leave here: it would pass the turns < 0 test below as false and reach
      // the integer cast, which is undefined for NaN.
      if (std::isnan(phi)) return phi;
      // The last turn n with n * 2 pi + phi still within total. For 450 degrees, phi = 0 gives
      // floor(1.25) = 1 and phi = 135 degrees gives floor(0.875) = 0. For a total of 90 degrees,
      // phi = 180 degrees gives -1: no turn reaches that direction.
      R turns = std::floor((total - phi) / kTwoPi);
      // Beyond the end of a short sweep no turn reaches the point. The first
      // turn's value, raised to at least the angle past the end, is positive
      // there and runs on continuously wherever the point is outside the profile.
      if (turns < 0) return plainMax(turn(0, rho, p.z, phi), phi - total);
      // Bounded above: the angle is checked when the node is built.
      last = static_cast<std::int64_t>(turns);
    }
    // The first turn is evaluated without a test, so last must not be below first. The uncapped
    // branch has returned for negative turns, and makeSweep rejects capped angles that end before
    // turn -1.
    R m = turn(first, rho, p.z, phi);
    for (std::int64_t n = first + 1; n <= last; ++n) m = plainMin(m, turn(n, rho, p.z, phi));
    return m;
  }

  R total, half;
  bool capped;
  R cap;
  Either<R2, FnRR2> translate;
  Either<R, FnRR> rotate;
  bool turned;
  std::int64_t lastTurn = 0;
  Child<R2> profile;
};

ImplPtr<R3> makeSweep(const RotateExtrude& o, BuildContext& ctx) {
  // The profile is built before the angle is checked, so one nested too deeply fails the build
  // even where the sweep itself would only fail on evaluation.
  ImplPtr<R2> f = buildField2(o.profile, ctx);
  R total = o.totalAngle * kDeg;
  if (!std::isfinite(total))
    return std::make_shared<const Failing<R3>>("RotateExtrude: total angle is not finite");
  if (o.cap) {
    // The same formula as lastTurn, kept as a real so that it can be compared before any cast. The
    // uncapped test uses total + pi instead, since atan2 goes down to -pi and that direction has
    // the most turns.
    R last = std::ceil(total / kTwoPi) + 1;
    if (last > kMaxTurns)
      return std::make_shared<const Failing<R3>>("RotateExtrude: total angle too large");
    // Turns start at -1, so a lower last turn leaves none. An angle of -1100 degrees gives
    // ceil(-3.06) + 1 = -2 and fails, while -1000 degrees gives -1 and keeps a single turn.
    if (last < -1) return std::make_shared<const Failing<R3>>("minimum: empty list");
  } else if ((total + kPi) / kTwoPi > kMaxTurns) {
    return std::make_shared<const Failing<R3>>("RotateExtrude: total angle too large");
  }
  return std::make_shared<const Sweep>(o, std::move(f));
}

struct Builder3 {
  BuildContext& ctx;

  ImplPtr<R3> operator()(const Rect3R& o) const {
    R3 d = o.hi - o.lo;
    R3 h{d.x / 2, d.y / 2, d.z / 2};
    if (o.r > 0) return leaf<R3>(Rect3Op<true>{o.r, o.lo.x, o.lo.y, o.lo.z, h.x, h.y, h.z});
    return leaf<R3>(Rect3Op<false>{o.r, o.lo.x, o.lo.y, o.lo.z, h.x, h.y, h.z});
  }
  ImplPtr<R3> operator()(const Sphere& o) const { return leaf<R3>(SphereOp{o.r}); }
  ImplPtr<R3> operator()(const Cylinder& o) const {
    R theta = std::atan2(o.r2 - o.r1, o.h);
    return leaf<R3>(CylinderOp{(o.r2 - o.r1) / o.h, o.r1, std::cos(theta), o.h / 2});
  }
  ImplPtr<R3> operator()(const Complement3& o) const {
    return unary<R3>(ComplementOp<R3>{}, buildField3(o.obj, ctx));
  }
  ImplPtr<R3> operator()(const UnionR3& o) const {
    return unionField<R3>(o.r, buildAll(o.objs, ctx));
  }
  ImplPtr<R3> operator()(const DifferenceR3& o) const {
    return differenceField<R3>(o.r, buildAll(o.objs, ctx));
  }
  ImplPtr<R3> operator()(const IntersectR3& o) const {
    return intersectField<R3>(o.r, buildAll(o.objs, ctx));
  }
  ImplPtr<R3> operator()(const Translate3& o) const {
    return unary<R3>(TranslateOp{o.offset}, buildField3(o.obj, ctx));
  }
  ImplPtr<R3> operator()(const Scale3& o) const {
    R3 s = o.factors;
    R g = std::pow(std::fabs((s.x * s.y) * s.z), kThird);
    return unary<R3>(ScaleOp{s, g}, buildField3(o.obj, ctx));
  }
  ImplPtr<R3> operator()(const Rotate3& o) const {
    R3 a = o.angles;
    return unary<R3>(Rotate3Op{std::sin(a.x), std::cos(a.x), std::sin(a.y), std::cos(a.y),
                               std::sin(a.z), std::cos(a.z)},
                     buildField3(o.obj, ctx));
  }
  ImplPtr<R3> operator()(const Rotate3V& o) const {
    R c = std::cos(o.angle);
    R3 n = (1 / std::sqrt(dot(o.axis, o.axis))) * o.axis;
    return unary<R3>(Rotate3VOp{c, std::sin(o.angle), 1 - c, n}, buildField3(o.obj, ctx));
  }
  ImplPtr<R3> operator()(const Outset3& o) const {
    return unary<R3>(OutsetOp<R3>{o.d}, buildField3(o.obj, ctx));
  }
  ImplPtr<R3> operator()(const Shell3& o) const {
    return unary<R3>(ShellOp<R3>{o.w / 2}, buildField3(o.obj, ctx));
  }
  ImplPtr<R3> operator()(const EmbedBoxedObj3& o) const {
    const Field3& g = o.boxed.first;
    if (!g) return std::make_shared<const Failing<R3>>("EmbedBoxedObj3: no field function");
    return embedded(g);
  }
  ImplPtr<R3> operator()(const ExtrudeR& o) const {
    ImplPtr<R2> f = buildField2(o.profile, ctx);
    if (o.r > 0)
      return std::make_shared<const Unary<R3, R2, ExtrudeOp<true>>>(ExtrudeOp<true>{o.r, o.h / 2},
                                                                    std::move(f));
    return std::make_shared<const Unary<R3, R2, ExtrudeOp<false>>>(ExtrudeOp<false>{o.r, o.h / 2},
                                                                   std::move(f));
  }
  ImplPtr<R3> operator()(const ExtrudeRotateR&) const {
    throw Error("ExtrudeRotateR unimplimented!");
  }
  ImplPtr<R3> operator()(const ExtrudeRM& o) const {
    return std::make_shared<const VariableExtrude>(o, buildField2(o.profile, ctx));
  }
  ImplPtr<R3> operator()(const RotateExtrude& o) const { return makeSweep(o, ctx); }
  ImplPtr<R3> operator()(const ExtrudeOnEdgeOf& o) const {
    ImplPtr<R2> a = buildField2(o.profile, ctx);
    return std::make_shared<const EdgeSweep>(std::move(a), buildField2(o.path, ctx));
  }
};

}  // namespace

ImplPtr<R3> buildField3(const SymbolicObj3& obj, BuildContext& ctx) {
  // The same context goes down into 2D profiles, so nesting is counted across both kinds of tree,
  // and a profile used by several solids is built once.
  DepthGuard guard(ctx.depth);
  const Node3* key = &obj.node();
  if (auto it = ctx.built3.find(key); it != ctx.built3.end()) return it->second;
  ImplPtr<R3> f = visit(Builder3{ctx}, obj);
  ctx.built3.emplace(key, f);
  return f;
}

}  // namespace detail

Field3 getSorvane3(const SymbolicObj3& obj) {
  // One context per call, shared by all 2D and 3D nodes of this object and dropped on return,
  // before the addresses it uses as keys can be reused by another tree.
  detail::BuildContext ctx;
  return Field3(detail::buildField3(obj, ctx));
}

}  // namespace sorvane
