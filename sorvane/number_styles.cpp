// The number styles: the fast shortest-digit path and the four text writers.
#include "sorvane/number_styles.hpp"

#include <bit>
#include <cstring>

namespace sorvane {
namespace {

using U128 = unsigned __int128;

// x = 0.digits(m) * 10^k, where m has n digits and no trailing zero.
struct Decimal {
  std::uint64_t m;
  int n;
  int k;
};

constexpr std::uint64_t kHidden = std::uint64_t{1} << 52;
constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;

constexpr auto kPow10 = [] {
  struct {
    std::uint64_t v[20];
  } t{};
  std::uint64_t p = 1;
  for (int i = 0; i < 20; ++i) {
    t.v[i] = p;
    p *= 10;
  }
  return t;
}();

// 5^27 is the largest power of five below 2^63.
constexpr int kMaxPow5 = 27;
constexpr auto kPow5 = [] {
  struct {
    std::uint64_t v[kMaxPow5 + 1];
  } t{};
  std::uint64_t p = 1;
  for (int i = 0; i <= kMaxPow5; ++i) {
    t.v[i] = p;
    p *= 5;
  }
  return t;
}();

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// floor(q * log10 2) and floor(q * log10 2 + log10 0.75), exact for |q| < 1000;
// the tests check every exponent the fast path uses.
inline int floorLog10Pow2(int q) { return (q * 78913) >> 18; }
inline int floorLog10ThreeQuartersPow2(int q) { return (q * 1262611 - 524031) >> 22; }

inline int digitCount(std::uint64_t v) {
  int t = ((64 - std::countl_zero(v | 1)) * 1233) >> 12;
  return t + (v >= kPow10.v[t] ? 1 : 0);
}

// Writes the n decimal digits of v (leading zeros if v is shorter) to out[0..n).
inline void writeDigits(char* out, std::uint64_t v, int n) {
  char* p = out + n;
  while (v >= 100) {
    std::uint64_t q = v / 100;
    std::memcpy(p -= 2, kDigitPairs + 2 * (v - 100 * q), 2);
    v = q;
  }
  if (v >= 10) {
    std::memcpy(p -= 2, kDigitPairs + 2 * v, 2);
  } else {
    *--p = static_cast<char>('0' + v);
  }
  while (p > out) *--p = '0';
}

inline Decimal toDecimalOf(std::uint64_t value, int k) {
  int n = digitCount(value);
  Decimal d{value, n, k + n};
  while (d.m % 100000000 == 0) {
    d.m /= 100000000;
    d.n -= 8;
  }
  if (d.m % 10000 == 0) {
    d.m /= 10000;
    d.n -= 4;
  }
  if (d.m % 100 == 0) {
    d.m /= 100;
    d.n -= 2;
  }
  if (d.m % 10 == 0) {
    d.m /= 10;
    d.n -= 1;
  }
  return d;
}

// Scaled values N / 2^sh.
struct PowerOfTwoScale {
  int sh;
  std::uint64_t floorOf(U128 v) const { return static_cast<std::uint64_t>(v >> sh); }
  U128 times(std::uint64_t m) const { return static_cast<U128>(m) << sh; }
  bool belowHalf(U128 v, std::uint64_t s) const {
    U128 frac = v - times(s);
    return sh == 0 || 2 * frac < (static_cast<U128>(1) << sh);
  }
};

// Scaled values N / 5^j.
struct PowerOfFiveScale {
  std::uint64_t p;
  std::uint64_t floorOf(U128 v) const { return static_cast<std::uint64_t>(v / p); }
  U128 times(std::uint64_t m) const { return static_cast<U128>(m) * p; }
  bool belowHalf(U128 v, std::uint64_t s) const { return 2 * (v - times(s)) < p; }
};

// With the scaled midpoints lo < v < hi, the interval (lo, hi) is between 1 and
// 10 units wide, so it holds at least one integer and at most one multiple of
// ten. A multiple of ten inside is the shortest result; otherwise the integer
// nearest v inside, a tie going up (Schubfach's selection, open interval).
template <class Scale>
inline bool select(U128 lo, U128 v, U128 hi, const Scale& scale, int k, Decimal* out) {
  std::uint64_t s = scale.floorOf(v);
  std::uint64_t s10 = s / 10 * 10;
  std::uint64_t t10 = s10 + 10;
  bool s10In = lo < scale.times(s10);
  bool t10In = scale.times(t10) < hi;
  if (s10In != t10In) {
    *out = toDecimalOf(s10In ? s10 : t10, k);
    return true;
  }
  std::uint64_t t = s + 1;
  bool sIn = lo < scale.times(s);
  bool tIn = scale.times(t) < hi;
  if (s10In || (!sIn && !tIn)) return false;  // cannot happen; leave it to the reference
  if (sIn != tIn) {
    *out = toDecimalOf(sIn ? s : t, k);
  } else {
    *out = toDecimalOf(scale.belowHalf(v, s) ? s : t, k);
  }
  return true;
}

// Exact 128-bit arithmetic for doubles from about 7e-12 to 1e44.
bool fastDecimal(std::uint64_t bits, Decimal* out) {
  int biased = static_cast<int>(bits >> 52);
  if (biased == 0) return false;  // subnormal
  std::uint64_t frac = bits & (kHidden - 1);
  std::uint64_t c = frac | kHidden;
  int q = biased - 1075;
  bool irregular = frac == 0 && biased > 1;
  // Units of 10^k, so that the interval of width 2^q (3/4 of it when the gap
  // below is half the gap above) spans between 1 and 10 units.
  int k = irregular ? floorLog10ThreeQuartersPow2(q) : floorLog10Pow2(q);
  std::uint64_t cv = c << 2;
  std::uint64_t ch = cv + 2;
  std::uint64_t cl = cv - (irregular ? 1 : 2);
  int e2 = q - 2 - k;  // v = cv * 2^(q-2) / 10^k = cv * 5^-k * 2^e2
  if (k <= 0 && k >= -kMaxPow5) {
    std::uint64_t p = kPow5.v[-k];
    U128 v = static_cast<U128>(cv) * p;
    U128 lo = static_cast<U128>(cl) * p;
    U128 hi = static_cast<U128>(ch) * p;
    int sh = -e2;
    if (sh < 0) {
      v <<= -sh;
      lo <<= -sh;
      hi <<= -sh;
      sh = 0;
    }
    return select(lo, v, hi, PowerOfTwoScale{sh}, k, out);
  }
  if (k > 0 && k <= kMaxPow5 && e2 >= 0 && e2 <= 64) {
    U128 v = static_cast<U128>(cv) << e2;
    U128 lo = static_cast<U128>(cl) << e2;
    U128 hi = static_cast<U128>(ch) << e2;
    return select(lo, v, hi, PowerOfFiveScale{kPow5.v[k]}, k, out);
  }
  return false;
}

Decimal decimalFromDigits(const ShortestDigits& d) {
  Decimal out{0, d.n, d.k};
  for (int i = 0; i < d.n; ++i) out.m = out.m * 10 + static_cast<std::uint64_t>(d.digits[i] - '0');
  return out;
}

ShortestDigits digitsFromDecimal(const Decimal& d) {
  ShortestDigits out{};
  writeDigits(out.digits, d.m, d.n);
  out.n = d.n;
  out.k = d.k;
  return out;
}

// bits: a finite positive double.
inline Decimal toDecimal(std::uint64_t bits) {
  Decimal d;
  if (fastDecimal(bits, &d)) return d;
  return decimalFromDigits(detail::shortestDigitsExact(std::bit_cast<double>(bits)));
}

// NaN, the infinities and the sign, shared by the three double styles. Returns
// nullptr when x is finite, with the sign written and |x|'s bits in *absBits.
inline char* writeSpecial(char*& out, double x, std::uint64_t* absBits) {
  std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  std::uint64_t abs = bits & ~kSignBit;
  if (abs >= 0x7ff0000000000000ull) {
    if (abs > 0x7ff0000000000000ull) {
      std::memcpy(out, "NaN", 3);
      return out + 3;
    }
    if (bits & kSignBit) *out++ = '-';
    std::memcpy(out, "Infinity", 8);
    return out + 8;
  }
  if (bits & kSignBit) *out++ = '-';
  *absBits = abs;
  return nullptr;
}

inline char* writeExponentForm(char* out, const Decimal& d) {
  writeDigits(out + 1, d.m, d.n);
  out[0] = out[1];
  out[1] = '.';
  if (d.n == 1) {
    out[2] = '0';
    out += 3;
  } else {
    out += d.n + 1;
  }
  *out++ = 'e';
  int e = d.k - 1;
  if (e < 0) {
    *out++ = '-';
    e = -e;
  }
  if (e >= 100) {
    *out++ = static_cast<char>('0' + e / 100);
    std::memcpy(out, kDigitPairs + 2 * (e % 100), 2);
    return out + 2;
  }
  if (e >= 10) {
    std::memcpy(out, kDigitPairs + 2 * e, 2);
    return out + 2;
  }
  *out++ = static_cast<char>('0' + e);
  return out;
}

// Rounding of a digit string at a cut: the first dropped digit decides, a lone
// 5 (the string has no trailing zeros) rounds to even.
inline bool roundsUp(const char* digits, int n, int cut, char lastKept) {
  if (cut >= n) return false;
  char d = digits[cut];
  if (d != '5') return d > '5';
  return cut + 1 < n || ((lastKept - '0') & 1) != 0;
}

}  // namespace

ShortestDigits shortestDigits(double x) {
  return digitsFromDecimal(toDecimal(std::bit_cast<std::uint64_t>(x)));
}

namespace detail {
bool shortestDigitsFast(double x, ShortestDigits* out) {
  Decimal d;
  if (!fastDecimal(std::bit_cast<std::uint64_t>(x), &d)) return false;
  *out = digitsFromDecimal(d);
  return true;
}
}  // namespace detail

char* writeBf(char* out, double x) {
  std::uint64_t bits;
  if (char* end = writeSpecial(out, x, &bits)) return end;
  if (bits == 0) {
    std::memcpy(out, "0.0e0", 5);
    return out + 5;
  }
  return writeExponentForm(out, toDecimal(bits));
}

char* writeShowDouble(char* out, double x) {
  std::uint64_t bits;
  if (char* end = writeSpecial(out, x, &bits)) return end;
  if (bits == 0) {
    std::memcpy(out, "0.0", 3);
    return out + 3;
  }
  Decimal d = toDecimal(bits);
  if (d.k < 0 || d.k > 7) return writeExponentForm(out, d);
  if (d.k == 0) {
    out[0] = '0';
    out[1] = '.';
    writeDigits(out + 2, d.m, d.n);
    return out + 2 + d.n;
  }
  if (d.n <= d.k) {
    writeDigits(out, d.m, d.n);
    out += d.n;
    for (int i = d.n; i < d.k; ++i) *out++ = '0';
    std::memcpy(out, ".0", 2);
    return out + 2;
  }
  // Digits, with the point after the first k of them.
  writeDigits(out + 1, d.m, d.n);
  std::memmove(out, out + 1, static_cast<std::size_t>(d.k));
  out[d.k] = '.';
  return out + d.n + 1;
}

char* writeTruncFloat(char* out, double x) {
  std::uint64_t bits;
  if (char* end = writeSpecial(out, x, &bits)) return end;
  if (bits == 0) {
    std::memcpy(out, "0.0000", 6);
    return out + 6;
  }
  Decimal d = toDecimal(bits);
  char digits[17];
  writeDigits(digits, d.m, d.n);
  if (d.k < 0) {
    // -k zeros in front, then four digits; a carry stops at the first zero.
    int zeros = -d.k;
    char kept[4];
    for (int i = 0; i < 4; ++i) {
      int j = i - zeros;
      kept[i] = j < 0 ? '0' : (j < d.n ? digits[j] : '0');
    }
    int cut = 4 - zeros;
    if (cut >= 0 && roundsUp(digits, d.n, cut, kept[3])) {
      int i = 3;
      while (kept[i] == '9') kept[i--] = '0';
      ++kept[i];
    }
    out[0] = '0';
    out[1] = '.';
    std::memcpy(out + 2, kept, 4);
    return out + 6;
  }
  // k + 4 digits, one position in front for a carry out of the first digit.
  int keep = d.k + 4;
  char buf[kMaxTruncFloatChars];
  char* first = buf + 1;
  int copied = d.n < keep ? d.n : keep;
  std::memcpy(first, digits, static_cast<std::size_t>(copied));
  std::memset(first + copied, '0', static_cast<std::size_t>(keep - copied));
  int len = keep;
  if (roundsUp(digits, d.n, keep, first[keep - 1])) {
    int i = keep - 1;
    while (i >= 0 && first[i] == '9') first[i--] = '0';
    if (i < 0) {
      *--first = '1';
      ++len;
    } else {
      ++first[i];
    }
  }
  int intLen = len - 4;
  if (intLen == 0) {
    *out++ = '0';
  } else {
    std::memcpy(out, first, static_cast<std::size_t>(intLen));
    out += intLen;
  }
  *out++ = '.';
  std::memcpy(out, first + intLen, 4);
  return out + 4;
}

char* writeInt(char* out, std::int64_t n) {
  std::uint64_t v = static_cast<std::uint64_t>(n);
  if (n < 0) {
    *out++ = '-';
    v = ~v + 1;  // also right for the most negative value
  }
  int count = v == 0 ? 1 : digitCount(v);
  writeDigits(out, v, count);
  return out + count;
}

std::string bfText(double x) {
  char buf[kMaxBfChars];
  return std::string(buf, writeBf(buf, x));
}

std::string truncFloatText(double x) {
  char buf[kMaxTruncFloatChars];
  return std::string(buf, writeTruncFloat(buf, x));
}

std::string intText(std::int64_t n) {
  char buf[kMaxIntChars];
  return std::string(buf, writeInt(buf, n));
}

std::string showDouble(double x) {
  char buf[kMaxShowDoubleChars];
  return std::string(buf, writeShowDouble(buf, x));
}

}  // namespace sorvane
