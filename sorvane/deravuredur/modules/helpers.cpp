// The helpers the built-in modules share: angles, intervals, object maps, regular polygons,
// whole turns and the unit table.
#include "sorvane/deravuredur/modules/helpers.hpp"

#include <cmath>
#include <string>

namespace sorvane {

// For 180 the quotient is exactly 1, so the result is the literal itself.
R degreesToRadians(R x) { return x / 180 * 3.141592653589793; }

Interval toInterval(bool center, R n) {
  // Uncentred 10 gives (0, 10) and centred 10 gives (-5, 5). A centred -10 gives (5, -5), with the
  // ends in reverse.
  if (!center) return {0, n};
  const R h = n / 2;
  return {-h, h};
}

std::vector<OVal> liftObjs2To3(const Lift2To3& f, const std::vector<OVal>& vals) {
  std::vector<OVal> out;
  out.reserve(vals.size());
  for (const OVal& v : vals) {
    // The cast yields null for a value of another kind, which is then copied as it is.
    if (const OObj2* o = v.as<OObj2>()) {
      out.push_back(oObj3(f(o->obj)));
    } else {
      out.push_back(v);
    }
  }
  return out;
}

std::vector<OVal> objMap(const Map2& f2, const Map3& f3, const std::vector<OVal>& vals) {
  std::vector<OVal> out;
  out.reserve(vals.size());
  for (const OVal& v : vals) {
    if (const OObj2* o = v.as<OObj2>()) {
      out.push_back(oObj2(f2(o->obj)));
    } else if (const OObj3* o3 = v.as<OObj3>()) {
      out.push_back(oObj3(f3(o3->obj)));
    } else {
      out.push_back(v);
    }
  }
  return out;
}

std::vector<R2> regularPolygon(R r, std::int64_t n) {
  // The bound is tested before anything is reserved; exactly 1,000,000 sides still pass.
  if (n > kMaxPolygonSides) {
    throw Error("a regular polygon of " + std::to_string(n) + " sides has more than " +
                std::to_string(kMaxPolygonSides));
  }
  std::vector<R2> points;
  // Zero or fewer sides give no points. This also keeps a negative count from turning into a huge
  // size in the cast below.
  if (n <= 0) return points;
  points.reserve(static_cast<std::size_t>(n));
  const R count = static_cast<R>(n);
  for (std::int64_t k = 0; k < n; ++k) {
    // With n = 4 and k = 1 the angle is 2π / 4, a quarter turn.
    const R theta = (static_cast<R>(k) * 6.283185307179586) / count;
    points.push_back({r * std::cos(theta), r * std::sin(theta)});
  }
  return points;
}

bool isPartialTurn(R degrees) {
  if (std::isnan(degrees)) return true;
  if (std::isinf(degrees)) return false;
  // The nearest whole number of turns, halfway cases to even; exact, as every double of
  // that size is already whole.
  const R turns = std::nearbyint(degrees / 360);
  // 720 gives 2 turns and 720 again, so it is whole; 450 gives 1.25, rounded to 1, and 360 differs
  // from 450, so it is partial.
  return turns * 360 != degrees;
}

std::optional<R> mmRatio(std::u32string_view unit) {
  struct Entry {
    std::u32string_view name;
    R mm;
  };
  static constexpr Entry kUnits[] = {
      {U"cm", 10},      {U"dm", 100},      {U"foot", 304.8}, {U"ft", 304.8},      {U"in", 25.4},
      {U"inch", 25.4},  {U"mm", 1},        {U"yard", 914.4}, {U"yd", 914.4},      {U"m", 1000},
      {U"km", 1000000}, {U"nm", 0.000001}, {U"um", 0.001},   {U"\u00B5m", 0.001},
  };
  for (const Entry& e : kUnits) {
    if (e.name == unit) return e.mm;
  }
  return std::nullopt;
}

}  // namespace sorvane
