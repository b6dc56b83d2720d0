// Axis-aligned bounding boxes of 2D and 3D objects.
#pragma once

#include "sorvane/definitions.hpp"

namespace sorvane {

Bounds2 getBox2(const SymbolicObj2& obj);
Bounds3 getBox3(const SymbolicObj3& obj);

}  // namespace sorvane
