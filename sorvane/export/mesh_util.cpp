// Normals of a 3D field at mesh points.
#include "sorvane/export/mesh_util.hpp"

#include <cmath>

namespace sorvane {

// Estimates the gradient of f at v from six field samples, two per axis, and scales it to unit
// length; normTriangle does this at each pulled corner. A zero gradient makes q infinite and the
// normal NaN.
std::pair<R3, R3> normVertex(R res, const Field3& f, R3 v) {
  R h = res / 100;
  // The distance between the two samples, 2h.
  R d = res / 50;
  auto deriv = [&](R3 e) {
    R3 plus{v.x + h * e.x, v.y + h * e.y, v.z + h * e.z};
    R3 minus{v.x - h * e.x, v.y - h * e.y, v.z - h * e.z};
    return (f(plus) - f(minus)) / d;
  };
  R gx = deriv(R3{1, 0, 0});
  R gy = deriv(R3{0, 1, 0});
  R gz = deriv(R3{0, 0, 1});
  R len = std::sqrt((gx * gx + gy * gy) + gz * gz);
  R q = 1 / len;
  return {v, R3{q * gx, q * gy, q * gz}};
}

NormedTriangle normTriangle(R res, const Field3& f, const Triangle& t) {
  // This is 1 / 1.02, so the weights 1, 0.01 and 0.01 sum to one.
  const R k = 0.9803921568627451;
  auto pull = [k](R3 p, R3 u, R3 w) { return k * ((p + 0.01 * u) + 0.01 * w); };
  R3 a = pull(t.a, t.b, t.c);
  R3 b = pull(t.b, t.a, t.c);
  R3 c = pull(t.c, t.b, t.a);
  return NormedTriangle{normVertex(res, f, a), normVertex(res, f, b), normVertex(res, f, c)};
}

}  // namespace sorvane
