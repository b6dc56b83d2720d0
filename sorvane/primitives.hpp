/// @file
/// The functions that build 2D and 3D objects, and the operations common to both.
///
/// Every function builds one node and stores its arguments unchanged; nothing is checked or
/// evaluated until the object is boxed, meshed or outlined. Lengths are in the caller's unit;
/// the angles of rotate, rotate3 and rotate3V are radians, those of the extrusions degrees.
#pragma once

#include <optional>
#include <vector>

#include "sorvane/definitions.hpp"
#include "sorvane/object_util/get_box.hpp"
#include "sorvane/object_util/get_sorvane.hpp"
#include "sorvane/pack.hpp"

namespace sorvane {

/// A sphere of the radius, centred at the origin.
SymbolicObj3 sphere(R radius);
/// A box between the corners lo and hi, its edges rounded with radius r (0 for sharp edges).
/// Note the order: the rounding radius comes first, then two opposite corners (not a size):
/// `rect3R(0, {0, 0, 0}, {10, 20, 5})` is a 10 x 20 x 5 box at the origin.
SymbolicObj3 rect3R(R r, R3 lo, R3 hi);
/// A cone on the z axis from radius r1 at z = 0 to radius r2 at z = h. Its node is
/// Cylinder{h, r1, r2}, the height first.
SymbolicObj3 cylinder2(R r1, R r2, R h);
/// A cylinder of radius r on the z axis from z = 0 to z = h (the radius first).
SymbolicObj3 cylinder(R r, R h);

/// A circle of the radius, centred at the origin.
SymbolicObj2 circle(R radius);
/// A rectangle between the corners lo and hi, its corners rounded with radius r (0 for sharp
/// corners). The rounding radius comes first, then two opposite corners.
SymbolicObj2 rectR(R r, R2 lo, R2 hi);
/// A polygon through the points in order, closed from the last back to the first, its corners
/// rounded with radius r. Its box and field throw sorvane::Error when there are no points.
SymbolicObj2 polygonR(R r, std::vector<R2> points);

/// The profile extruded along z from 0 to h, the edges of its top and bottom rounded with
/// radius r.
SymbolicObj3 extrudeR(R r, SymbolicObj2 profile, R h);
/// A twisted extrusion (twist in degrees over the height h) that cannot be meshed yet: its box
/// and field throw sorvane::Error. Use extrudeRM with a twist function instead.
SymbolicObj3 extrudeRotateR(R r, R twist, SymbolicObj2 profile, R h);
/// The profile extruded along z from 0 to the height, the slice at height z turned, scaled and
/// moved by functions of z.
/// @param r rounding radius of the top and bottom edges, in length units.
/// @param twist turn of the slice at height z, in degrees, clockwise seen from above (+z);
/// none for no turn.
/// @param scale scale factor of the slice at height z; none for 1.
/// @param translate offset of the slice at height z; none for no offset.
/// @param profile the 2D shape extruded.
/// @param height a constant height, or a function giving the height at each point (x, y).
SymbolicObj3 extrudeRM(R r, std::optional<FnRR> twist, std::optional<FnRR> scale,
                       std::optional<FnRR2> translate, SymbolicObj2 profile,
                       Either<R, FnR2R> height);
/// The profile swept around the z axis, its x read as the distance from the axis and its y as z.
/// @param totalAngle the sweep in degrees, counter-clockwise from the x axis; 360 for a whole
/// turn, more for a coil. Not finite, or too many turns, makes its field throw sorvane::Error.
/// @param cap with a value, both ends of the sweep are cut off flat and their edges rounded with
/// this radius; without one, the sweep ends where its angle does.
/// @param translate offset (along the radius, along z) of the profile: a constant is the offset
/// reached at the end of the sweep, growing evenly with the angle (a helix); a function gives it
/// at each angle, in degrees.
/// @param rotate turn of the profile in its own plane, in degrees: a constant is the turn reached
/// at the end of the sweep, growing evenly with the angle; a function gives it at each angle, in
/// degrees.
/// @param profile the 2D shape swept.
SymbolicObj3 rotateExtrude(R totalAngle, std::optional<R> cap, Either<R2, FnRR2> translate,
                           Either<R, FnRR> rotate, SymbolicObj2 profile);
/// The profile swept along the outline of the 2D object `path`.
SymbolicObj3 extrudeOnEdgeOf(SymbolicObj2 profile, SymbolicObj2 path);
/// The object turned about the fixed axes through the origin: by angles.z about z first, then
/// angles.y about y, then angles.x about x. Angles in radians (the script's `rotate` takes
/// degrees), by the right-hand rule.
SymbolicObj3 rotate3(R3 angles, SymbolicObj3 obj);
/// The object turned by `angle` radians about the axis through the origin along `axis` (of any
/// length other than 0), by the right-hand rule.
SymbolicObj3 rotate3V(R angle, R3 axis, SymbolicObj3 obj);
/// The object turned counter-clockwise about the origin by `angle` radians.
SymbolicObj2 rotate(R angle, SymbolicObj2 obj);

/// Everything that is not the object: its field negated.
/// @{
SymbolicObj2 complement(SymbolicObj2 obj);
SymbolicObj3 complement(SymbolicObj3 obj);
/// @}
/// The union of the objects, the seams where they meet rounded with radius r (0 for sharp). A
/// rounded union may bulge slightly past faces of its members that lie in one plane. Its box
/// and field throw sorvane::Error for an empty list.
/// @{
SymbolicObj2 unionR(R r, std::vector<SymbolicObj2> objs);
SymbolicObj3 unionR(R r, std::vector<SymbolicObj3> objs);
/// @}
/// The first object minus all the others, the cut edges rounded with radius r.
/// @{
SymbolicObj2 differenceR(R r, std::vector<SymbolicObj2> objs);
SymbolicObj3 differenceR(R r, std::vector<SymbolicObj3> objs);
/// @}
/// The part that all the objects share, its edges rounded with radius r.
/// @{
SymbolicObj2 intersectR(R r, std::vector<SymbolicObj2> objs);
SymbolicObj3 intersectR(R r, std::vector<SymbolicObj3> objs);
/// @}
/// The object moved by `offset`.
/// @{
SymbolicObj2 translate(R2 offset, SymbolicObj2 obj);
SymbolicObj3 translate(R3 offset, SymbolicObj3 obj);
/// @}
/// The object scaled about the origin by a factor per axis.
/// @{
SymbolicObj2 scale(R2 factors, SymbolicObj2 obj);
SymbolicObj3 scale(R3 factors, SymbolicObj3 obj);
/// @}
/// The object grown by d on every side (shrunk for a negative d).
/// @{
SymbolicObj2 outset(R d, SymbolicObj2 obj);
SymbolicObj3 outset(R d, SymbolicObj3 obj);
/// @}
/// A wall of total width w centred on the object's boundary.
/// @{
SymbolicObj2 shell(R w, SymbolicObj2 obj);
SymbolicObj3 shell(R w, SymbolicObj3 obj);
/// @}
/// The object's bounding box (see getBox2, getBox3).
/// @{
inline Bounds2 getBox(const SymbolicObj2& obj) { return getBox2(obj); }
inline Bounds3 getBox(const SymbolicObj3& obj) { return getBox3(obj); }
/// @}
/// The object's field (see getSorvane2, getSorvane3).
/// @{
inline Field2 getSorvane(const SymbolicObj2& obj) { return getSorvane2(obj); }
inline Field3 getSorvane(const SymbolicObj3& obj) { return getSorvane3(obj); }
/// @}
/// An object from the caller's own field and a box that holds all of its inside; the box is
/// where meshing and outlining sample. The field must be safe to call from many threads.
/// @{
SymbolicObj2 sorvane(Field2 f, Bounds2 box);
SymbolicObj3 sorvane(Field3 f, Bounds3 box);

/// @}
/// The sharp union: unionR(0, objs).
/// @{
SymbolicObj2 union_(std::vector<SymbolicObj2> objs);
SymbolicObj3 union_(std::vector<SymbolicObj3> objs);
/// @}
/// The sharp difference: differenceR(0, objs), the first object minus the others.
/// @{
SymbolicObj2 difference(std::vector<SymbolicObj2> objs);
SymbolicObj3 difference(std::vector<SymbolicObj3> objs);
/// @}
/// The sharp intersection: intersectR(0, objs).
/// @{
SymbolicObj2 intersect(std::vector<SymbolicObj2> objs);
SymbolicObj3 intersect(std::vector<SymbolicObj3> objs);

/// @}
/// The operations common to 2D and 3D objects, as a record of functions, for code generic over
/// the dimension.
template <class Obj, class Vec, class Bounds, class Field>
struct Object {
  Obj (*complement)(Obj);                   ///< complement
  Obj (*unionR)(R, std::vector<Obj>);       ///< unionR
  Obj (*differenceR)(R, std::vector<Obj>);  ///< differenceR
  Obj (*intersectR)(R, std::vector<Obj>);   ///< intersectR
  Obj (*translate)(Vec, Obj);               ///< translate
  Obj (*scale)(Vec, Obj);                   ///< scale
  Obj (*outset)(R, Obj);                    ///< outset
  Obj (*shell)(R, Obj);                     ///< shell
  Bounds (*getBox)(const Obj&);             ///< getBox
  Field (*getSorvane)(const Obj&);          ///< getSorvane
  Obj (*sorvane)(Field, Bounds);            ///< sorvane
};

/// The operations of 2D objects.
using Object2 = Object<SymbolicObj2, R2, Bounds2, Field2>;
/// The operations of 3D objects.
using Object3 = Object<SymbolicObj3, R3, Bounds3, Field3>;

/// The record of the library's functions for one object type.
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
/// The operations of 2D objects.
inline constexpr Object2 kObject2 = makeObjectInstance<SymbolicObj2, R2, Bounds2, Field2>();
/// The operations of 3D objects.
inline constexpr Object3 kObject3 = makeObjectInstance<SymbolicObj3, R3, Bounds3, Field3>();

/// kObject2 or kObject3, for SymbolicObj2 or SymbolicObj3.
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
