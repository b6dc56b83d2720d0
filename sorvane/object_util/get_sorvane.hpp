/// @file
/// Field functions of 2D and 3D objects: built once, evaluated from any thread.
#pragma once

#include "sorvane/definitions.hpp"

namespace sorvane {

/// The field of an object: at most 0 inside and above 0 outside (negative inside, positive
/// outside). Everything that does not depend on the point is prepared here; evaluating
/// allocates nothing and may run on many threads at once. evalBatch on a row of points gives the
/// same values bit for bit and is faster. Building throws sorvane::Error only for a tree holding
/// ExtrudeRotateR, or one deeper than 2000 levels; empty member lists and bad sweep angles throw
/// when the field is evaluated.
/// @{
Field2 getSorvane2(const SymbolicObj2& obj);
Field3 getSorvane3(const SymbolicObj3& obj);

/// @}
}  // namespace sorvane
