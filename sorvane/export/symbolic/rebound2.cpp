// Box growth before sampling a 2D object.
#include "sorvane/export/symbolic/rebound2.hpp"

#include <utility>

namespace sorvane {

BoxedField2 rebound2(Field2 f, R2 a, R2 b) {
  R2 d{(b.x - a.x) * 0.1, (b.y - a.y) * 0.1};
  return {std::move(f), Bounds2{a - d, b + d}};
}

BoxedField2 rebound2(const BoxedField2& boxed) {
  return rebound2(boxed.first, boxed.second.first, boxed.second.second);
}

}  // namespace sorvane
