// Exact signed integers wide enough for sums of integer-valued doubles and small multiples of them.
#include "sorvane/deravuredur/eval/wide_int.hpp"

#include <bit>
#include <cmath>

namespace sorvane {

WideInt::WideInt(std::int64_t v) {
  const std::uint64_t fill = v < 0 ? ~std::uint64_t{0} : 0;
  limbs_.fill(fill);
  limbs_[0] = static_cast<std::uint64_t>(v);
}

WideInt WideInt::fromIntegralDouble(double x) {
  WideInt r;
  if (x == 0) return r;
  int exp = 0;
  // |x| = frac * 2^exp with frac in [0.5, 1): the 53-bit mantissa is frac * 2^53.
  const double frac = std::frexp(std::fabs(x), &exp);
  auto mant = static_cast<std::uint64_t>(std::ldexp(frac, 53));
  int shift = exp - 53;
  if (shift < 0) {
    // An integer-valued x has no set bits below 2^0, so the shift drops only zeros.
    mant >>= -shift;
    shift = 0;
  }
  const int limb = shift / 64;
  const int bit = shift % 64;
  r.limbs_[limb] = mant << bit;
  if (bit != 0 && limb + 1 < kLimbs) r.limbs_[limb + 1] = mant >> (64 - bit);
  return x < 0 ? -r : r;
}

WideInt WideInt::operator+(const WideInt& o) const {
  WideInt r;
  std::uint64_t carry = 0;
  for (int i = 0; i < kLimbs; ++i) {
    const std::uint64_t s = limbs_[i] + o.limbs_[i];
    const std::uint64_t c1 = s < limbs_[i] ? 1 : 0;
    r.limbs_[i] = s + carry;
    const std::uint64_t c2 = r.limbs_[i] < s ? 1 : 0;
    carry = c1 | c2;
  }
  return r;
}

WideInt WideInt::operator-() const {
  WideInt r;
  std::uint64_t carry = 1;
  for (int i = 0; i < kLimbs; ++i) {
    r.limbs_[i] = ~limbs_[i] + carry;
    carry = (carry != 0 && r.limbs_[i] == 0) ? 1 : 0;
  }
  return r;
}

WideInt WideInt::operator-(const WideInt& o) const { return *this + (-o); }

WideInt WideInt::times(std::uint64_t k) const {
  const bool neg = isNegative();
  const WideInt m = neg ? -*this : *this;
  WideInt r;
  unsigned __int128 carry = 0;
  for (int i = 0; i < kLimbs; ++i) {
    const unsigned __int128 p = static_cast<unsigned __int128>(m.limbs_[i]) * k + carry;
    r.limbs_[i] = static_cast<std::uint64_t>(p);
    carry = p >> 64;
  }
  return neg ? -r : r;
}

bool WideInt::isZero() const {
  for (std::uint64_t l : limbs_) {
    if (l != 0) return false;
  }
  return true;
}

std::strong_ordering operator<=>(const WideInt& a, const WideInt& b) {
  const bool na = a.isNegative();
  const bool nb = b.isNegative();
  if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
  // Same sign: two's complement limbs compare as unsigned, most significant first.
  for (int i = WideInt::kLimbs - 1; i >= 0; --i) {
    if (a.limbs_[i] != b.limbs_[i]) {
      return a.limbs_[i] < b.limbs_[i] ? std::strong_ordering::less : std::strong_ordering::greater;
    }
  }
  return std::strong_ordering::equal;
}

double WideInt::toDouble() const {
  const bool neg = isNegative();
  const WideInt m = neg ? -*this : *this;
  int top = kLimbs - 1;
  while (top >= 0 && m.limbs_[top] == 0) --top;
  if (top < 0) return 0.0;
  // The position of the highest set bit.
  const int high = top * 64 + 63 - std::countl_zero(m.limbs_[top]);
  auto bitAt = [&m](int pos) { return (m.limbs_[pos / 64] >> (pos % 64)) & 1; };
  double mag;
  if (high < 53) {
    mag = static_cast<double>(m.limbs_[0]);  // exact below 2^53
  } else {
    // Keep the 53 bits from `high` down, round to nearest even on the rest.
    const int low = high - 52;
    std::uint64_t mant = 0;
    for (int pos = high; pos >= low; --pos) mant = (mant << 1) | bitAt(pos);
    const bool roundBit = bitAt(low - 1) != 0;
    // Any set bit below the round bit makes the value lie above the halfway point.
    const int below = low - 1;
    bool sticky = (m.limbs_[below / 64] & ((std::uint64_t{1} << (below % 64)) - 1)) != 0;
    for (int i = 0; i < below / 64 && !sticky; ++i) sticky = m.limbs_[i] != 0;
    if (roundBit && (sticky || (mant & 1) != 0)) ++mant;
    // A carry out to 2^53 is still exact as a double; ldexp overflows to infinity.
    mag = std::ldexp(static_cast<double>(mant), low);
  }
  return neg ? -mag : mag;
}

}  // namespace sorvane
