// The exact integer steps of the built-ins: flooring, rounding, modulo, positions and ranges.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sorvane/definitions.hpp"

namespace sorvane::builtins {

// The greatest integer not above x, as a double; never -0. An infinity or NaN comes back as
// itself, since it has no integer to stand for.
R floorR(R x);
// The least integer not below x, as a double; never -0. Non-finite x comes back as itself.
R ceilR(R x);
// The nearest integer, halfway cases to the even one; never -0. Non-finite x comes back as
// itself.
R roundR(R x);

// The floored remainder of floor(x) by floor(y), with the sign of the divisor: the exact
// integer rounded to the nearest double, never -0. Absent when floor(y) is 0; NaN when either
// operand is infinite or NaN.
std::optional<R> flooredMod(R x, R y);

// A subscript position against a sequence of `length` items.
struct IndexAt {
  std::size_t at;
};
struct IndexOutOfBounds {};
struct IndexNegative {};
using IndexPosition = std::variant<IndexAt, IndexOutOfBounds, IndexNegative>;
// The floor of x as a position: NaN and positions at or past the end are out of bounds; a
// negative floor (-Infinity included) is a negative position.
IndexPosition indexPosition(R x, std::size_t length);

// A slice bound as a signed 64-bit integer, the floor of x. A negative floor beyond 64 bits is
// replaced by its non-negative remainder modulo the length, which the slicing rule would
// take anyway; a positive one beyond 64 bits by the largest 64-bit integer. Absent for an
// infinity or NaN.
std::optional<std::int64_t> slicePosition(R x, std::size_t length);

// The slicing rule of lists and strings: a negative start or end counts from the end of the
// remaining items, a start past the end first drops items; the closed form of the
// drop-and-take walk.
template <class Seq>
Seq sliceList(const Seq& items, std::int64_t start, std::int64_t end) {
  const auto length = static_cast<std::int64_t>(items.size());
  if (length == 0) return Seq{};
  auto floorModLen = [length](std::int64_t v) {
    const std::int64_t r = v % length;
    return r < 0 ? r + length : r;
  };
  if (start < 0) start = floorModLen(start);
  if (end < 0) end = floorModLen(end);
  if (start >= length) return Seq{};
  // While the start drops items the end falls with it; below 0 it wraps once, to the last
  // remaining item.
  const std::int64_t left = end >= start ? end - start : length - start - 1;
  const std::int64_t count = std::min(left, length - start);
  if (count <= 0) return Seq{};
  return Seq(items.begin() + start, items.begin() + start + count);
}

// The longest range "list_gen" builds.
inline constexpr std::int64_t kMaxRangeLength = 10'000'000;

// A range that cannot be built: its message.
struct RangeError {
  std::string message;
};
inline constexpr const char* kRangeStepZero = "Range step is 0";
inline constexpr const char* kRangeNotFinite = "Range bound or step is not finite";
inline constexpr const char* kRangeTooLong = "Range has more than 10000000 elements";

// The integers ceil(a), ceil(a) + 1, ... up to floor(b).
std::variant<std::vector<R>, RangeError> rangeFromTo(R a, R b);
// The integers of the progression from a by s up to b, with the integer step
// ceil(a + s) - ceil(a) and the end adjusted to the progression's last point.
std::variant<std::vector<R>, RangeError> rangeFromThenTo(R a, R s, R b);

}  // namespace sorvane::builtins
