// Field functions of 2D and 3D objects: built once, evaluated from any thread.
#pragma once

#include "sorvane/definitions.hpp"

namespace sorvane {

Field2 getSorvane2(const SymbolicObj2& obj);
Field3 getSorvane3(const SymbolicObj3& obj);

}  // namespace sorvane
