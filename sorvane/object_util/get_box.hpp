// Axis-aligned bounding boxes of 2D and 3D objects.
#pragma once

#include "sorvane/definitions.hpp"

namespace sorvane {

// The box of an object from its tree alone. Throws sorvane::Error for empty
// member or vertex lists and for ExtrudeRotateR.
Bounds2 getBox2(const SymbolicObj2& obj);
Bounds3 getBox3(const SymbolicObj3& obj);
// An upper bound of the distance from p to any point of the object.
R getDist2(R2 p, const SymbolicObj2& obj);

}  // namespace sorvane
