// Exact signed integers wide enough for sums of integer-valued doubles and small multiples of them.
#pragma once

#include <array>
#include <compare>
#include <cstdint>

namespace sorvane {

// A fixed-width two's-complement integer of 1152 bits. Every integer-valued double is below
// 2^1024 in magnitude, so sums of a few of them times a factor up to 2^64 stay far from
// overflow; the users here never go beyond that.
class WideInt {
 public:
  static constexpr int kLimbs = 18;

  WideInt() = default;
  explicit WideInt(std::int64_t v);
  // x must be finite and integer-valued.
  static WideInt fromIntegralDouble(double x);

  WideInt operator+(const WideInt& o) const;
  WideInt operator-(const WideInt& o) const;
  WideInt operator-() const;
  // The product with a non-negative factor.
  WideInt times(std::uint64_t k) const;

  bool isNegative() const { return (limbs_[kLimbs - 1] >> 63) != 0; }
  bool isZero() const;
  int sign() const { return isNegative() ? -1 : isZero() ? 0 : 1; }
  WideInt abs() const { return isNegative() ? -*this : *this; }

  // The nearest double, halfway cases to the even neighbour; beyond the double range, an
  // infinity of the right sign.
  double toDouble() const;

  friend std::strong_ordering operator<=>(const WideInt& a, const WideInt& b);
  friend bool operator==(const WideInt& a, const WideInt& b) { return a.limbs_ == b.limbs_; }

 private:
  std::array<std::uint64_t, kLimbs> limbs_{};  // least significant first
};

}  // namespace sorvane
