// The exact integer steps of the built-ins: flooring, rounding, modulo, positions and ranges.
#include "sorvane/deravuredur/eval/builtin_numbers.hpp"

#include <cmath>
#include <limits>

#include "sorvane/deravuredur/eval/wide_int.hpp"

namespace sorvane::builtins {

namespace {

constexpr R kTwo52 = 4503599627370496.0;
constexpr R kTwo53 = 9007199254740992.0;
constexpr R kTwo63 = 9223372036854775808.0;

using RangeResult = std::variant<std::vector<R>, RangeError>;

// The integers c0, c0 + d, c0 + 2d, ... while they stay on the near side of e + d/2, counted
// exactly: with N = 2(e - c0) + d and M = 2d there are floor(N / M) + 1 of them when N / M is
// not negative, and none otherwise.
RangeResult progression(const WideInt& c0, const WideInt& d, const WideInt& e) {
  if (d.isZero()) {
    if (c0 <= e) return RangeError{kRangeStepZero};
    return std::vector<R>{};
  }
  const WideInt num = (e - c0).times(2) + d;
  const WideInt den = d.times(2);
  if (!num.isZero() && num.isNegative() != den.isNegative()) return std::vector<R>{};
  const WideInt absNum = num.abs();
  const WideInt absDen = den.abs();
  if (absNum >= absDen.times(kMaxRangeLength)) return RangeError{kRangeTooLong};
  // The largest q below the limit with q * |M| <= |N|.
  std::uint64_t lo = 0;
  std::uint64_t hi = kMaxRangeLength - 1;
  while (lo < hi) {
    const std::uint64_t mid = lo + (hi - lo + 1) / 2;
    if (absDen.times(mid) <= absNum) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  const std::uint64_t count = lo + 1;
  std::vector<R> out;
  out.reserve(count);
  const WideInt last = c0 + d.times(count - 1);
  const WideInt limit = WideInt::fromIntegralDouble(kTwo53);
  if (c0.abs() <= limit && last.abs() <= limit && d.abs() <= limit) {
    // Every element and the step are exact doubles, so plain addition is exact.
    R x = c0.toDouble();
    const R step = d.toDouble();
    for (std::uint64_t k = 0; k < count; ++k, x += step) out.push_back(x);
  } else {
    WideInt x = c0;
    for (std::uint64_t k = 0; k < count; ++k, x = x + d) out.push_back(x.toDouble());
  }
  return out;
}

}  // namespace

R floorR(R x) { return std::floor(x) + 0.0; }

R ceilR(R x) { return std::ceil(x) + 0.0; }

R roundR(R x) {
  if (!std::isfinite(x)) return x;
  const R a = std::fabs(x);
  if (a >= kTwo52) return x;  // already an integer
  const R fl = std::floor(a);
  // Exact: fl is 0 or within a factor of two of a.
  const R diff = a - fl;
  R r = fl;
  if (diff > 0.5 || (diff == 0.5 && std::fmod(fl, 2.0) != 0)) r = fl + 1;
  return (x < 0 ? -r : r) + 0.0;
}

std::optional<R> flooredMod(R x, R y) {
  const R nan = std::numeric_limits<R>::quiet_NaN();
  if (!std::isfinite(y)) return nan;
  const R n = std::floor(y);
  if (n == 0) return std::nullopt;
  if (!std::isfinite(x)) return nan;
  const R m = std::floor(x);
  // fmod of two integers is exact; moving it to the divisor's sign rounds once.
  R r = std::fmod(m, n);
  if (r != 0 && (r < 0) != (n < 0)) r += n;
  return r + 0.0;
}

IndexPosition indexPosition(R x, std::size_t length) {
  if (std::isnan(x)) return IndexOutOfBounds{};
  const R fl = std::floor(x);
  if (fl < 0) return IndexNegative{};
  if (fl >= static_cast<R>(length)) return IndexOutOfBounds{};
  return IndexAt{static_cast<std::size_t>(fl)};
}

std::optional<std::int64_t> slicePosition(R x, std::size_t length) {
  if (!std::isfinite(x)) return std::nullopt;
  const R fl = std::floor(x);
  if (fl >= kTwo63) return std::numeric_limits<std::int64_t>::max();
  if (fl < -kTwo63) {
    if (length == 0) return 0;
    R r = std::fmod(fl, static_cast<R>(length));  // exact
    if (r < 0) r += static_cast<R>(length);
    return static_cast<std::int64_t>(r);
  }
  return static_cast<std::int64_t>(fl);
}

std::variant<std::vector<R>, RangeError> rangeFromTo(R a, R b) {
  if (!std::isfinite(a) || !std::isfinite(b)) return RangeError{kRangeNotFinite};
  return progression(WideInt::fromIntegralDouble(ceilR(a)), WideInt(1),
                     WideInt::fromIntegralDouble(floorR(b)));
}

std::variant<std::vector<R>, RangeError> rangeFromThenTo(R a, R s, R b) {
  if (!std::isfinite(a) || !std::isfinite(s) || !std::isfinite(b)) {
    return RangeError{kRangeNotFinite};
  }
  const R q = (b - a) / s;
  const R n = floorR(q);
  const R frac = q - n;
  // The last point a + s*n of the progression, floored; NaN (a zero step, an overflowing
  // quotient) keeps the bound itself.
  const R e = frac > 0 ? floorR(b - s * frac) : floorR(b);
  const R c0 = ceilR(a);
  const R c1 = ceilR(a + s);
  if (!std::isfinite(e) || !std::isfinite(c1)) return RangeError{kRangeNotFinite};
  const WideInt w0 = WideInt::fromIntegralDouble(c0);
  return progression(w0, WideInt::fromIntegralDouble(c1) - w0, WideInt::fromIntegralDouble(e));
}

}  // namespace sorvane::builtins
