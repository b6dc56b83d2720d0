// The exact reference of the shortest-digit rule: free-format digit generation
// (Steele and White, Burger and Dybvig) on big integers, both ends excluded.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "sorvane/number_styles.hpp"

namespace sorvane::detail {
namespace {

// A natural number in 32-bit limbs, least significant first. The largest
// value the digit generation meets is below 2^1150, so 48 limbs always hold it.
class BigNat {
 public:
  static constexpr int kLimbs = 48;

  explicit BigNat(std::uint64_t v = 0) { set(v); }

  void set(std::uint64_t v) {
    n_ = 0;
    while (v != 0) {
      limb_[n_++] = static_cast<std::uint32_t>(v);
      v >>= 32;
    }
  }

  bool isZero() const { return n_ == 0; }

  int bitLength() const {
    if (n_ == 0) return 0;
    return 32 * (n_ - 1) + (32 - std::countl_zero(limb_[n_ - 1]));
  }

  // The 64 bits of this number starting at bit `shift`.
  std::uint64_t bitsAt(int shift) const {
    int w = shift / 32, b = shift % 32;
    // Three limbs cover 64 bits at any bit offset.
    std::uint64_t lo = (static_cast<std::uint64_t>(limbOr0(w + 1)) << 32) | limbOr0(w);
    std::uint64_t hi = limbOr0(w + 2);
    if (b == 0) return lo;
    return (lo >> b) | (hi << (64 - b));
  }

  void shiftLeft(int bits) {
    if (n_ == 0 || bits == 0) return;
    int w = bits / 32, b = bits % 32;
    if (b == 0) {
      for (int i = n_ - 1; i >= 0; --i) limb_[i + w] = limb_[i];
      n_ += w;
    } else {
      limb_[n_ + w] = limb_[n_ - 1] >> (32 - b);
      for (int i = n_ - 1; i > 0; --i) {
        limb_[i + w] = (limb_[i] << b) | (limb_[i - 1] >> (32 - b));
      }
      limb_[w] = limb_[0] << b;
      n_ += w + 1;
    }
    for (int i = 0; i < w; ++i) limb_[i] = 0;
    trim();
  }

  void mulSmall(std::uint32_t m) {
    std::uint64_t carry = 0;
    for (int i = 0; i < n_; ++i) {
      std::uint64_t p = static_cast<std::uint64_t>(limb_[i]) * m + carry;
      limb_[i] = static_cast<std::uint32_t>(p);
      carry = p >> 32;
    }
    if (carry != 0) limb_[n_++] = static_cast<std::uint32_t>(carry);
    trim();
  }

  void mulPow10(int n) {
    while (n >= 9) {
      mulSmall(1000000000u);
      n -= 9;
    }
    static constexpr std::uint32_t kSmall[9] = {1,      10,      100,      1000,     10000,
                                                100000, 1000000, 10000000, 100000000};
    if (n > 0) mulSmall(kSmall[n]);
  }

  void add(const BigNat& o) {
    int n = n_ > o.n_ ? n_ : o.n_;
    std::uint64_t carry = 0;
    for (int i = 0; i < n; ++i) {
      std::uint64_t s = static_cast<std::uint64_t>(limbOr0(i)) + o.limbOr0(i) + carry;
      limb_[i] = static_cast<std::uint32_t>(s);
      carry = s >> 32;
    }
    n_ = n;
    if (carry != 0) limb_[n_++] = static_cast<std::uint32_t>(carry);
  }

  // Requires *this >= o.
  void sub(const BigNat& o) {
    std::int64_t borrow = 0;
    for (int i = 0; i < n_; ++i) {
      std::int64_t d = static_cast<std::int64_t>(limb_[i]) - o.limbOr0(i) - borrow;
      borrow = d < 0 ? 1 : 0;
      limb_[i] = static_cast<std::uint32_t>(d + (borrow << 32));
    }
    trim();
  }

  friend int compare(const BigNat& a, const BigNat& b) {
    if (a.n_ != b.n_) return a.n_ < b.n_ ? -1 : 1;
    for (int i = a.n_ - 1; i >= 0; --i) {
      if (a.limb_[i] != b.limb_[i]) return a.limb_[i] < b.limb_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  std::uint32_t limbOr0(int i) const { return i < n_ ? limb_[i] : 0; }
  void trim() {
    while (n_ > 0 && limb_[n_ - 1] == 0) --n_;
  }

  int n_ = 0;
  std::uint32_t limb_[kLimbs] = {};
};

BigNat sum(const BigNat& a, const BigNat& b) {
  BigNat t = a;
  t.add(b);
  return t;
}

// r := r mod s and returns floor(r / s), for r < 10 s.
std::uint32_t divMod(BigNat& r, const BigNat& s) {
  // Estimate from the leading 60 bits of s; the estimate is off by at most one.
  int bl = s.bitLength();
  int shift = bl > 60 ? bl - 60 : 0;
  std::uint64_t sTop = s.bitsAt(shift);
  std::uint64_t rTop = r.bitsAt(shift);
  std::uint32_t d = static_cast<std::uint32_t>(rTop / sTop);
  if (d > 9) d = 9;
  BigNat t = s;
  t.mulSmall(d);
  while (compare(t, r) > 0) {
    --d;
    t.sub(s);
  }
  r.sub(t);
  while (compare(r, s) >= 0) {
    r.sub(s);
    ++d;
  }
  return d;
}

}  // namespace

ShortestDigits shortestDigitsExact(double x) {
  std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  std::uint64_t frac = bits & ((std::uint64_t{1} << 52) - 1);
  int biased = static_cast<int>((bits >> 52) & 0x7ff);
  constexpr std::uint64_t kHidden = std::uint64_t{1} << 52;
  std::uint64_t f = biased == 0 ? frac : (frac | kHidden);
  int e = biased == 0 ? -1074 : biased - 1075;

  // x = r / s; (r + mPlus) / s and (r - mMinus) / s are the midpoints.
  BigNat r, s, mPlus, mMinus;
  if (e >= 0) {
    if (f == kHidden) {
      r.set(f);
      r.shiftLeft(e + 2);
      s.set(4);
      mPlus.set(1);
      mPlus.shiftLeft(e + 1);
      mMinus.set(1);
      mMinus.shiftLeft(e);
    } else {
      r.set(f);
      r.shiftLeft(e + 1);
      s.set(2);
      mPlus.set(1);
      mPlus.shiftLeft(e);
      mMinus = mPlus;
    }
  } else if (e > -1074 && f == kHidden) {
    r.set(4 * f);
    s.set(1);
    s.shiftLeft(2 - e);
    mPlus.set(2);
    mMinus.set(1);
  } else {
    r.set(2 * f);
    s.set(1);
    s.shiftLeft(1 - e);
    mPlus.set(1);
    mMinus.set(1);
  }

  // k: the smallest integer with r + mPlus <= s * 10^k. Start from an estimate
  // and settle it exactly; only the ratios to s matter, so lowering k scales
  // r and the gaps up instead of scaling s down.
  int k = static_cast<int>(std::floor(std::log10(x))) - 1;
  if (k >= 0) {
    s.mulPow10(k);
  } else {
    r.mulPow10(-k);
    mPlus.mulPow10(-k);
    mMinus.mulPow10(-k);
  }
  while (compare(sum(r, mPlus), s) > 0) {
    s.mulSmall(10);
    ++k;
  }
  for (;;) {
    BigNat t = sum(r, mPlus);
    t.mulSmall(10);
    if (compare(t, s) > 0) break;
    r.mulSmall(10);
    mPlus.mulSmall(10);
    mMinus.mulSmall(10);
    --k;
  }

  ShortestDigits out{};
  out.k = k;
  out.n = 0;
  // At most 17 digits: the interval is wider than the spacing of 17-digit decimals.
  while (out.n < 17) {
    r.mulSmall(10);
    std::uint32_t d = divMod(r, s);
    mPlus.mulSmall(10);
    mMinus.mulSmall(10);
    bool low = compare(r, mMinus) < 0;
    bool high = compare(sum(r, mPlus), s) > 0;
    if (!low && !high) {
      out.digits[out.n++] = static_cast<char>('0' + d);
      continue;
    }
    if (low && high) {
      BigNat twice = r;
      twice.shiftLeft(1);
      if (compare(twice, s) >= 0) ++d;
    } else if (high) {
      ++d;
    }
    out.digits[out.n++] = static_cast<char>('0' + d);
    break;
  }
  return out;
}

}  // namespace sorvane::detail
