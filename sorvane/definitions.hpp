// Numbers, vectors, field handles and the 2D and 3D object trees.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "sorvane/tree_handle.hpp"

namespace sorvane {

using R = double;

inline constexpr R minR = 2.0e-16;

// The one error type of geometry, meshing and export; what() is the message.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct R2 {
  R x = 0, y = 0;
};

struct R3 {
  R x = 0, y = 0, z = 0;
};

// Component-wise IEEE equality: -0.0 equals 0.0, NaN equals nothing.
inline bool operator==(R2 a, R2 b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(R3 a, R3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

inline R2 operator+(R2 a, R2 b) { return {a.x + b.x, a.y + b.y}; }
inline R3 operator+(R3 a, R3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline R2 operator-(R2 a, R2 b) { return {a.x - b.x, a.y - b.y}; }
inline R3 operator-(R3 a, R3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline R2 operator-(R2 a) { return {-a.x, -a.y}; }
inline R3 operator-(R3 a) { return {-a.x, -a.y, -a.z}; }
inline R2 operator*(R s, R2 a) { return {s * a.x, s * a.y}; }
inline R3 operator*(R s, R3 a) { return {s * a.x, s * a.y, s * a.z}; }
// Division by a number scales by the reciprocal.
inline R2 operator/(R2 a, R s) { return (1 / s) * a; }
inline R3 operator/(R3 a, R s) { return (1 / s) * a; }

inline R dot(R2 a, R2 b) { return a.x * b.x + a.y * b.y; }
inline R dot(R3 a, R3 b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
inline R norm(R2 a) { return std::sqrt(dot(a, a)); }
inline R norm(R3 a) { return std::sqrt(dot(a, a)); }
inline R distance(R2 a, R2 b) { return norm(a - b); }
inline R distance(R3 a, R3 b) { return norm(a - b); }
inline R2 normalized(R2 a) { return (1 / norm(a)) * a; }
inline R3 normalized(R3 a) { return (1 / norm(a)) * a; }
inline R3 cross(R3 a, R3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// ComponentWiseMultable: the component-wise product and quotient.
inline R2 mulC(R2 a, R2 b) { return {a.x * b.x, a.y * b.y}; }
inline R3 mulC(R3 a, R3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline R2 divC(R2 a, R2 b) { return {a.x / b.x, a.y / b.y}; }
inline R3 divC(R3 a, R3 b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }

template <class V>
struct ComponentWiseMultable {
  V (*mul)(V, V);
  V (*div)(V, V);
};
inline constexpr ComponentWiseMultable<R2> componentWiseR2{static_cast<R2 (*)(R2, R2)>(mulC),
                                                           static_cast<R2 (*)(R2, R2)>(divC)};
inline constexpr ComponentWiseMultable<R3> componentWiseR3{static_cast<R3 (*)(R3, R3)>(mulC),
                                                           static_cast<R3 (*)(R3, R3)>(divC)};

// A field function handle: copyable, immutable, callable from many threads.
// Implementations derive from FieldImpl; plain callables are wrapped.
template <class P>
class FieldHandle {
 public:
  struct Impl {
    virtual ~Impl() = default;
    virtual R eval(P p) const = 0;
    // Evaluates n points; a node may override it to batch its work.
    virtual void evalBatch(const P* ps, R* out, std::size_t n) const {
      for (std::size_t i = 0; i < n; ++i) out[i] = eval(ps[i]);
    }
  };

  FieldHandle() = default;
  explicit FieldHandle(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FieldHandle> &&
                                              std::is_invocable_r_v<R, const F&, P>>>
  FieldHandle(F f)  // NOLINT: implicit from any callable
      : impl_(std::make_shared<const Wrapped<std::decay_t<F>>>(std::move(f))) {}

  R operator()(P p) const { return impl_->eval(p); }
  void evalBatch(const P* ps, R* out, std::size_t n) const { impl_->evalBatch(ps, out, n); }
  explicit operator bool() const { return impl_ != nullptr; }
  const Impl* impl() const { return impl_.get(); }

 private:
  template <class F>
  struct Wrapped final : Impl {
    explicit Wrapped(F fn) : f(std::move(fn)) {}
    R eval(P p) const override { return f(p); }
    F f;
  };
  std::shared_ptr<const Impl> impl_;
};

using Field2 = FieldHandle<R2>;
using Field3 = FieldHandle<R3>;

using Bounds2 = std::pair<R2, R2>;
using Bounds3 = std::pair<R3, R3>;

using BoxedField2 = std::pair<Field2, Bounds2>;
using BoxedField3 = std::pair<Field3, Bounds3>;

// The left choice is index 0, the right choice index 1.
template <class A, class B>
using Either = std::variant<A, B>;

using FnRR = std::function<R(R)>;
using FnRR2 = std::function<R2(R)>;
using FnR2R = std::function<R(R2)>;

// ---- Object trees -------------------------------------------------------

struct Node2;
struct Node3;

// A cheap handle to an immutable, shareable 2D tree node.
class SymbolicObj2 : public TreeHandle<Node2> {
 public:
  using TreeHandle::TreeHandle;
};

class SymbolicObj3 : public TreeHandle<Node3> {
 public:
  using TreeHandle::TreeHandle;
};

// 2D alternatives, fields in their fixed order.
struct RectR {
  R r;
  R2 lo;
  R2 hi;
};
struct Circle {
  R r;
};
struct PolygonR {
  R r;
  std::vector<R2> points;
};
struct Complement2 {
  SymbolicObj2 obj;
};
struct UnionR2 {
  R r;
  std::vector<SymbolicObj2> objs;
};
struct DifferenceR2 {
  R r;
  std::vector<SymbolicObj2> objs;
};
struct IntersectR2 {
  R r;
  std::vector<SymbolicObj2> objs;
};
struct Translate2 {
  R2 offset;
  SymbolicObj2 obj;
};
struct Scale2 {
  R2 factors;
  SymbolicObj2 obj;
};
struct Rotate2 {
  R angle;
  SymbolicObj2 obj;
};
struct Outset2 {
  R d;
  SymbolicObj2 obj;
};
struct Shell2 {
  R w;
  SymbolicObj2 obj;
};
struct EmbedBoxedObj2 {
  BoxedField2 boxed;
};

struct Node2
    : std::variant<RectR, Circle, PolygonR, Complement2, UnionR2, DifferenceR2, IntersectR2,
                   Translate2, Scale2, Rotate2, Outset2, Shell2, EmbedBoxedObj2> {
  using variant::variant;
};

// 3D alternatives.
struct Rect3R {
  R r;
  R3 lo;
  R3 hi;
};
struct Sphere {
  R r;
};
struct Cylinder {
  R h;
  R r1;
  R r2;
};
struct Complement3 {
  SymbolicObj3 obj;
};
struct UnionR3 {
  R r;
  std::vector<SymbolicObj3> objs;
};
struct DifferenceR3 {
  R r;
  std::vector<SymbolicObj3> objs;
};
struct IntersectR3 {
  R r;
  std::vector<SymbolicObj3> objs;
};
struct Translate3 {
  R3 offset;
  SymbolicObj3 obj;
};
struct Scale3 {
  R3 factors;
  SymbolicObj3 obj;
};
struct Rotate3 {
  R3 angles;
  SymbolicObj3 obj;
};
struct Rotate3V {
  R angle;
  R3 axis;
  SymbolicObj3 obj;
};
struct Outset3 {
  R d;
  SymbolicObj3 obj;
};
struct Shell3 {
  R w;
  SymbolicObj3 obj;
};
struct EmbedBoxedObj3 {
  BoxedField3 boxed;
};
struct ExtrudeR {
  R r;
  SymbolicObj2 profile;
  R h;
};
struct ExtrudeRotateR {
  R r;
  R twist;
  SymbolicObj2 profile;
  R h;
};
struct ExtrudeRM {
  R r;
  std::optional<FnRR> twist;       // degrees at height z
  std::optional<FnRR> scale;       // factor at height z
  std::optional<FnRR2> translate;  // offset at height z
  SymbolicObj2 profile;
  Either<R, FnR2R> height;  // constant, or height at (x, y)
};
struct RotateExtrude {
  R totalAngle;  // degrees
  std::optional<R> cap;
  Either<R2, FnRR2> translate;
  Either<R, FnRR> rotate;
  SymbolicObj2 profile;
};
struct ExtrudeOnEdgeOf {
  SymbolicObj2 profile;
  SymbolicObj2 path;
};

struct Node3
    : std::variant<Rect3R, Sphere, Cylinder, Complement3, UnionR3, DifferenceR3, IntersectR3,
                   Translate3, Scale3, Rotate3, Rotate3V, Outset3, Shell3, EmbedBoxedObj3, ExtrudeR,
                   ExtrudeRotateR, ExtrudeRM, RotateExtrude, ExtrudeOnEdgeOf> {
  using variant::variant;
};

// Wraps one alternative in a handle.
template <class Alt>
SymbolicObj2 make2(Alt alt) {
  return SymbolicObj2(std::make_shared<const Node2>(std::move(alt)));
}
template <class Alt>
SymbolicObj3 make3(Alt alt) {
  return SymbolicObj3(std::make_shared<const Node3>(std::move(alt)));
}

// Visits the alternative of a tree node.
template <class F>
decltype(auto) visit(F&& f, const SymbolicObj2& o) {
  return std::visit(std::forward<F>(f), static_cast<const Node2::variant&>(o.node()));
}
template <class F>
decltype(auto) visit(F&& f, const SymbolicObj3& o) {
  return std::visit(std::forward<F>(f), static_cast<const Node3::variant&>(o.node()));
}

// ---- Discrete geometry --------------------------------------------------

using Polyline = std::vector<R2>;
struct Triangle {
  R3 a, b, c;
};
using TriangleMesh = std::vector<Triangle>;
struct NormedTriangle {
  std::pair<R3, R3> a, b, c;
};  // (point, unit normal)
using NormedTriangleMesh = std::vector<NormedTriangle>;
struct Triangle2 {
  R2 a, b, c;
};

// ---- Text forms ---------------------------------------------------------

// showsPrec: the text at a precedence (0 alone, 11 as a field), then `rest`.
std::string showsPrec(int prec, const SymbolicObj2& o, std::string rest = {});
std::string showsPrec(int prec, const SymbolicObj3& o, std::string rest = {});
std::string show(const SymbolicObj2& o);
std::string show(const SymbolicObj3& o);
std::string showList(const std::vector<SymbolicObj2>& os, std::string rest = {});
std::string showList(const std::vector<SymbolicObj3>& os, std::string rest = {});
// Appends the text form at a precedence to `out`; the one-pass core of the above.
void appendShow(std::string& out, int prec, const SymbolicObj2& o);
void appendShow(std::string& out, int prec, const SymbolicObj3& o);

}  // namespace sorvane
