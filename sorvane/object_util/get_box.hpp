/// @file
/// Axis-aligned bounding boxes of 2D and 3D objects.
#pragma once

#include "sorvane/definitions.hpp"

namespace sorvane {

/// The axis-aligned box (lower corner, upper corner) that holds the object, found from its tree
/// alone; it may be larger than the object (a rotated object's box, say). Throws sorvane::Error
/// "box: empty list" for a union, intersection or polygon without members or points, "box:
/// difference of no objects", "object tree deeper than 2000 levels", and the ExtrudeRotateR
/// error.
/// @{
Bounds2 getBox2(const SymbolicObj2& obj);
Bounds3 getBox3(const SymbolicObj3& obj);
/// @}
/// An upper bound of the distance from p to any point of the object.
R getDist2(R2 p, const SymbolicObj2& obj);

}  // namespace sorvane
