// Box growth before sampling a 2D object: a tenth of the extent on every side.
#pragma once

#include "sorvane/definitions.hpp"

namespace sorvane {

// The same field with its box grown by (b - a) * 0.1 on each side, per axis.
BoxedField2 rebound2(const BoxedField2& boxed);
BoxedField2 rebound2(Field2 f, R2 a, R2 b);

}  // namespace sorvane
