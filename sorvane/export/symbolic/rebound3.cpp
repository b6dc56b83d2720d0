// Box growth before meshing.
#include "sorvane/export/symbolic/rebound3.hpp"

namespace sorvane {

// Grows each axis by a tenth of its own length: 0 to 10 becomes -1 to 11, and a flat axis stays
// flat.
BoxedField3 rebound3(Field3 f, R3 a, R3 b) {
  R3 d{(b.x - a.x) * 0.1, (b.y - a.y) * 0.1, (b.z - a.z) * 0.1};
  return {std::move(f), Bounds3{a - d, b + d}};
}

BoxedField3 rebound3(const BoxedField3& boxed) {
  return rebound3(boxed.first, boxed.second.first, boxed.second.second);
}

}  // namespace sorvane
