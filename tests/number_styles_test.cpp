// Tests of the number styles: exact texts at the edges, and the fast shortest-digit
// path against the big-integer reference on millions of doubles.
#include "sorvane/number_styles.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace sorvane {
namespace {

// Checks the number writers against tables of exact texts, then compares the shortest-digit code
// with a slower exact reference over large sets of doubles. Each bulk test gives runParallel a
// generator; its threads pass the positive finite values to checkOne, which tallies into one
// Outcome per thread. The merged Outcome must show no mismatches, and on failure the bit pattern
// of a failing double is printed so that it can be rebuilt with fromBits. Zeros, signs, infinities
// and NaN are covered by the tables, since the bulk checks skip them.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();
constexpr double kMinNormal = std::numeric_limits<double>::min();

double fromBits(std::uint64_t b) { return std::bit_cast<double>(b); }

struct Case {
  double x;
  const char* text;
};

TEST(NumberStyles, BfTexts) {
  const Case cases[] = {
      {1.0, "1.0e0"},
      {0.5, "5.0e-1"},
      {-12.25, "-1.225e1"},
      {100.0, "1.0e2"},
      {0.1, "1.0e-1"},
      {1.0 / 3.0, "3.333333333333333e-1"},
      {0.1 + 0.2, "3.0000000000000004e-1"},
      {123456789.0, "1.23456789e8"},
      {kMax, "1.7976931348623157e308"},
      {kTiny, "5.0e-324"},
      {-kTiny, "-5.0e-324"},
      {2 * kTiny, "1.0e-323"},
      {kMinNormal, "2.2250738585072014e-308"},
      {std::nextafter(kMinNormal, 0.0), "2.225073858507201e-308"},
      // The double nearest 10^23: 10^23 itself is the midpoint above it.
      {1e23, "9.999999999999999e22"},
      {std::nextafter(1e23, kInf), "1.0000000000000001e23"},
      {std::nextafter(1e23, 0.0), "9.999999999999997e22"},
      // 3092535278770144 * 10^3 is the midpoint below: excluded.
      {3092535278770144256.0, "3.0925352787701443e18"},
      // Two 17-digit candidates at the same distance: the upper one.
      {1113178120592002.25, "1.1131781205920023e15"},
      {0.0, "0.0e0"},
      {-0.0, "-0.0e0"},
      {kInf, "Infinity"},
      {-kInf, "-Infinity"},
      {kNaN, "NaN"},
      {-kNaN, "NaN"},
      {1e-7, "1.0e-7"},
      {9007199254740993.0, "9.007199254740992e15"},
      {1e300, "1.0e300"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bfText(c.x), c.text) << "bits " << std::bit_cast<std::uint64_t>(c.x);
    // The string is built from what writeBf returns, not from a terminating zero, so this checks
    // the reported extent as well as the characters.
    char buf[kMaxBfChars];
    EXPECT_EQ(std::string(buf, writeBf(buf, c.x)), c.text);
  }
}

TEST(NumberStyles, TruncFloatTexts) {
  // kMax has 309 digits before the point: its 17 shortest digits followed by 292 zeros. The zeros
  // stand where the exact binary value has other digits, because the text is made from the
  // shortest digits.
  std::string maxText = "17976931348623157" + std::string(292, '0') + ".0000";
  const struct {
    double x;
    std::string text;
  } cases[] = {
      {1.5, "1.5000"},
      {0.5, "0.5000"},
      {-12.25, "-12.2500"},
      {123456.789, "123456.7890"},
      // Ties on the shortest digits go to even, whatever the binary value.
      {0.00015, "0.0002"},
      {0.00025, "0.0002"},
      {0.00035, "0.0004"},
      {0.00005, "0.0000"},
      {0.00006, "0.0001"},
      {1.00005, "1.0000"},
      {1.00015, "1.0002"},
      {1.000051, "1.0001"},
      // Carries.
      {0.0999995, "0.1000"},
      {0.99995, "1.0000"},
      {9.99995, "10.0000"},
      {99999.99995, "100000.0000"},
      {-0.00001, "-0.0000"},
      {1e22, "10000000000000000000000.0000"},
      {1e23, "99999999999999990000000.0000"},
      {kMax, maxText},
      {kTiny, "0.0000"},
      {-kTiny, "-0.0000"},
      {0.0, "0.0000"},
      {-0.0, "-0.0000"},
      {kNaN, "NaN"},
      {-kInf, "-Infinity"},
      {0.1, "0.1000"},
      {12.0, "12.0000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(truncFloatText(c.x), c.text) << c.x;
  }
}

TEST(NumberStyles, ShowDoubleTexts) {
  // The table pins both ends of plain notation. 0.1 and the double just below 1e7 are written
  // plainly, while the double just below 0.1 and 1e7 itself take an exponent.
  const Case cases[] = {
      {0.1, "0.1"},
      {0.05, "5.0e-2"},
      {std::nextafter(0.1, 0.0), "9.999999999999999e-2"},
      {1.0, "1.0"},
      {100.0, "100.0"},
      {9999999.0, "9999999.0"},
      {std::nextafter(1e7, 0.0), "9999999.999999998"},
      {1e7, "1.0e7"},
      {12.25, "12.25"},
      {-1.5, "-1.5"},
      {0.123, "0.123"},
      {1234567.5, "1234567.5"},
      {1e23, "9.999999999999999e22"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {kNaN, "NaN"},
      {kInf, "Infinity"},
      {-kInf, "-Infinity"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(showDouble(c.x), c.text) << c.x;
  }
}

TEST(NumberStyles, IntTexts) {
  // The minimum has no positive counterpart in 64 bits, so a writer that simply negates its input
  // would overflow on the last row.
  const struct {
    std::int64_t n;
    const char* text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {-1, "-1"},
      {1234567890, "1234567890"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(intText(c.n), c.text);
}

TEST(NumberStyles, DigitsAndExponent) {
  // The digits read as a fraction after "0.", scaled by 10^k. So 1e23 is 0.9999999999999999 *
  // 10^23, and 0.05 is 0.5 * 10^-1, which gives k = -1.
  ShortestDigits d = shortestDigits(1e23);
  EXPECT_EQ(std::string(d.digits, d.n), "9999999999999999");
  EXPECT_EQ(d.k, 23);
  d = shortestDigits(0.05);
  EXPECT_EQ(std::string(d.digits, d.n), "5");
  EXPECT_EQ(d.k, -1);
}

// ---- Fast path against the reference ------------------------------------

bool sameDigits(const ShortestDigits& a, const ShortestDigits& b) {
  // The lengths are compared first, so memcmp covers just the digits in use and whatever lies
  // after them has no effect.
  return a.n == b.n && a.k == b.k && std::memcmp(a.digits, b.digits, a.n) == 0;
}

// firstBad holds raw bits and means something only when mismatches is not 0, because 0 is also its
// starting value.
struct Outcome {
  std::uint64_t checked = 0;
  std::uint64_t fast = 0;
  std::uint64_t mismatches = 0;
  std::uint64_t firstBad = 0;
};

// Compares the fast path with the reference on one positive finite double, and
// checks the reference against the library's reading of its digits: they read
// back as x, and are never shorter than the inclusive-interval shortest digits.
void checkOne(double x, Outcome& o) {
  ++o.checked;
  ShortestDigits exact = detail::shortestDigitsExact(x);
  ShortestDigits fast;
  bool bad = false;
  // The fast path may decline a value by returning false. That is no mismatch; it only leaves the
  // fast count behind the checked count.
  if (detail::shortestDigitsFast(x, &fast)) {
    ++o.fast;
    bad = !sameDigits(fast, exact);
  }
  // The public entry point must agree with the reference whether or not the fast path took the
  // value.
  if (!sameDigits(shortestDigits(x), exact)) bad = true;
  // Rebuilds the number as "0.", digits, "e", k, so 0.05 becomes "0.5e-1". The leading "0." is
  // what makes k the right exponent.
  char text[40];
  std::memcpy(text, "0.", 2);
  std::memcpy(text + 2, exact.digits, exact.n);
  int len = 2 + exact.n;
  len += std::snprintf(text + len, sizeof text - len, "e%d", exact.k);
  if (std::strtod(text, nullptr) != x) bad = true;
  char tc[40];
  // Without a precision, to_chars writes the fewest digits that read back as x. Only digits before
  // the 'e' are counted, which leaves out the point and the exponent.
  auto res = std::to_chars(tc, tc + sizeof tc, x, std::chars_format::scientific);
  int tcDigits = 0;
  for (char* p = tc; p < res.ptr && *p != 'e'; ++p) tcDigits += (*p >= '0' && *p <= '9');
  // The test is "fewer than", not "different from": for 1e23 to_chars needs one digit, but the
  // reference gives sixteen because it excludes the interval's endpoints.
  if (exact.n < tcDigits || exact.digits[0] == '0') bad = true;
  // The post-increment lets only the first mismatch of this Outcome store its bits.
  if (bad && o.mismatches++ == 0) o.firstBad = std::bit_cast<std::uint64_t>(x);
}

// Runs gen(i, rng) for i in [0, count) on several threads.
Outcome runParallel(std::uint64_t count, std::uint64_t seed,
                    const std::function<double(std::uint64_t, std::mt19937_64&)>& gen) {
  // hardware_concurrency may return 0 when the count is unknown, and zero threads would check
  // nothing.
  unsigned threads = std::thread::hardware_concurrency();
  if (threads == 0) threads = 1;
  if (threads > 8) threads = 8;
  std::vector<Outcome> parts(threads);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    // Each thread writes only parts[t], and the vector is not resized after this point, so no lock
    // is needed. gen is shared by all threads and must not change shared state; randomness comes
    // from the thread's own rng.
    pool.emplace_back([&, t] {
      std::mt19937_64 rng(seed + t);
      // Indices are dealt out in strides: with 4 threads, thread 1 takes 1, 5, 9 and so on. Random
      // values therefore depend on the thread count as well as the seed.
      for (std::uint64_t i = t; i < count; i += threads) {
        double x = gen(i, rng);
        // Generators may return zero, infinity or NaN; these are dropped here, so checked can be
        // less than count.
        if (std::isfinite(x) && x > 0) checkOne(x, parts[t]);
      }
    });
  }
  for (auto& th : pool) th.join();
  Outcome all;
  for (const Outcome& p : parts) {
    all.checked += p.checked;
    all.fast += p.fast;
    // This must come before the addition below, as it relies on the total still being 0 to pick
    // the first failing thread.
    if (p.mismatches != 0 && all.mismatches == 0) all.firstBad = p.firstBad;
    all.mismatches += p.mismatches;
  }
  return all;
}

#ifdef SORVANE_SANITIZED
constexpr std::uint64_t kRandomCount = 200000;
#else
constexpr std::uint64_t kRandomCount = 5000000;
#endif

TEST(ShortestDigitsFastPath, RandomBitPatterns) {
  Outcome o = runParallel(kRandomCount, 11, [](std::uint64_t, std::mt19937_64& rng) {
    // Clearing the top bit makes the value non-negative.
    return fromBits(rng() & ~(std::uint64_t{1} << 63));
  });
  EXPECT_EQ(o.mismatches, 0u) << "first bad bits " << o.firstBad;
  // About 1 in 2048 patterns has the exponent of infinity or NaN and is skipped, well inside the
  // 1% allowed.
  EXPECT_GT(o.checked, kRandomCount * 99 / 100);
}

TEST(ShortestDigitsFastPath, RandomCoordinates) {
  // Half uniform in [1e-6, 1e6], half uniform in the logarithm.
  Outcome o = runParallel(kRandomCount, 23, [](std::uint64_t i, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    if (i % 2 == 0) return 1e-6 + u(rng) * (1e6 - 1e-6);
    return std::pow(10.0, -6.0 + 12.0 * u(rng));
  });
  EXPECT_EQ(o.mismatches, 0u) << "first bad bits " << o.firstBad;
  // Coordinates never leave the fast path.
  EXPECT_EQ(o.fast, o.checked);
}

TEST(ShortestDigitsFastPath, EveryBinaryExponent) {
  // Each exponent with the significands next to the edges and random ones.
  constexpr int kPerExponent = 64;
  const std::uint64_t fracMask = (std::uint64_t{1} << 52) - 1;
  // Biased exponents run from 0 to 2046; 2047 would be infinity or NaN. For example, i = 130 gives
  // exponent 2 and j = 2, the largest significand.
  Outcome o = runParallel(2047 * kPerExponent, 5, [&](std::uint64_t i, std::mt19937_64& rng) {
    std::uint64_t biased = i / kPerExponent;
    std::uint64_t j = i % kPerExponent;
    std::uint64_t frac = j == 0   ? 0
                         : j == 1 ? 1
                         : j == 2 ? fracMask
                         : j == 3 ? fracMask - 1
                                  : rng() & fracMask;
    return fromBits((biased << 52) | frac);
  });
  EXPECT_EQ(o.mismatches, 0u) << "first bad bits " << o.firstBad;
  // The fast path covers roughly 7e-12 to 1e44.
  EXPECT_GT(o.fast, 180u * kPerExponent);
}

TEST(ShortestDigitsFastPath, PowersOfTenAndTwoWithNeighbours) {
  std::vector<double> xs;
  for (int p = -323; p <= 308; ++p) {
    char text[16];
    std::snprintf(text, sizeof text, "1e%d", p);
    xs.push_back(std::strtod(text, nullptr));
  }
  for (int p = -1074; p <= 1023; ++p) xs.push_back(std::ldexp(1.0, p));
  std::vector<double> all;
  for (double x : xs) {
    double up = x, down = x;
    // Adds x and two neighbours on each side. Powers of two matter because the gap below them is
    // generally half the gap above. Stepping down from the smallest double reaches 0, which
    // runParallel drops.
    for (int step = 0; step < 3; ++step) {
      all.push_back(up);
      all.push_back(down);
      up = std::nextafter(up, kInf);
      down = std::nextafter(down, 0.0);
    }
  }
  all.push_back(kMax);
  all.push_back(std::nextafter(kMax, 0.0));
  Outcome o = runParallel(all.size(), 1, [&](std::uint64_t i, std::mt19937_64&) { return all[i]; });
  EXPECT_EQ(o.mismatches, 0u) << "first bad bits " << o.firstBad;
}

TEST(ShortestDigitsFastPath, Subnormals) {
#ifdef SORVANE_SANITIZED
  constexpr std::uint64_t kSmall = 20000;
#else
  constexpr std::uint64_t kSmall = 200000;
#endif
  // With a zero exponent field, the 52 fraction bits alone give the subnormals, so this is the bit
  // pattern of the largest one.
  const std::uint64_t largest = (std::uint64_t{1} << 52) - 1;
  Outcome o = runParallel(3 * kSmall, 9, [&](std::uint64_t i, std::mt19937_64& rng) {
    if (i < kSmall) return fromBits(i + 1);                       // the smallest ones
    if (i < 2 * kSmall) return fromBits(largest - (i - kSmall));  // up to the largest
    return fromBits(rng() & largest);
  });
  EXPECT_EQ(o.mismatches, 0u) << "first bad bits " << o.firstBad;
}

}  // namespace
}  // namespace sorvane
