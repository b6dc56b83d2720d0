// The helpers the built-in modules share: angles, intervals, object maps, regular polygons,
// whole turns and the unit table.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "sorvane/definitions.hpp"
#include "sorvane/deravuredur/definitions.hpp"

namespace sorvane {

// An interval (low end, high end), never reordered.
using Interval = std::pair<R, R>;

// x / 180 · π, dividing first.
R degreesToRadians(R x);

// (0, n), or (−h, h) with h = n / 2 when centred; no sign or order check.
Interval toInterval(bool center, R n);

using Lift2To3 = std::function<SymbolicObj3(const SymbolicObj2&)>;
using Map2 = std::function<SymbolicObj2(const SymbolicObj2&)>;
using Map3 = std::function<SymbolicObj3(const SymbolicObj3&)>;

// Every 2D object value becomes the 3D object value of f; other values stay, in place.
std::vector<OVal> liftObjs2To3(const Lift2To3& f, const std::vector<OVal>& vals);

// Every 2D object value is mapped by f2, every 3D one by f3; other values stay, in place.
std::vector<OVal> objMap(const Map2& f2, const Map3& f3, const std::vector<OVal>& vals);

// The n vertices (r·cos θ, r·sin θ), θ = (k × 2π) / n, first (r, 0). Throws Error past
// kMaxPolygonSides, so that a script cannot ask for more memory than a machine has.
inline constexpr std::int64_t kMaxPolygonSides = 1'000'000;
std::vector<R2> regularPolygon(R r, std::int64_t n);

// Whether an angle in degrees is not a whole number of turns: NaN is partial, infinities
// are whole.
bool isPartialTurn(R degrees);

// Millimetres per unit for the unit names "cm" to "µm" (exact, case-sensitive match), or
// nothing for a name the table lacks.
std::optional<R> mmRatio(std::u32string_view unit);

}  // namespace sorvane
