// Tests of the constructor functions and the Object interface.
#include "sorvane/primitives.hpp"

#include <cmath>
#include <vector>

#include "test_util.hpp"

namespace sorvane {
namespace {

using testing::sameBox;

// A copy of the node's alternative: the object built in the call may die with it.
template <class Alt>
Alt as(const SymbolicObj2& o) {
  // Throws std::bad_variant_access when the object holds another alternative, so asking for the
  // wrong type fails the test. As the result is a value, callers can bind it to a const reference,
  // which keeps it alive.
  return std::get<Alt>(o.node());
}
template <class Alt>
Alt as(const SymbolicObj3& o) {
  return std::get<Alt>(o.node());
}

TEST(Primitives, CylinderArgumentOrders) {
  // The call takes both radii and then the height, while the node stores the height apart. Three
  // different numbers make a mix-up visible. The plain cylinder takes radius, then height, and
  // stores the radius twice.
  const auto& cone = as<Cylinder>(cylinder2(1, 2, 5));
  EXPECT_EQ(cone.h, 5);
  EXPECT_EQ(cone.r1, 1);
  EXPECT_EQ(cone.r2, 2);
  const auto& rod = as<Cylinder>(cylinder(3, 7));
  EXPECT_EQ(rod.h, 7);
  EXPECT_EQ(rod.r1, 3);
  EXPECT_EQ(rod.r2, 3);
  // Radius 1 at z = 0, radius 2 at z = 5.
  Field3 f = getSorvane3(cylinder2(1, 2, 5));
  // Both points lie on a rim of the cone, where the field is zero. With the radii swapped, (1, 0,
  // 0) would lie inside the base and not on its rim.
  EXPECT_NEAR(f({1, 0, 0}), 0, 1e-15);
  EXPECT_NEAR(f({2, 0, 5}), 0, 1e-15);
}

TEST(Primitives, ConstructorsStoreArgumentsInOrder) {
  const SymbolicObj2 c = circle(1.5);
  const SymbolicObj3 s = sphere(2.5);
  EXPECT_EQ(as<Circle>(c).r, 1.5);
  EXPECT_EQ(as<Sphere>(s).r, 2.5);

  const auto& box = as<Rect3R>(rect3R(0.5, {1, 2, 3}, {4, 5, 6}));
  EXPECT_EQ(box.r, 0.5);
  EXPECT_EQ(box.lo, (R3{1, 2, 3}));
  EXPECT_EQ(box.hi, (R3{4, 5, 6}));
  const auto& rect = as<RectR>(rectR(0.25, {3, 1}, {0, 4}));  // reversed corners kept
  EXPECT_EQ(rect.r, 0.25);
  EXPECT_EQ(rect.lo, (R2{3, 1}));
  EXPECT_EQ(rect.hi, (R2{0, 4}));
  const auto& poly = as<PolygonR>(polygonR(2, {{0, 0}, {1, 0}, {0, 1}}));
  EXPECT_EQ(poly.r, 2);
  ASSERT_EQ(poly.points.size(), 3u);
  EXPECT_EQ(poly.points[1], (R2{1, 0}));

  const auto& ex = as<ExtrudeR>(extrudeR(0.1, c, 4));
  EXPECT_EQ(ex.r, 0.1);
  // Equal addresses mean the very same node, not just an equal one. Passing an object into a
  // constructor and copying the result out again both keep sharing it.
  EXPECT_EQ(&ex.profile.node(), &c.node());
  EXPECT_EQ(ex.h, 4);
  const auto& exr = as<ExtrudeRotateR>(extrudeRotateR(0.1, 30, c, 4));
  EXPECT_EQ(exr.r, 0.1);
  EXPECT_EQ(exr.twist, 30);
  EXPECT_EQ(exr.h, 4);

  const auto& rm =
      as<ExtrudeRM>(extrudeRM(0.2, FnRR([](R z) { return z; }), std::nullopt, FnRR2([](R z) {
                                return R2{z, 1};
                              }),
                              c, FnR2R([](R2 p) { return p.x; })));
  EXPECT_EQ(rm.r, 0.2);
  // Stops the test if either optional is empty, since both are dereferenced below.
  ASSERT_TRUE(rm.twist && rm.translate);
  EXPECT_EQ((*rm.twist)(3), 3);
  EXPECT_FALSE(rm.scale);
  EXPECT_EQ((*rm.translate)(2).y, 1);
  // Index 1 is the function alternative of the height; a constant would give index 0.
  EXPECT_EQ(rm.height.index(), 1u);

  const auto& sw = as<RotateExtrude>(rotateExtrude(270, 0.5, R2{1, 2}, R{45}, c));
  EXPECT_EQ(sw.totalAngle, 270);
  EXPECT_EQ(sw.cap, 0.5);
  // Alternative 0 holds the constant form, and std::get would throw if the value had been stored
  // as a function.
  EXPECT_EQ(std::get<0>(sw.translate), (R2{1, 2}));
  EXPECT_EQ(std::get<0>(sw.rotate), 45);
  EXPECT_EQ(&sw.profile.node(), &c.node());

  const SymbolicObj2 path = circle(5);
  // Both arguments are 2D objects, so the compiler cannot catch a swap; only the node addresses
  // tell the profile from the path.
  const auto& edge = as<ExtrudeOnEdgeOf>(extrudeOnEdgeOf(c, path));
  EXPECT_EQ(&edge.profile.node(), &c.node());
  EXPECT_EQ(&edge.path.node(), &path.node());

  const auto& r3 = as<Rotate3>(rotate3({0.1, 0.2, 0.3}, s));
  EXPECT_EQ(r3.angles, (R3{0.1, 0.2, 0.3}));
  const auto& rv = as<Rotate3V>(rotate3V(0.7, {0, 0, 2}, s));
  EXPECT_EQ(rv.angle, 0.7);
  EXPECT_EQ(rv.axis, (R3{0, 0, 2}));  // not normalised
  EXPECT_EQ(as<Rotate2>(rotate(0.4, c)).angle, 0.4);
}

TEST(Primitives, ObjectOperations) {
  const SymbolicObj2 a = circle(1), b = circle(2);
  const SymbolicObj3 s = sphere(1), t = sphere(2);
  EXPECT_EQ(&as<Complement2>(complement(a)).obj.node(), &a.node());
  EXPECT_EQ(&as<Complement3>(complement(s)).obj.node(), &s.node());
  EXPECT_EQ(as<UnionR2>(unionR(0.5, {a, b})).r, 0.5);
  EXPECT_EQ(as<DifferenceR3>(differenceR(0.25, {s, t})).objs.size(), 2u);
  // The first object is the one the others are subtracted from, so its position matters and not
  // just the count.
  EXPECT_EQ(&as<DifferenceR3>(differenceR(0.25, {s, t})).objs[0].node(), &s.node());
  EXPECT_EQ(as<IntersectR2>(intersectR(2, {a})).r, 2);
  EXPECT_EQ(as<Translate2>(translate(R2{1, -2}, a)).offset, (R2{1, -2}));
  EXPECT_EQ(as<Translate3>(translate(R3{1, 2, 3}, s)).offset, (R3{1, 2, 3}));
  EXPECT_EQ(as<Scale2>(scale(R2{0, -1}, a)).factors, (R2{0, -1}));  // zero kept
  EXPECT_EQ(as<Scale3>(scale(R3{2, 0, 1}, s)).factors, (R3{2, 0, 1}));
  // A negative distance is stored as given, with no clamping to zero.
  EXPECT_EQ(as<Outset3>(outset(-0.5, s)).d, -0.5);
  EXPECT_EQ(as<Shell2>(shell(0.1, a)).w, 0.1);
  EXPECT_TRUE(sameBox(Bounds3{{-1, -1, -1}, {1, 1, 1}}, getBox(s)));
  // The point is 3 from the centre and the radius is 1, so the field is 3 - 1 = 2, positive
  // outside.
  EXPECT_EQ(getSorvane(a)({3, 0}), 2);
}

TEST(Primitives, SharpBooleansUseRadiusZero) {
  const SymbolicObj3 s = sphere(1), t = sphere(2);
  const auto& u = as<UnionR3>(union_({s, t}));
  EXPECT_EQ(u.r, 0.0);
  // The comparison above would accept minus zero as well, so the sign is checked separately.
  EXPECT_FALSE(std::signbit(u.r));
  ASSERT_EQ(u.objs.size(), 2u);
  EXPECT_EQ(&u.objs[0].node(), &s.node());
  EXPECT_EQ(&u.objs[1].node(), &t.node());
  // The element type is spelled out because empty braces would match the 2D and the 3D overload
  // alike.
  EXPECT_TRUE(as<UnionR3>(union_(std::vector<SymbolicObj3>{})).objs.empty());
  EXPECT_EQ(as<DifferenceR2>(difference({circle(2), circle(1)})).r, 0.0);
  EXPECT_EQ(as<IntersectR3>(intersect({s})).r, 0.0);
  // The origin is 2 deep in the large circle (-2) and 1 deep in the one cut away, which counts as
  // +1 after negation. The larger value wins, so the hole reads as outside by 1.
  EXPECT_EQ(getSorvane(difference({circle(2), circle(1)}))({0, 0}), 1);
}

TEST(Primitives, EmbeddedFieldsAndBoxes) {
  Field2 f([](R2 p) { return p.x; });
  // The x bounds are reversed, 3 before 0, to show that the box comes back as given, without
  // sorting.
  Bounds2 b{{3, 1}, {0, 4}};
  SymbolicObj2 o = sorvane(f, b);
  // Pins the position of this alternative in the variant; adding one before it would change the
  // number. The 3D case below is pinned at 13 in the same way.
  EXPECT_EQ(o.index(), 12u);
  EXPECT_TRUE(sameBox(b, getBox(o)));
  // The same implementation pointer comes back, so the caller's function is returned without
  // another wrapper around it.
  EXPECT_EQ(getSorvane(o).impl(), f.impl());

  Field3 g([](R3 p) { return p.z; });
  Bounds3 c{{0, 0, 0}, {1, 1, 1}};
  SymbolicObj3 q = sorvane::sorvane(g, c);
  EXPECT_EQ(q.index(), 13u);
  EXPECT_TRUE(sameBox(c, getBox(q)));
  EXPECT_EQ(getSorvane(q).impl(), g.impl());
}

// Code written against the interface record works for both dimensions.
template <class Obj, class Vec, class Bounds, class Field>
R generic(const Object<Obj, Vec, Bounds, Field>& ops, Obj unit, Vec shift, Vec at) {
  // shift serves both as the offset and as the scale factors, so it must have no zero component.
  // The callers pass ones, which makes the scaling neutral.
  Obj o = ops.shell(0.5, ops.outset(1, ops.scale(shift, ops.translate(shift, unit))));
  // Goes through the boolean slots without changing the value: removing the complement of o from o
  // leaves o, and so does intersecting that with o.
  o = ops.intersectR(0, {ops.differenceR(0, {ops.unionR(0, {o}), ops.complement(o)}), o});
  (void)ops.getBox(o);
  return ops.getSorvane(o)(at);
}

TEST(Primitives, InterfaceRecordSlots) {
  R v2 = generic(kObject2, circle(1), R2{1, 1}, R2{2, 2});
  R v3 = generic(kObject3, sphere(1), R3{1, 1, 1}, R3{2, 2, 2});
  // Translated to (1, 1) and scaled by 1: the unit object about (1, 1), grown to
  // radius 2, as a shell of width 0.5 about that outline.
  EXPECT_NEAR(v2, std::fabs(std::sqrt(2.0) - 2) - 0.25, 1e-15);
  // The point is sqrt(3), about 1.732, from the centre. That is 0.268 inside the radius of 2, and
  // taking off half the shell's width leaves about 0.018, just outside the shell.
  EXPECT_NEAR(v3, std::fabs(std::sqrt(3.0) - 2) - 0.25, 1e-15);
  // The lookup by type must return the record itself and not a copy, and must do so at compile
  // time.
  static_assert(&objectInstance<SymbolicObj2>() == &kObject2);
  static_assert(&objectInstance<SymbolicObj3>() == &kObject3);
  SymbolicObj2 e = kObject2.sorvane(Field2([](R2) { return -1.0; }), Bounds2{{0, 0}, {1, 1}});
  // The box does not limit the field: (5, 5) lies far outside the unit box, yet the function's own
  // value is returned.
  EXPECT_EQ(getSorvane2(e)({5, 5}), -1);
}

}  // namespace
}  // namespace sorvane
