// Camera rays, colour averaging, and sphere-tracing style marching with bisection and shading.
#include "sorvane/export/raytrace.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace sorvane {

namespace {

// The tracer's own extrema: with a NaN operand, min yields w and max yields u.
R minT(R u, R w) { return u <= w ? u : w; }
R maxT(R u, R w) { return u <= w ? w : u; }

R dotT(R3 a, R3 b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }

// Scales by the reciprocal of the length, formed first.
R3 unit(R3 a) {
  const R r = 1 / std::sqrt(dotT(a, a));
  return {r * a.x, r * a.y, r * a.z};
}

R3 at(const R3& o, const R3& d, R t) { return {o.x + (t * d.x), o.y + (t * d.y), o.z + (t * d.z)}; }

constexpr R kAmbient = 0.2;
constexpr int kBisections = 10;
constexpr R kShadowLimit = 20;
constexpr R kFalloff = 25;
constexpr std::int64_t kChannelCeiling = 254;

// Ten halvings between u and w; u ends on the outside.
R bisect(const Field3& f, const R3& o, const R3& d, R u, R w) {
  for (int n = kBisections; n > 0; --n) {
    const R m = (u + w) / 2;
    const R vm = f(at(o, d, m));
    if (vm == 0) return m;
    if (vm < 0) {
      w = m;
    } else {
      u = m;
    }
  }
  return u;
}

// Refines the crossing between t0 (before) and t1 (after); both ends are evaluated anew.
R refine(const Field3& f, const R3& o, const R3& d, R t0, R t1) {
  const R f1 = f(at(o, d, t1));
  const R f0 = f(at(o, d, t0));
  return f1 < f0 ? bisect(f, o, d, t0, t1) : bisect(f, o, d, t1, t0);
}

// Marches from (t, v) until the field turns negative or the limit is passed. A march that
// cannot end, because its limit is +infinity or its parameter stops growing (a step that is
// not positive, t at -infinity, or t so large that the step is lost in rounding), finds no
// crossing. Every march that ends on its own is unchanged by these two tests: a parameter that
// does not grow revisits the same point and would repeat forever.
std::optional<R> march(const Field3& f, const R3& o, const R3& d, R t, R v, R limit, R step) {
  if (limit == std::numeric_limits<R>::infinity()) return std::nullopt;
  for (;;) {
    const R next = marchStep(t, v, step);
    const R vNext = f(at(o, d, next));
    if (vNext < 0) return refine(f, o, d, t, next);
    if (!(next < limit)) return std::nullopt;
    if (!(next > t)) return std::nullopt;
    t = next;
    v = vNext;
  }
}

std::uint8_t channel(std::int64_t floorTotal, std::uint8_t k) {
  if (floorTotal <= 0 || k == 0) return 0;
  // k >= 1 here, so a floor above the ceiling already caps the product.
  if (floorTotal > kChannelCeiling) return kChannelCeiling;
  const std::int64_t product = floorTotal * k;
  return static_cast<std::uint8_t>(product > kChannelCeiling ? kChannelCeiling : product);
}

Colour shade(const Ray& ray, R step, const Scene& scene, const R3& p) {
  const Field3& f = scene.field;
  const R pv = f(p);
  // The normal is needed only once some light passes its shadow test.
  std::optional<R3> normal;
  auto getNormal = [&] {
    if (!normal) {
      const R gx = (f({p.x + step * 1, p.y + step * 0, p.z + step * 0}) + (-pv)) / step;
      const R gy = (f({p.x + step * 0, p.y + step * 1, p.z + step * 0}) + (-pv)) / step;
      const R gz = (f({p.x + step * 0, p.y + step * 0, p.z + step * 1}) + (-pv)) / step;
      normal = unit({gx, gy, gz});
    }
    return *normal;
  };
  R total = kAmbient;
  for (const Light& light : scene.lights) {
    const R3& l = light.position;
    const R3 v = unit({l.x + (-p.x), l.y + (-p.y), l.z + (-p.z)});
    if (march(f, p, v, 0, pv, kShadowLimit, step)) continue;
    const R3 n = getNormal();
    const R3 vn = unit(v);
    const R3 u = unit(vn);
    const R nu = dotT(n, u);
    const R diffuse = 0 <= nu ? nu : 0;
    const R c = dotT(vn, n);
    const R3 nc{c * n.x, c * n.y, c * n.z};
    const R3 r{nc.x - (vn.x - nc.x), nc.y - (vn.y - nc.y), nc.z - (vn.z - nc.z)};
    const R dx = l.x - p.x, dy = l.y - p.y, dz = l.z - p.z;
    const R dist = std::sqrt((dx * dx + dy * dy) + dz * dz);
    const R w = kFalloff / dist;
    const R q = std::fabs(dotT(r, ray.direction));
    const R term = ((diffuse * light.intensity) * w) * ((0.3 * q) * q + 3);
    total = total + term;
  }
  const Colour& k = scene.objColour;
  const R floorTotal = std::floor(total);
  // NaN, infinite or beyond the signed 64-bit range: black, alpha kept.
  constexpr R kTwo63 = 9223372036854775808.0;
  if (!(floorTotal >= -kTwo63 && floorTotal < kTwo63)) return {0, 0, 0, k.a};
  const auto fl = static_cast<std::int64_t>(floorTotal);
  return {channel(fl, k.r), channel(fl, k.g), channel(fl, k.b), k.a};
}

std::uint8_t meanChannel(R sum, std::size_t n) {
  const R mean = sum / static_cast<R>(n);
  // The mean of 8-bit values lies in 0 ... 255; an empty list's NaN mean gives 0.
  if (!(mean >= 0 && mean <= 255)) return 0;
  // Round to nearest, ties to even, independent of the rounding mode.
  R rounded = std::floor(mean);
  const R frac = mean - rounded;
  if (frac > 0.5 || (frac == 0.5 && std::fmod(rounded, 2) != 0)) rounded += 1;
  return static_cast<std::uint8_t>(static_cast<int>(rounded) % 256);
}

}  // namespace

R marchStep(R t, R v, R step) {
  if (v / 4 > step) return t + step;
  if (v / 2 > step) return t + step / 2;
  return t + step / 10;
}

Ray cameraRay(const Camera& camera, R2 pt) {
  const R3& p = camera.position;
  const R3& vx = camera.xAxis;
  const R3& vy = camera.yAxis;
  const R f = camera.focal;
  const R3 c{vx.y * vy.z - vx.z * vy.y, vx.z * vy.x - vx.x * vy.z, vx.x * vy.y - vx.y * vy.x};
  const R3 q{((p.x + f * c.x) + pt.x * vx.x) + pt.y * vy.x,
             ((p.y + f * c.y) + pt.x * vx.y) + pt.y * vy.y,
             ((p.z + f * c.z) + pt.x * vx.z) + pt.y * vy.z};
  const R3 d{q.x + (-p.x), q.y + (-p.y), q.z + (-p.z)};
  return {q, unit(d)};
}

Colour average(std::span<const Colour> colours) {
  R r = 0.0, g = 0.0, b = 0.0, a = 0.0;
  for (const Colour& c : colours) r = r + c.r;
  for (const Colour& c : colours) g = g + c.g;
  for (const Colour& c : colours) b = b + c.b;
  for (const Colour& c : colours) a = a + c.a;
  const std::size_t n = colours.size();
  return {meanChannel(r, n), meanChannel(g, n), meanChannel(b, n), meanChannel(a, n)};
}

Colour traceRay(const Ray& ray, R step, const Bounds3& box, const Scene& scene) {
  const R3& o = ray.origin;
  const R3& d = ray.direction;
  const R3& c1 = box.first;
  const R3& c2 = box.second;
  const Field3& f = scene.field;
  const R tx1 = (c1.x - o.x) / d.x, tx2 = (c2.x - o.x) / d.x;
  const R ty1 = (c1.y - o.y) / d.y, ty2 = (c2.y - o.y) / d.y;
  const R tz1 = (c1.z - o.z) / d.z, tz2 = (c2.z - o.z) / d.z;
  const R a = maxT(maxT(minT(tx1, tx2), minT(ty1, ty2)), minT(tz1, tz2));
  const R va = f(at(o, d, a));
  const R a1 = marchStep(a, va, step);
  const R v1 = f(at(o, d, a1));
  std::optional<R> hit;
  if (v1 < 0) {
    hit = refine(f, o, d, a, a1);
  } else {
    const R b = minT(minT(maxT(tx1, tx2), maxT(ty1, ty2)), maxT(tz1, tz2));
    if (a1 < b) hit = march(f, o, d, a1, v1, b, step);
  }
  if (!hit) return scene.background;
  return shade(ray, step, scene, at(o, d, *hit));
}

}  // namespace sorvane
