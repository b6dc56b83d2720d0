// Constructor functions and the Object interface over 2D and 3D object trees.
#include "sorvane/primitives.hpp"

#include <utility>

namespace sorvane {

namespace {
// The one radius of the sharp Boolean operations.
constexpr R kSharp = 0.0;
}  // namespace

// The argument goes into the node as it comes, so a zero, negative or NaN radius raises no error
// at this point; code that walks the tree has to cope with it.
SymbolicObj3 sphere(R radius) { return make3(Sphere{radius}); }
SymbolicObj3 rect3R(R r, R3 lo, R3 hi) { return make3(Rect3R{r, lo, hi}); }
// Cylinder takes the height first, while the parameters here end with it: cylinder2(3, 1, 10)
// builds Cylinder{10, 3, 1}. All three are of type R, so a mix-up in the order would still
// compile.
SymbolicObj3 cylinder2(R r1, R r2, R h) { return make3(Cylinder{h, r1, r2}); }
// Equal radii at both ends make the cone a straight cylinder, so cylinder(2, 5) gives the same
// node as cylinder2(2, 2, 5).
SymbolicObj3 cylinder(R r, R h) { return make3(Cylinder{h, r, r}); }

SymbolicObj2 circle(R radius) { return make2(Circle{radius}); }
SymbolicObj2 rectR(R r, R2 lo, R2 hi) { return make2(RectR{r, lo, hi}); }
SymbolicObj2 polygonR(R r, std::vector<R2> points) { return make2(PolygonR{r, std::move(points)}); }

SymbolicObj3 extrudeR(R r, SymbolicObj2 profile, R h) {
  return make3(ExtrudeR{r, std::move(profile), h});
}
SymbolicObj3 extrudeRotateR(R r, R twist, SymbolicObj2 profile, R h) {
  return make3(ExtrudeRotateR{r, twist, std::move(profile), h});
}
// An absent twist, scale or translate stays an empty optional in the node; no default is filled
// in, so readers of the node must handle the empty case.
SymbolicObj3 extrudeRM(R r, std::optional<FnRR> twist, std::optional<FnRR> scale,
                       std::optional<FnRR2> translate, SymbolicObj2 profile,
                       Either<R, FnR2R> height) {
  return make3(ExtrudeRM{r, std::move(twist), std::move(scale), std::move(translate),
                         std::move(profile), std::move(height)});
}
SymbolicObj3 rotateExtrude(R totalAngle, std::optional<R> cap, Either<R2, FnRR2> translate,
                           Either<R, FnRR> rotate, SymbolicObj2 profile) {
  return make3(
      RotateExtrude{totalAngle, cap, std::move(translate), std::move(rotate), std::move(profile)});
}
// Both arguments have the same type, so the compiler can't catch a swap: the profile comes first,
// then the path.
SymbolicObj3 extrudeOnEdgeOf(SymbolicObj2 profile, SymbolicObj2 path) {
  return make3(ExtrudeOnEdgeOf{std::move(profile), std::move(path)});
}
SymbolicObj3 rotate3(R3 angles, SymbolicObj3 obj) { return make3(Rotate3{angles, std::move(obj)}); }
SymbolicObj3 rotate3V(R angle, R3 axis, SymbolicObj3 obj) {
  return make3(Rotate3V{angle, axis, std::move(obj)});
}
SymbolicObj2 rotate(R angle, SymbolicObj2 obj) { return make2(Rotate2{angle, std::move(obj)}); }

// The overloads from here to sorvane are also picked by static_cast to exact function pointer
// types in makeObjectInstance, so changing a parameter, say to a const reference, breaks that
// table.
SymbolicObj2 complement(SymbolicObj2 obj) { return make2(Complement2{std::move(obj)}); }
SymbolicObj3 complement(SymbolicObj3 obj) { return make3(Complement3{std::move(obj)}); }
SymbolicObj2 unionR(R r, std::vector<SymbolicObj2> objs) {
  return make2(UnionR2{r, std::move(objs)});
}
SymbolicObj3 unionR(R r, std::vector<SymbolicObj3> objs) {
  return make3(UnionR3{r, std::move(objs)});
}
// List order matters: {a, b, c} means a minus b and c, so the members must not be sorted or
// regrouped on the way.
SymbolicObj2 differenceR(R r, std::vector<SymbolicObj2> objs) {
  return make2(DifferenceR2{r, std::move(objs)});
}
SymbolicObj3 differenceR(R r, std::vector<SymbolicObj3> objs) {
  return make3(DifferenceR3{r, std::move(objs)});
}
SymbolicObj2 intersectR(R r, std::vector<SymbolicObj2> objs) {
  return make2(IntersectR2{r, std::move(objs)});
}
SymbolicObj3 intersectR(R r, std::vector<SymbolicObj3> objs) {
  return make3(IntersectR3{r, std::move(objs)});
}
SymbolicObj2 translate(R2 offset, SymbolicObj2 obj) {
  return make2(Translate2{offset, std::move(obj)});
}
SymbolicObj3 translate(R3 offset, SymbolicObj3 obj) {
  return make3(Translate3{offset, std::move(obj)});
}
SymbolicObj2 scale(R2 factors, SymbolicObj2 obj) { return make2(Scale2{factors, std::move(obj)}); }
SymbolicObj3 scale(R3 factors, SymbolicObj3 obj) { return make3(Scale3{factors, std::move(obj)}); }
SymbolicObj2 outset(R d, SymbolicObj2 obj) { return make2(Outset2{d, std::move(obj)}); }
SymbolicObj3 outset(R d, SymbolicObj3 obj) { return make3(Outset3{d, std::move(obj)}); }
SymbolicObj2 shell(R w, SymbolicObj2 obj) { return make2(Shell2{w, std::move(obj)}); }
SymbolicObj3 shell(R w, SymbolicObj3 obj) { return make3(Shell3{w, std::move(obj)}); }
// The inner braces build the boxed object from field and box, the outer ones the node around it.
// The box is taken on the caller's word and not compared with the field.
SymbolicObj2 sorvane(Field2 f, Bounds2 box) { return make2(EmbedBoxedObj2{{std::move(f), box}}); }
SymbolicObj3 sorvane(Field3 f, Bounds3 box) { return make3(EmbedBoxedObj3{{std::move(f), box}}); }

// The trailing underscore is needed because union is a C++ keyword. The result is an ordinary
// UnionR2 node with radius 0, so code that handles rounded unions meets sharp ones too.
SymbolicObj2 union_(std::vector<SymbolicObj2> objs) { return unionR(kSharp, std::move(objs)); }
SymbolicObj3 union_(std::vector<SymbolicObj3> objs) { return unionR(kSharp, std::move(objs)); }
SymbolicObj2 difference(std::vector<SymbolicObj2> objs) {
  return differenceR(kSharp, std::move(objs));
}
SymbolicObj3 difference(std::vector<SymbolicObj3> objs) {
  return differenceR(kSharp, std::move(objs));
}
// An empty list gets no special case here or in intersectR; it is handed on as a node without
// members.
SymbolicObj2 intersect(std::vector<SymbolicObj2> objs) {
  return intersectR(kSharp, std::move(objs));
}
SymbolicObj3 intersect(std::vector<SymbolicObj3> objs) {
  return intersectR(kSharp, std::move(objs));
}

}  // namespace sorvane
