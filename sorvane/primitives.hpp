// Constructor functions and the Object interface over 2D and 3D object trees.
#pragma once

#include <optional>
#include <vector>

#include "sorvane/definitions.hpp"
#include "sorvane/object_util/get_box.hpp"
#include "sorvane/object_util/get_sorvane.hpp"
#include "sorvane/pack.hpp"

namespace sorvane {

// Every function builds one node and stores its arguments unchanged; nothing
// is checked or evaluated.

// 3D primitives.
SymbolicObj3 sphere(R radius);
SymbolicObj3 rect3R(R r, R3 lo, R3 hi);
// A cone from radius r1 at z = 0 to r2 at z = h: Cylinder h r1 r2.
SymbolicObj3 cylinder2(R r1, R r2, R h);
SymbolicObj3 cylinder(R r, R h);

// 2D primitives.
SymbolicObj2 circle(R radius);
SymbolicObj2 rectR(R r, R2 lo, R2 hi);
SymbolicObj2 polygonR(R r, std::vector<R2> points);

// Extrusions and rotations.
SymbolicObj3 extrudeR(R r, SymbolicObj2 profile, R h);
SymbolicObj3 extrudeRotateR(R r, R twist, SymbolicObj2 profile, R h);
SymbolicObj3 extrudeRM(R r, std::optional<FnRR> twist, std::optional<FnRR> scale,
                       std::optional<FnRR2> translate, SymbolicObj2 profile,
                       Either<R, FnR2R> height);
SymbolicObj3 rotateExtrude(R totalAngle, std::optional<R> cap, Either<R2, FnRR2> translate,
                           Either<R, FnRR> rotate, SymbolicObj2 profile);
SymbolicObj3 extrudeOnEdgeOf(SymbolicObj2 profile, SymbolicObj2 path);
SymbolicObj3 rotate3(R3 angles, SymbolicObj3 obj);
SymbolicObj3 rotate3V(R angle, R3 axis, SymbolicObj3 obj);
SymbolicObj2 rotate(R angle, SymbolicObj2 obj);

// The operations of Object, for either dimension.
SymbolicObj2 complement(SymbolicObj2 obj);
SymbolicObj3 complement(SymbolicObj3 obj);
SymbolicObj2 unionR(R r, std::vector<SymbolicObj2> objs);
SymbolicObj3 unionR(R r, std::vector<SymbolicObj3> objs);
// The first member minus the rest.
SymbolicObj2 differenceR(R r, std::vector<SymbolicObj2> objs);
SymbolicObj3 differenceR(R r, std::vector<SymbolicObj3> objs);
SymbolicObj2 intersectR(R r, std::vector<SymbolicObj2> objs);
SymbolicObj3 intersectR(R r, std::vector<SymbolicObj3> objs);
SymbolicObj2 translate(R2 offset, SymbolicObj2 obj);
SymbolicObj3 translate(R3 offset, SymbolicObj3 obj);
SymbolicObj2 scale(R2 factors, SymbolicObj2 obj);
SymbolicObj3 scale(R3 factors, SymbolicObj3 obj);
SymbolicObj2 outset(R d, SymbolicObj2 obj);
SymbolicObj3 outset(R d, SymbolicObj3 obj);
SymbolicObj2 shell(R w, SymbolicObj2 obj);
SymbolicObj3 shell(R w, SymbolicObj3 obj);
inline Bounds2 getBox(const SymbolicObj2& obj) { return getBox2(obj); }
inline Bounds3 getBox(const SymbolicObj3& obj) { return getBox3(obj); }
inline Field2 getSorvane(const SymbolicObj2& obj) { return getSorvane2(obj); }
inline Field3 getSorvane(const SymbolicObj3& obj) { return getSorvane3(obj); }
// An object from a caller's field function and its box.
SymbolicObj2 sorvane(Field2 f, Bounds2 box);
SymbolicObj3 sorvane(Field3 f, Bounds3 box);

// Sharp Boolean operations: radius 0.
SymbolicObj2 union_(std::vector<SymbolicObj2> objs);
SymbolicObj3 union_(std::vector<SymbolicObj3> objs);
SymbolicObj2 difference(std::vector<SymbolicObj2> objs);
SymbolicObj3 difference(std::vector<SymbolicObj3> objs);
SymbolicObj2 intersect(std::vector<SymbolicObj2> objs);
SymbolicObj3 intersect(std::vector<SymbolicObj3> objs);

// The Object interface as a record of its eleven operations, in slot order.
template <class Obj, class Vec, class Bounds, class Field>
struct Object {
  Obj (*complement)(Obj);
  Obj (*unionR)(R, std::vector<Obj>);
  Obj (*differenceR)(R, std::vector<Obj>);
  Obj (*intersectR)(R, std::vector<Obj>);
  Obj (*translate)(Vec, Obj);
  Obj (*scale)(Vec, Obj);
  Obj (*outset)(R, Obj);
  Obj (*shell)(R, Obj);
  Bounds (*getBox)(const Obj&);
  Field (*getSorvane)(const Obj&);
  Obj (*sorvane)(Field, Bounds);
};

using Object2 = Object<SymbolicObj2, R2, Bounds2, Field2>;
using Object3 = Object<SymbolicObj3, R3, Bounds3, Field3>;

// The two instances.
template <class Obj, class Vec, class Bounds, class Field>
constexpr Object<Obj, Vec, Bounds, Field> makeObjectInstance() {
  return {static_cast<Obj (*)(Obj)>(complement),
          static_cast<Obj (*)(R, std::vector<Obj>)>(unionR),
          static_cast<Obj (*)(R, std::vector<Obj>)>(differenceR),
          static_cast<Obj (*)(R, std::vector<Obj>)>(intersectR),
          static_cast<Obj (*)(Vec, Obj)>(translate),
          static_cast<Obj (*)(Vec, Obj)>(scale),
          static_cast<Obj (*)(R, Obj)>(outset),
          static_cast<Obj (*)(R, Obj)>(shell),
          static_cast<Bounds (*)(const Obj&)>(getBox),
          static_cast<Field (*)(const Obj&)>(getSorvane),
          static_cast<Obj (*)(Field, Bounds)>(sorvane)};
}
inline constexpr Object2 kObject2 = makeObjectInstance<SymbolicObj2, R2, Bounds2, Field2>();
inline constexpr Object3 kObject3 = makeObjectInstance<SymbolicObj3, R3, Bounds3, Field3>();

// The instance of an object type.
template <class Obj>
constexpr const auto& objectInstance() {
  if constexpr (std::is_same_v<Obj, SymbolicObj2>) {
    return kObject2;
  } else {
    static_assert(std::is_same_v<Obj, SymbolicObj3>);
    return kObject3;
  }
}

}  // namespace sorvane
