// Exact flooring, rounding, modulo, positions, slices and ranges of the built-ins.
#include "sorvane/deravuredur/eval/builtin_numbers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "sorvane/deravuredur/eval/wide_int.hpp"

namespace sorvane::builtins {
namespace {

// Checks the number helpers under the built-ins at their edges: signed zero, halves, NaN,
// infinities and values far beyond 2^53. Results whose zero sign or NaN matters go through `same`,
// since `==` cannot tell them apart. Slicing is compared with a slow reference walk over a full
// grid of small bounds, then with a few fixed cases. Range results arrive as a variant, which
// `range` unwraps to elements and `rangeError` to a message. The last test holds WideInt against
// plain double arithmetic on seeded random values.
constexpr R kInf = std::numeric_limits<R>::infinity();
constexpr R kNaN = std::numeric_limits<R>::quiet_NaN();
// 2^53: from here on neighbouring doubles are 2 apart, so adding 1 to a double may leave it
// unchanged.
constexpr R kTwo53 = 9007199254740992.0;

// Bitwise equality, so that -0 and +0 differ and NaN equals NaN.
bool same(R a, R b) {
  // NaNs can differ in sign and payload bits, so they are matched before the byte comparison.
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(BuiltinNumbers, FloorCeilRound) {
  struct Case {
    R x, floor, ceil, round;
  };
  // Zero results are spelled 0.0 and compared bitwise, so ceil(-0.5) must give +0, not -0. Ties go
  // to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The double just below 0.5 must round to 0;
  // computing floor(x + 0.5) would give 1, because that sum itself rounds up to 1.
  const Case cases[] = {
      {-0.0, 0.0, 0.0, 0.0},
      {-0.5, -1.0, 0.0, 0.0},
      {-0.4, -1.0, 0.0, 0.0},
      {0.5, 0.0, 1.0, 0.0},
      {1.5, 1.0, 2.0, 2.0},
      {2.5, 2.0, 3.0, 2.0},
      {3.5, 3.0, 4.0, 4.0},
      {-2.5, -3.0, -2.0, -2.0},
      {-1.5, -2.0, -1.0, -2.0},
      {2.4999999999999996, 2.0, 3.0, 2.0},
      {0.49999999999999994, 0.0, 1.0, 0.0},
      {-0.49999999999999994, -1.0, 0.0, 0.0},
      {4503599627370495.5, 4503599627370495.0, 4503599627370496.0, 4503599627370496.0},
      {1e300, 1e300, 1e300, 1e300},
      {-1e300, -1e300, -1e300, -1e300},
      {kInf, kInf, kInf, kInf},
      {-kInf, -kInf, -kInf, -kInf},
      {kNaN, kNaN, kNaN, kNaN},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(same(floorR(c.x), c.floor)) << c.x;
    EXPECT_TRUE(same(ceilR(c.x), c.ceil)) << c.x;
    EXPECT_TRUE(same(roundR(c.x), c.round)) << c.x;
  }
}

TEST(BuiltinNumbers, FlooredMod) {
  struct Case {
    R x, y;
    std::optional<R> r;
  };
  // The result takes the sign of the divisor: -7 mod 3 is -7 - 3 * floor(-7 / 3) = -7 + 9 = 2. No
  // value comes back when the divisor floors to 0, as 0.5 does. For huge operands the remainder is
  // that of the exact integers, so 1e300 and -1e300 modulo 7 give 1 and 6, which add up to 7.
  const Case cases[] = {
      {7, 3, 1.0},
      {-7, 3, 2.0},
      {7, -3, -2.0},
      {-7, -3, -1.0},
      {7.9, 3.9, 1.0},  // both operands floored first
      {-6, 3, 0.0},     // never -0
      {6, -3, 0.0},
      {5, 0.5, std::nullopt},
      {5, 0, std::nullopt},
      {5, -0.0, std::nullopt},
      {kInf, 0.5, std::nullopt},  // the divisor is looked at first
      {1e300, 7, 1.0},
      {-1e300, 7, 6.0},
      {1e300, -7, -6.0},
      {1e300, 3e299, 1e299},
      {-1e300, 7e290, 2.9999998449285157e+290},
      {kInf, 3, kNaN},
      {3, kInf, kNaN},
      {kNaN, 3, kNaN},
      {3, kNaN, kNaN},
  };
  for (const Case& c : cases) {
    const std::optional<R> r = flooredMod(c.x, c.y);
    // This must be an ASSERT: the comparison below dereferences the expected value, which is only
    // valid once both sides are known to agree on having one.
    ASSERT_EQ(r.has_value(), c.r.has_value()) << c.x << " % " << c.y;
    if (r) {
      EXPECT_TRUE(same(*r, *c.r)) << c.x << " % " << c.y << " = " << *r;
    }
  }
}

TEST(BuiltinNumbers, IndexPositions) {
  // Folds the three-way variant into one number so that each case fits a line. Real positions are
  // never negative, so -100 (out of bounds) and -200 (negative) cannot be mistaken for one.
  auto at = [](R x, std::size_t n) -> long {
    const IndexPosition p = indexPosition(x, n);
    if (std::holds_alternative<IndexOutOfBounds>(p)) return -100;
    if (std::holds_alternative<IndexNegative>(p)) return -200;
    return static_cast<long>(std::get<IndexAt>(p).at);
  };
  EXPECT_EQ(at(1, 3), 1);
  EXPECT_EQ(at(1.7, 3), 1);
  EXPECT_EQ(at(-0.0, 3), 0);
  EXPECT_EQ(at(3, 3), -100);
  EXPECT_EQ(at(0, 0), -100);
  EXPECT_EQ(at(1e300, 3), -100);
  EXPECT_EQ(at(kInf, 3), -100);
  EXPECT_EQ(at(kNaN, 3), -100);
  // Flooring comes before the sign check: -0.5 becomes -1 and counts as negative, while -0.0 above
  // is position 0.
  EXPECT_EQ(at(-0.5, 3), -200);
  EXPECT_EQ(at(-1e300, 3), -200);
  EXPECT_EQ(at(-kInf, 3), -200);
}

TEST(BuiltinNumbers, SlicePositions) {
  EXPECT_EQ(slicePosition(2.7, 5), 2);
  EXPECT_EQ(slicePosition(-0.5, 5), -1);
  // A start or end too large for 64 bits is clamped to the maximum, which still lies past the end
  // of the sequence.
  EXPECT_EQ(slicePosition(1e300, 5), std::numeric_limits<std::int64_t>::max());
  // Too far below zero for 64 bits, the position is reduced modulo the length instead of clamped.
  // Clamping would change which item the wrap-around lands on.
  EXPECT_EQ(slicePosition(-1e300, 7), 6);   // the exact remainder
  EXPECT_EQ(slicePosition(-1e300, 10), 0);  // 10 divides it
  // -2^63 still fits in 64 bits, so it comes back unreduced.
  EXPECT_EQ(slicePosition(-9223372036854775808.0, 5), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(slicePosition(kInf, 5), std::nullopt);
  EXPECT_EQ(slicePosition(-kInf, 5), std::nullopt);
  EXPECT_EQ(slicePosition(kNaN, 5), std::nullopt);
}

// The slicing walk step by step, one element at a time.
std::vector<int> walkSlice(std::vector<int> items, std::int64_t a, std::int64_t e) {
  std::vector<int> out;
  std::size_t first = 0;
  for (;;) {
    const auto len = static_cast<std::int64_t>(items.size() - first);
    // This test has to come first, since both wrap-arounds below divide by the remaining length.
    if (len == 0) break;
    if (a < 0) {
      // C++ `%` keeps the sign of the dividend, hence the added length. With 5 items, -7 gives -2,
      // then 3. The second `%` turns a full multiple such as -5 into 0 rather than 5.
      a = ((a % len) + len) % len;
      continue;
    }
    if (e < 0) {
      // The end wraps over what is left now, not over the original length, so its result depends
      // on how many items have already been dropped.
      e = ((e % len) + len) % len;
      continue;
    }
    if (a > 0) {
      // Dropping the first item shifts both bounds down by one. This can push the end below 0, and
      // the next round then wraps it.
      ++first, --a, --e;
      continue;
    }
    if (e <= 0) break;
    out.push_back(items[first++]);
    --e;
  }
  return out;
}

TEST(BuiltinNumbers, SliceMatchesTheWalk) {
  for (int n = 0; n <= 7; ++n) {
    std::vector<int> items;
    for (int i = 0; i < n; ++i) items.push_back(i);
    // Bounds up to 17 either way exceed twice the longest list of 7 items, so repeated
    // wrap-arounds are covered. Length 0 is covered too, where no wrap may divide.
    for (std::int64_t a = -17; a <= 17; ++a) {
      for (std::int64_t e = -17; e <= 17; ++e) {
        ASSERT_EQ(sliceList(items, a, e), walkSlice(items, a, e)) << n << " " << a << " " << e;
      }
    }
  }
  const std::vector<int> ten{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  // An end before the start does not mean empty. From (3, 1), two drops give (1, -1) with 8 items
  // left; -1 wraps to 7; one more drop gives (0, 6), so six items are taken, 3 to 8.
  EXPECT_EQ(sliceList(ten, 3, 1), (std::vector<int>{3, 4, 5, 6, 7, 8}));
  const auto big = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(sliceList(ten, 8, big), (std::vector<int>{8, 9}));
  EXPECT_EQ(sliceList(ten, big, big), std::vector<int>{});
  EXPECT_EQ(sliceList(std::u32string(U"abc"), 1, 4), U"bc");
}

std::vector<R> range(std::variant<std::vector<R>, RangeError> r) {
  if (const auto* e = std::get_if<RangeError>(&r)) {
    // ADD_FAILURE is nonfatal, so it can be used in a function that returns a value, which FAIL
    // cannot.
    ADD_FAILURE() << e->message;
    return {};
  }
  return std::get<std::vector<R>>(r);
}

std::string rangeError(std::variant<std::vector<R>, RangeError> r) {
  if (const auto* e = std::get_if<RangeError>(&r)) return e->message;
  return "no error";
}

TEST(BuiltinNumbers, Ranges) {
  using V = std::vector<R>;
  EXPECT_EQ(range(rangeFromTo(1, 3)), (V{1, 2, 3}));
  EXPECT_EQ(range(rangeFromTo(0.5, 3.5)), (V{1, 2, 3}));
  EXPECT_EQ(range(rangeFromTo(3, 1)), V{});
  EXPECT_EQ(range(rangeFromTo(-0.5, 0.5)), V{0});
  // EXPECT_EQ takes -0 and +0 as equal, so the sign of the first element needs its own check.
  EXPECT_TRUE(same(range(rangeFromTo(-0.5, 0.5))[0], 0.0));
  EXPECT_EQ(range(rangeFromThenTo(0, 2, 7)), (V{0, 2, 4, 6}));
  EXPECT_EQ(range(rangeFromThenTo(0, 2, 6)), (V{0, 2, 4, 6}));
  // The middle argument is the step, not the second element: 10 by -3 gives 10, 7, 4, 1.
  EXPECT_EQ(range(rangeFromThenTo(10, -3, 0)), (V{10, 7, 4, 1}));
  // The step used is ceil(start + step) - ceil(start): here ceil(0.5) - 0 = 1.
  EXPECT_EQ(range(rangeFromThenTo(0, 0.5, 2)), (V{0, 1, 2}));
  EXPECT_EQ(range(rangeFromThenTo(0, -1, 5)), V{});
  EXPECT_EQ(range(rangeFromThenTo(0, 3, 7.5)), (V{0, 3, 6}));
  // A zero step whose start lies above the end is just empty.
  EXPECT_EQ(range(rangeFromThenTo(5, 0, 1)), V{});
  EXPECT_EQ(range(rangeFromThenTo(1.5, 0.25, 1)), V{});
}

TEST(BuiltinNumbers, RangeLimits) {
  EXPECT_EQ(rangeError(rangeFromThenTo(0, 0, 5)), kRangeStepZero);
  EXPECT_EQ(rangeError(rangeFromThenTo(5, 0, 5)), kRangeStepZero);
  // A fractional step whose ceiling adds nothing.
  EXPECT_EQ(rangeError(rangeFromThenTo(0.5, 0.25, 3)), kRangeStepZero);
  EXPECT_EQ(rangeError(rangeFromTo(0, kInf)), kRangeNotFinite);
  EXPECT_EQ(rangeError(rangeFromTo(-kInf, 0)), kRangeNotFinite);
  EXPECT_EQ(rangeError(rangeFromTo(kNaN, 0)), kRangeNotFinite);
  EXPECT_EQ(rangeError(rangeFromThenTo(0, kInf, 5)), kRangeNotFinite);
  EXPECT_EQ(rangeError(rangeFromThenTo(0, 1, kNaN)), kRangeNotFinite);
  // Each argument is finite, but start plus step is 2.7e308, which overflows a double.
  EXPECT_EQ(rangeError(rangeFromThenTo(1e308, 1.7e308, 1.7e308)), kRangeNotFinite);
  EXPECT_EQ(rangeError(rangeFromTo(0, 1e7)), kRangeTooLong);  // 10,000,001 elements
  EXPECT_EQ(rangeError(rangeFromTo(-1e300, 1e300)), kRangeTooLong);
  EXPECT_EQ(rangeError(rangeFromThenTo(0, 1, 1e300)), kRangeTooLong);
  // Above 2^53 a double counter stands still; the exact count does not.
  EXPECT_EQ(rangeError(rangeFromTo(kTwo53, 2 * kTwo53)), kRangeTooLong);
  // The longest range allowed: the last element is 2 * (10,000,000 - 1) = 19,999,998.
  const std::vector<R> full = range(rangeFromThenTo(0, 2, 2e7 - 1));
  ASSERT_EQ(full.size(), 10'000'000u);
  EXPECT_EQ(full.back(), 2e7 - 2);
}

TEST(BuiltinNumbers, RangesBeyondExactDoubles) {
  using V = std::vector<R>;
  // Each exact integer rounded to its nearest double, ties to even.
  EXPECT_EQ(range(rangeFromTo(kTwo53, kTwo53 + 4)),
            (V{kTwo53, kTwo53, kTwo53 + 2, kTwo53 + 4, kTwo53 + 4}));
  // From 1 by the step ceil(1 + 1e299) - 1, which no double holds: 3e299 - 2 is still in.
  EXPECT_EQ(range(rangeFromThenTo(1, 1e299, 3e299)), (V{1, 1e299, 2e299, 3e299}));
  // The next element would be 7e299, already below the end of 7.5e299.
  EXPECT_EQ(range(rangeFromThenTo(1e300, -1e299, 7.5e299)), (V{1e300, 9e299, 8e299}));
}

TEST(WideInt, SumsRoundLikeDoubles) {
  // The exact sum of two integer-valued doubles, rounded once, is the double sum.
  std::mt19937_64 rng(7);
  // Exponents stop at 1000, so values stay below 2^1001 and no sum can overflow to infinity.
  std::uniform_int_distribution<int> expo(0, 1000);
  std::uniform_real_distribution<R> unit(1.0, 2.0);
  const int n =
#ifdef SORVANE_SANITIZED
      20000;
#else
      200000;
#endif
  for (int i = 0; i < n; ++i) {
    R x = std::floor(std::ldexp(unit(rng), expo(rng)));
    // The divisor cycles through 1 to 4, mixing operands of similar size with operands so far
    // apart that the smaller one barely affects the rounding, or not at all.
    R y = std::floor(std::ldexp(unit(rng), expo(rng) / (1 + i % 4)));
    if (i % 2) {
      y = -y;
    }
    if (i % 3 == 0) x = -x;
    const WideInt s = WideInt::fromIntegralDouble(x) + WideInt::fromIntegralDouble(y);
    ASSERT_TRUE(same(s.toDouble(), x + y + 0.0)) << x << " + " << y;
    ASSERT_EQ(WideInt::fromIntegralDouble(x).toDouble(), x);
  }
  // 4e308 is beyond the double range, so the overflow appears only in the conversion back.
  EXPECT_EQ(WideInt::fromIntegralDouble(1e308).times(4).toDouble(), kInf);
  EXPECT_EQ((-WideInt::fromIntegralDouble(1e308)).times(4).toDouble(), -kInf);
  EXPECT_LT(WideInt(-3), WideInt(2));
  EXPECT_LT(WideInt::fromIntegralDouble(-1e300), WideInt(-1));
  EXPECT_EQ(WideInt(-6).times(7), WideInt(-42));
}

}  // namespace
}  // namespace sorvane::builtins
