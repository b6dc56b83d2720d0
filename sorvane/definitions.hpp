/// @file
/// Numbers, vectors, field handles and the 2D and 3D object trees.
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

/// The number type of every coordinate, length, angle and field value.
using R = double;

/// A tiny positive number, 2e-16, that the library uses as a tolerance.
inline constexpr R minR = 2.0e-16;

/// The one error type of the library (geometry, meshing, outlining, writing and scripts);
/// what() is the message.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A point or vector of the plane.
struct R2 {
  /// The coordinates, in length units.
  /// @{
  R x = 0, y = 0;
  /// @}
};

/// A point or vector of space.
struct R3 {
  /// The coordinates, in length units.
  /// @{
  R x = 0, y = 0, z = 0;
  /// @}
};

/// Component-wise IEEE equality: -0.0 equals 0.0, NaN equals nothing.
/// @{
inline bool operator==(R2 a, R2 b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(R3 a, R3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

/// @}
/// Component-wise sum.
/// @{
inline R2 operator+(R2 a, R2 b) { return {a.x + b.x, a.y + b.y}; }
inline R3 operator+(R3 a, R3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
/// @}
/// Component-wise difference.
/// @{
inline R2 operator-(R2 a, R2 b) { return {a.x - b.x, a.y - b.y}; }
inline R3 operator-(R3 a, R3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
/// @}
/// Component-wise negation.
/// @{
inline R2 operator-(R2 a) { return {-a.x, -a.y}; }
inline R3 operator-(R3 a) { return {-a.x, -a.y, -a.z}; }
/// @}
/// Scaling by a number.
/// @{
inline R2 operator*(R s, R2 a) { return {s * a.x, s * a.y}; }
inline R3 operator*(R s, R3 a) { return {s * a.x, s * a.y, s * a.z}; }
/// @}
/// Division by a number: scaling by its reciprocal, 1 / s.
/// @{
inline R2 operator/(R2 a, R s) { return (1 / s) * a; }
inline R3 operator/(R3 a, R s) { return (1 / s) * a; }

/// @}
/// The dot product.
/// @{
inline R dot(R2 a, R2 b) { return a.x * b.x + a.y * b.y; }
inline R dot(R3 a, R3 b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
/// @}
/// The length of a vector, sqrt(dot(a, a)).
/// @{
inline R norm(R2 a) { return std::sqrt(dot(a, a)); }
inline R norm(R3 a) { return std::sqrt(dot(a, a)); }
/// @}
/// The distance of two points, norm(a - b).
/// @{
inline R distance(R2 a, R2 b) { return norm(a - b); }
inline R distance(R3 a, R3 b) { return norm(a - b); }
/// @}
/// The vector scaled to length 1 (NaN for the zero vector).
/// @{
inline R2 normalized(R2 a) { return (1 / norm(a)) * a; }
inline R3 normalized(R3 a) { return (1 / norm(a)) * a; }
/// @}
/// The cross product a x b.
inline R3 cross(R3 a, R3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

/// The component-wise product.
/// @{
inline R2 mulC(R2 a, R2 b) { return {a.x * b.x, a.y * b.y}; }
inline R3 mulC(R3 a, R3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
/// @}
/// The component-wise quotient.
/// @{
inline R2 divC(R2 a, R2 b) { return {a.x / b.x, a.y / b.y}; }
inline R3 divC(R3 a, R3 b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }

/// @}
/// The component-wise product and quotient of a vector type, as a record of two functions.
template <class V>
struct ComponentWiseMultable {
  V (*mul)(V, V);  ///< The component-wise product.
  V (*div)(V, V);  ///< The component-wise quotient.
};
/// The component-wise product and quotient of R2.
inline constexpr ComponentWiseMultable<R2> componentWiseR2{static_cast<R2 (*)(R2, R2)>(mulC),
                                                           static_cast<R2 (*)(R2, R2)>(divC)};
/// The component-wise product and quotient of R3.
inline constexpr ComponentWiseMultable<R3> componentWiseR3{static_cast<R3 (*)(R3, R3)>(mulC),
                                                           static_cast<R3 (*)(R3, R3)>(divC)};

/// A field: a function from a point to a number, at most 0 inside the object and above 0 outside
/// (a value that is NaN or infinite counts as outside). Copyable and immutable; copies share the
/// function, which may be called from many threads at once. Any callable `R(P)` converts to it;
/// a library object's field (getSorvane) derives from Impl.
/// @tparam P the point type, R2 or R3.
template <class P>
class FieldHandle {
 public:
  /// The shared function behind a handle. Derive from it for a field that evaluates rows of
  /// points faster than one by one.
  struct Impl {
    /// Destroys the function.
    virtual ~Impl() = default;
    /// The value at p. Must be safe to call from many threads at once.
    virtual R eval(P p) const = 0;
    /// Evaluates n points: out[i] = eval(ps[i]). An override must give the same values bit for bit.
    virtual void evalBatch(const P* ps, R* out, std::size_t n) const {
      for (std::size_t i = 0; i < n; ++i) out[i] = eval(ps[i]);
    }
  };

  /// An empty handle: operator bool is false and calling it is undefined.
  FieldHandle() = default;
  /// A handle sharing `impl`.
  explicit FieldHandle(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
  /// Wraps any callable `R(P)`; it must be safe to call from many threads at once.
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FieldHandle> &&
                                              std::is_invocable_r_v<R, const F&, P>>>
  FieldHandle(F f)  // NOLINT: implicit from any callable
      : impl_(std::make_shared<const Wrapped<std::decay_t<F>>>(std::move(f))) {}

  /// The value at p.
  R operator()(P p) const { return impl_->eval(p); }
  /// Evaluates n points into out, the same values bit for bit as calling the field on each.
  void evalBatch(const P* ps, R* out, std::size_t n) const { impl_->evalBatch(ps, out, n); }
  /// Whether the handle holds a function.
  explicit operator bool() const { return impl_ != nullptr; }
  /// The function behind the handle, or null.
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

/// A field of the plane.
using Field2 = FieldHandle<R2>;
/// A field of space.
using Field3 = FieldHandle<R3>;

/// An axis-aligned box of the plane: (lower corner, upper corner).
using Bounds2 = std::pair<R2, R2>;
/// An axis-aligned box of space: (lower corner, upper corner).
using Bounds3 = std::pair<R3, R3>;

/// A caller's 2D field with the box that holds its inside.
using BoxedField2 = std::pair<Field2, Bounds2>;
/// A caller's 3D field with the box that holds its inside.
using BoxedField3 = std::pair<Field3, Bounds3>;

/// One of two choices: the left one is index 0, the right one index 1.
template <class A, class B>
using Either = std::variant<A, B>;

/// A function of one number, such as a twist at a height.
using FnRR = std::function<R(R)>;
/// A function from a number to a point of the plane, such as an offset at a height.
using FnRR2 = std::function<R2(R)>;
/// A function from a point of the plane to a number, such as a height at (x, y).
using FnR2R = std::function<R(R2)>;

// ---- Object trees -------------------------------------------------------

struct Node2;
struct Node3;

/// A 2D object: a cheap handle to an immutable, shareable tree of shapes and operations, built by
/// the functions of primitives.hpp. Copies share the tree; it may be read from many threads at
/// once. A default-constructed handle is empty and may only be assigned to, tested or destroyed.
/// The last owner frees the tree without deep recursion, so a tree of any depth is freed safely.
class SymbolicObj2 : public TreeHandle<Node2> {
 public:
  using TreeHandle::TreeHandle;
};

/// A 3D object: a cheap handle to an immutable, shareable tree, as SymbolicObj2.
class SymbolicObj3 : public TreeHandle<Node3> {
 public:
  using TreeHandle::TreeHandle;
};

/// A rectangle from corner lo to corner hi, its corners rounded with radius r (see rectR).
struct RectR {
  R r;    ///< Rounding radius, in length units; 0 for sharp corners.
  R2 lo;  ///< One corner.
  R2 hi;  ///< The opposite corner.
};
/// A circle centred at the origin.
struct Circle {
  R r;  ///< Radius, in length units.
};
/// A polygon through the points in order, closed from the last point to the first.
struct PolygonR {
  R r;                     ///< Rounding radius, in length units.
  std::vector<R2> points;  ///< The vertices.
};
/// Everything that is not `obj`.
struct Complement2 {
  SymbolicObj2 obj;  ///< The object turned inside out.
};
/// The union of the objects, their seams rounded with radius r.
struct UnionR2 {
  R r;                             ///< Rounding radius, in length units.
  std::vector<SymbolicObj2> objs;  ///< The members.
};
/// The first object minus the others, the cut edges rounded with radius r.
struct DifferenceR2 {
  R r;                             ///< Rounding radius, in length units.
  std::vector<SymbolicObj2> objs;  ///< The first member and what is cut out of it.
};
/// The part common to all objects, its edges rounded with radius r.
struct IntersectR2 {
  R r;                             ///< Rounding radius, in length units.
  std::vector<SymbolicObj2> objs;  ///< The members.
};
/// `obj` moved by `offset`.
struct Translate2 {
  R2 offset;         ///< The move, in length units.
  SymbolicObj2 obj;  ///< The object moved.
};
/// `obj` scaled about the origin.
struct Scale2 {
  R2 factors;        ///< Scale factor of each axis.
  SymbolicObj2 obj;  ///< The object scaled.
};
/// `obj` rotated counter-clockwise about the origin.
struct Rotate2 {
  R angle;           ///< Angle in radians.
  SymbolicObj2 obj;  ///< The object rotated.
};
/// `obj` grown by d on every side (shrunk for a negative d).
struct Outset2 {
  R d;               ///< The distance, in length units.
  SymbolicObj2 obj;  ///< The object grown.
};
/// A wall of width w centred on the outline of `obj`.
struct Shell2 {
  R w;               ///< Wall width, in length units.
  SymbolicObj2 obj;  ///< The object whose outline is walled.
};
/// A caller's field with its box (see sorvane(Field2, Bounds2)).
struct EmbedBoxedObj2 {
  BoxedField2 boxed;  ///< The field and the box holding its inside.
};

/// A 2D tree node: one of the 2D shapes and operations, in this order (index() counts from 0).
struct Node2
    : std::variant<RectR, Circle, PolygonR, Complement2, UnionR2, DifferenceR2, IntersectR2,
                   Translate2, Scale2, Rotate2, Outset2, Shell2, EmbedBoxedObj2> {
  using variant::variant;
};

/// A box from corner lo to corner hi, its edges rounded with radius r (see rect3R).
struct Rect3R {
  R r;    ///< Rounding radius, in length units; 0 for sharp edges.
  R3 lo;  ///< One corner.
  R3 hi;  ///< The opposite corner.
};
/// A sphere centred at the origin.
struct Sphere {
  R r;  ///< Radius, in length units.
};
/// A cone or cylinder on the z axis from z = 0 to z = h, radius r1 at the bottom and r2 at the
/// top. Note the order: the height comes first (cylinder(r, h) is Cylinder h r r).
struct Cylinder {
  R h;   ///< Height, in length units.
  R r1;  ///< Radius at z = 0.
  R r2;  ///< Radius at z = h.
};
/// Everything that is not `obj`.
struct Complement3 {
  SymbolicObj3 obj;  ///< The object turned inside out.
};
/// The union of the objects, their seams rounded with radius r.
struct UnionR3 {
  R r;                             ///< Rounding radius, in length units.
  std::vector<SymbolicObj3> objs;  ///< The members.
};
/// The first object minus the others, the cut edges rounded with radius r.
struct DifferenceR3 {
  R r;                             ///< Rounding radius, in length units.
  std::vector<SymbolicObj3> objs;  ///< The first member and what is cut out of it.
};
/// The part common to all objects, its edges rounded with radius r.
struct IntersectR3 {
  R r;                             ///< Rounding radius, in length units.
  std::vector<SymbolicObj3> objs;  ///< The members.
};
/// `obj` moved by `offset`.
struct Translate3 {
  R3 offset;         ///< The move, in length units.
  SymbolicObj3 obj;  ///< The object moved.
};
/// `obj` scaled about the origin.
struct Scale3 {
  R3 factors;        ///< Scale factor of each axis.
  SymbolicObj3 obj;  ///< The object scaled.
};
/// `obj` rotated about the fixed axes: by angles.z about z, then angles.y about y, then angles.x
/// about x (see rotate3).
struct Rotate3 {
  R3 angles;         ///< Angles about x, y and z, in radians.
  SymbolicObj3 obj;  ///< The object rotated.
};
/// `obj` rotated about an axis through the origin (see rotate3V).
struct Rotate3V {
  R angle;           ///< Angle in radians, by the right-hand rule about the axis.
  R3 axis;           ///< Direction of the axis; its length does not matter.
  SymbolicObj3 obj;  ///< The object rotated.
};
/// `obj` grown by d on every side (shrunk for a negative d).
struct Outset3 {
  R d;               ///< The distance, in length units.
  SymbolicObj3 obj;  ///< The object grown.
};
/// A wall of width w centred on the surface of `obj`.
struct Shell3 {
  R w;               ///< Wall width, in length units.
  SymbolicObj3 obj;  ///< The object whose surface is walled.
};
/// A caller's field with its box (see sorvane(Field3, Bounds3)).
struct EmbedBoxedObj3 {
  BoxedField3 boxed;  ///< The field and the box holding its inside.
};
/// `profile` extruded along z from 0 to h, the top and bottom edges rounded with radius r.
struct ExtrudeR {
  R r;                   ///< Rounding radius, in length units.
  SymbolicObj2 profile;  ///< The 2D shape extruded.
  R h;                   ///< Height, in length units.
};
/// A twisted extrusion that cannot be meshed yet: its box and field throw sorvane::Error. Use
/// ExtrudeRM with a twist function instead.
struct ExtrudeRotateR {
  R r;                   ///< Rounding radius, in length units.
  R twist;               ///< Twist over the height, in degrees.
  SymbolicObj2 profile;  ///< The 2D shape extruded.
  R h;                   ///< Height, in length units.
};
/// `profile` extruded along z from 0 to the height, each slice at height z twisted, scaled and
/// moved by functions of z (see extrudeRM).
struct ExtrudeRM {
  R r;  ///< Rounding radius, in length units.
  /// Twist at height z, in degrees, clockwise seen from above (+z); none for no twist.
  std::optional<FnRR> twist;
  std::optional<FnRR> scale;  ///< Scale factor at height z; none for 1.
  /// Offset of the slice at height z, in length units; none for no offset.
  std::optional<FnRR2> translate;
  SymbolicObj2 profile;  ///< The 2D shape extruded.
  /// A constant height, or the height at each point (x, y) of the profile.
  Either<R, FnR2R> height;
};
/// `profile` swept around the z axis, its x read as the distance from the axis and its y as z
/// (see rotateExtrude).
struct RotateExtrude {
  R totalAngle;          ///< The sweep, in degrees.
  std::optional<R> cap;  ///< Rounding radius of the ends of a partial sweep, if any.
  /// Offset of the profile: the offset reached at the end of the sweep, or a function of the
  /// angle in degrees.
  Either<R2, FnRR2> translate;
  /// Turn of the profile in degrees: the turn reached at the end of the sweep, or a function of
  /// the angle in degrees.
  Either<R, FnRR> rotate;
  SymbolicObj2 profile;  ///< The 2D shape swept.
};
/// `profile` swept along the outline of `path`.
struct ExtrudeOnEdgeOf {
  SymbolicObj2 profile;  ///< The cross-section swept.
  SymbolicObj2 path;     ///< The 2D object whose outline is followed.
};

/// A 3D tree node: one of the 3D shapes and operations, in this order (index() counts from 0).
struct Node3
    : std::variant<Rect3R, Sphere, Cylinder, Complement3, UnionR3, DifferenceR3, IntersectR3,
                   Translate3, Scale3, Rotate3, Rotate3V, Outset3, Shell3, EmbedBoxedObj3, ExtrudeR,
                   ExtrudeRotateR, ExtrudeRM, RotateExtrude, ExtrudeOnEdgeOf> {
  using variant::variant;
};

/// Wraps one 2D node alternative, such as Circle{1}, in a handle.
template <class Alt>
SymbolicObj2 make2(Alt alt) {
  return SymbolicObj2(std::make_shared<const Node2>(std::move(alt)));
}
/// Wraps one 3D node alternative, such as Sphere{1}, in a handle.
template <class Alt>
SymbolicObj3 make3(Alt alt) {
  return SymbolicObj3(std::make_shared<const Node3>(std::move(alt)));
}

/// Calls f with the root node's alternative of a 2D object, as std::visit does.
template <class F>
decltype(auto) visit(F&& f, const SymbolicObj2& o) {
  return std::visit(std::forward<F>(f), static_cast<const Node2::variant&>(o.node()));
}
/// Calls f with the root node's alternative of a 3D object, as std::visit does.
template <class F>
decltype(auto) visit(F&& f, const SymbolicObj3& o) {
  return std::visit(std::forward<F>(f), static_cast<const Node3::variant&>(o.node()));
}

// ---- Discrete geometry --------------------------------------------------

/// An outline: points in order; a closed outline ends at its first point.
using Polyline = std::vector<R2>;
/// A triangle of a mesh, its corners counter-clockwise seen from outside.
struct Triangle {
  /// The corners.
  /// @{
  R3 a, b, c;
  /// @}
};
/// A triangle mesh.
using TriangleMesh = std::vector<Triangle>;
/// A triangle with a unit normal at each corner.
struct NormedTriangle {
  /// The corners, each as (point, unit normal).
  /// @{
  std::pair<R3, R3> a, b, c;
  /// @}
};
/// A mesh of triangles with corner normals.
using NormedTriangleMesh = std::vector<NormedTriangle>;
/// A triangle of the plane.
struct Triangle2 {
  /// The corners.
  /// @{
  R2 a, b, c;
  /// @}
};

// ---- Text forms ---------------------------------------------------------

/// The object's text form, as a constructor expression such as `Cylinder 5.0 2.0 2.0`: in
/// parentheses when prec is above 10 (use 0 for text alone and 11 for a field of a larger
/// expression), followed by `rest`.
/// @{
std::string showsPrec(int prec, const SymbolicObj2& o, std::string rest = {});
std::string showsPrec(int prec, const SymbolicObj3& o, std::string rest = {});
/// @}
/// The object's text form alone: showsPrec(0, o).
/// @{
std::string show(const SymbolicObj2& o);
std::string show(const SymbolicObj3& o);
/// @}
/// The text form of a list of objects, "[a,b]", followed by `rest`.
/// @{
std::string showList(const std::vector<SymbolicObj2>& os, std::string rest = {});
std::string showList(const std::vector<SymbolicObj3>& os, std::string rest = {});
/// @}
/// Appends showsPrec(prec, o) to `out`.
/// @{
void appendShow(std::string& out, int prec, const SymbolicObj2& o);
void appendShow(std::string& out, int prec, const SymbolicObj3& o);

/// @}
}  // namespace sorvane
