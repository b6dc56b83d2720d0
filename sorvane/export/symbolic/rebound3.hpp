// Box growth before meshing: a tenth of the extent on every side.
#pragma once

#include <utility>

#include "sorvane/definitions.hpp"

namespace sorvane {

// The same field with its box grown by (b - a) * 0.1 on each side, per axis.
BoxedField3 rebound3(const BoxedField3& boxed);
BoxedField3 rebound3(Field3 f, R3 a, R3 b);

}  // namespace sorvane
