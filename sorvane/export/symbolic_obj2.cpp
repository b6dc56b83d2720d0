// The outline and fill front ends: exact rectangles and circles, everything else sampled.
#include "sorvane/export/symbolic_obj2.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "sorvane/export/marching_squares_fill.hpp"
#include "sorvane/export/render/get_contour.hpp"
#include "sorvane/export/render/grid.hpp"
#include "sorvane/export/symbolic/rebound2.hpp"
#include "sorvane/number_styles.hpp"
#include "sorvane/object_util/get_box.hpp"
#include "sorvane/object_util/get_sorvane.hpp"
#include "sorvane/object_util/region_field.hpp"
#include "sorvane/out_of_memory.hpp"

namespace sorvane {

namespace {

constexpr R kTwoPi = 6.283185307179586;

// Most points of an exact circle: beyond this the resolution is no longer meaningful.
constexpr std::int64_t kMaxCirclePoints = std::int64_t{1} << 24;

// A translation or scaling met on the way down, applied to the finished points on the way up.
struct Step {
  bool scale;
  R2 v;
};

// The chain of translations and scalings above the object that is built exactly or sampled,
// and the resolution that object is built at. Walked without recursion, so deep chains are
// safe; the nodes stay alive through the caller's handle.
struct Descent {
  std::vector<Step> steps;  // outermost first
  const SymbolicObj2* inner = nullptr;
  R res = 0;
  // The factors of the first scaling that left the resolution infinite, NaN or 0, if one did.
  std::optional<R2> lostAt;
};

Descent descend(R res, const SymbolicObj2& obj) {
  Descent d;
  d.inner = &obj;
  d.res = res;
  for (;;) {
    const auto& node = static_cast<const Node2::variant&>(d.inner->node());
    if (const auto* t = std::get_if<Translate2>(&node)) {
      d.steps.push_back({false, t->offset});
      d.inner = &t->obj;
    } else if (const auto* s = std::get_if<Scale2>(&node)) {
      // The finer of the two scalings, by magnitude as in the field: a negative factor must not
      // make the resolution negative.
      const R m = s->factors.x <= s->factors.y ? s->factors.y : s->factors.x;
      const R before = d.res;
      d.res = d.res / std::fabs(m);
      const bool lost =
          std::isfinite(before) && before != 0 && !(std::isfinite(d.res) && d.res != 0);
      if (lost && !d.lostAt) d.lostAt = s->factors;
      d.steps.push_back({true, s->factors});
      d.inner = &s->obj;
    } else {
      return d;
    }
  }
}

R2 lift(const std::vector<Step>& steps, R2 p) {
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    p = it->scale ? R2{p.x * it->v.x, p.y * it->v.y} : R2{p.x + it->v.x, p.y + it->v.y};
  }
  return p;
}

// max(5, ceil(2 pi r / res)); a quotient that is not a number gives 5.
std::int64_t circleSegments(R r, R res, const char* who) {
  const R c = std::ceil((r * kTwoPi) / res);
  if (!(5 <= c)) return 5;
  if (!(c <= static_cast<R>(kMaxCirclePoints))) {
    throw Error(std::string(who) + ": the resolution gives a circle too many points");
  }
  return static_cast<std::int64_t>(c);
}

// P(0) .. P(n), the last one at the angle 2 pi rather than a copy of the first.
Polyline circlePoints(R r, std::int64_t n) {
  Polyline out(static_cast<std::size_t>(n) + 1);
  const R nr = static_cast<R>(n);
  for (std::int64_t j = 0; j <= n; ++j) {
    const R a = (static_cast<R>(j) * kTwoPi) / nr;
    out[static_cast<std::size_t>(j)] = {r * std::cos(a), r * std::sin(a)};
  }
  return out;
}

// The caller's resolution was finite, but a scaling on the way down made the grid's step
// infinite, NaN or 0: say so, rather than blame the caller's resolution.
void checkInnerResolution(const Descent& d, const char* who) {
  if (!d.lostAt) return;
  throw Error(std::string(who) + ": the resolution is not a finite number other than 0 inside " +
              "a scaling by (" + showDouble(d.lostAt->x) + "," + showDouble(d.lostAt->y) + ")");
}

// The grown box and the field pruned per cell of it; res is the grid's step.
BoxedField2 grownField(const SymbolicObj2& obj, R res) {
  const Bounds2 box = getBox2(obj);
  auto [f, grown] = rebound2(getSorvane2(obj), box.first, box.second);
  return {regionField2(f, grown, 8 * res, res), grown};
}

const RectR* sharpRect(const Node2::variant& node) {
  const auto* r = std::get_if<RectR>(&node);
  return r && r->r == 0 ? r : nullptr;
}

}  // namespace

std::vector<Polyline> symbolicGetContour(R res, const SymbolicObj2& obj) try {
  // Refused on every way, the exact shapes included, as the sampled way refuses it.
  checkFiniteResolution(res, "getContour");
  const Descent d = descend(res, obj);
  const auto& node = static_cast<const Node2::variant&>(d.inner->node());
  std::vector<Polyline> out;
  if (const RectR* r = sharpRect(node)) {
    const R2 a = r->lo, b = r->hi;
    out.push_back({a, {b.x, a.y}, b, {a.x, b.y}, a});
  } else if (const auto* c = std::get_if<Circle>(&node)) {
    out.push_back(circlePoints(c->r, circleSegments(c->r, d.res, "symbolicGetContour")));
  } else {
    checkInnerResolution(d, "getContour");
    const auto [f, box] = grownField(*d.inner, d.res);
    out = getContour(box.first, box.second, d.res, f);
  }
  if (!d.steps.empty()) {
    for (Polyline& p : out) {
      for (R2& q : p) q = lift(d.steps, q);
    }
  }
  return out;
} catch (...) {
  rethrowOutOfMemoryAs("outlining");
}

std::vector<Polyline> symbolicGetOrientedContour(R res, const SymbolicObj2& obj) try {
  checkFiniteResolution(res, "getContour");
  const Field2 f = getSorvane2(obj);
  std::vector<Polyline> out = symbolicGetContour(res, obj);
  for (Polyline& p : out) {
    if (p.size() < 2) {
      p.clear();
      continue;
    }
    const R2 p1 = p[0], p2 = p[1];
    const R dx = p2.x - p1.x;
    const R dy = p2.y - p1.y;
    const R len = std::sqrt(dy * dy + dx * dx);
    // 0.1 res to the right of p1, at right angles to the first segment.
    const R s = 1 / ((len / res) / 0.1);
    const R2 q{p1.x + s * dy, p1.y + s * (-dx)};
    if (!(f(q) - f(p1) > 0)) std::reverse(p.begin(), p.end());
  }
  return out;
} catch (...) {
  rethrowOutOfMemoryAs("outlining");
}

std::vector<Triangle2> symbolicGetContourMesh(R res, const SymbolicObj2& obj) try {
  checkFiniteResolution(res, "getContourMesh");
  const Descent d = descend(res, obj);
  const auto& node = static_cast<const Node2::variant&>(d.inner->node());
  std::vector<Triangle2> out;
  if (const RectR* r = sharpRect(node)) {
    const R2 a = r->lo, b = r->hi;
    out.push_back({a, {b.x, a.y}, b});
    out.push_back({b, {a.x, b.y}, a});
  } else if (const auto* c = std::get_if<Circle>(&node)) {
    const std::int64_t n = circleSegments(c->r, d.res, "symbolicGetContourMesh");
    const Polyline pts = circlePoints(c->r, n);
    out.reserve(static_cast<std::size_t>(n));
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
      out.push_back({{0, 0}, pts[k], pts[k + 1]});
    }
  } else {
    checkInnerResolution(d, "getContourMesh");
    const auto [f, box] = grownField(*d.inner, d.res);
    out = getContourMesh(box.first, box.second, {d.res, d.res}, f);
  }
  if (!d.steps.empty()) {
    for (Triangle2& t : out) t = {lift(d.steps, t.a), lift(d.steps, t.b), lift(d.steps, t.c)};
  }
  return out;
} catch (...) {
  rethrowOutOfMemoryAs("meshing the outline");
}

}  // namespace sorvane
