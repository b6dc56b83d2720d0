// Helpers shared by the test suites.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "sorvane/definitions.hpp"

namespace sorvane::testing {

inline constexpr R kNaN = std::numeric_limits<R>::quiet_NaN();
inline constexpr R kInf = std::numeric_limits<R>::infinity();

// The same double: equal with the same sign of zero, or both NaN.
inline ::testing::AssertionResult same(R expected, R actual) {
  // Plain == is false for two NaNs and true for 0.0 and -0.0, so each case gets its own test:
  // same(NaN, NaN) passes and same(0.0, -0.0) fails. The bits inside a NaN are not compared.
  if ((std::isnan(expected) && std::isnan(actual)) ||
      (expected == actual && std::signbit(expected) == std::signbit(actual)))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "expected " << expected << (std::signbit(expected) ? " (negative)" : "") << ", got "
         << actual << (std::signbit(actual) ? " (negative)" : "");
}

inline ::testing::AssertionResult sameBox(const Bounds2& e, const Bounds2& a) {
  // Each coordinate goes through same, so NaN or infinite corners can match, while 0.0 and -0.0
  // differ.
  if (same(e.first.x, a.first.x) && same(e.first.y, a.first.y) && same(e.second.x, a.second.x) &&
      same(e.second.y, a.second.y))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "expected ((" << e.first.x << ", " << e.first.y << "), (" << e.second.x << ", "
         << e.second.y << ")), got ((" << a.first.x << ", " << a.first.y << "), (" << a.second.x
         << ", " << a.second.y << "))";
}

inline ::testing::AssertionResult sameBox(const Bounds3& e, const Bounds3& a) {
  // Both arrays use one order, so index i is the same coordinate in each.
  const R ev[6] = {e.first.x, e.first.y, e.first.z, e.second.x, e.second.y, e.second.z};
  const R av[6] = {a.first.x, a.first.y, a.first.z, a.second.x, a.second.y, a.second.z};
  bool ok = true;
  // Once ok is false the && skips same; the message still shows all six numbers of both boxes.
  for (int i = 0; i < 6; ++i) ok = ok && same(ev[i], av[i]);
  if (ok) return ::testing::AssertionSuccess();
  auto out = ::testing::AssertionFailure() << "expected (";
  for (int i = 0; i < 6; ++i) out << ev[i] << (i < 5 ? ", " : "), got (");
  for (int i = 0; i < 6; ++i) out << av[i] << (i < 5 ? ", " : ")");
  return out;
}

// FNV-1a over the corners' bytes: equal for meshes that are the same bit for bit.
inline std::uint64_t meshHash(const TriangleMesh& m) {
  std::uint64_t h = 1469598103934665603ull;
  auto add = [&](R v) {
    unsigned char c[sizeof v];
    std::memcpy(c, &v, sizeof v);
    // The xor comes before the multiply, which wraps modulo 2^64. The order of triangles and
    // corners counts, and an empty mesh returns the starting value.
    for (unsigned char k : c) h = (h ^ k) * 1099511628211ull;
  };
  for (const Triangle& t : m) {
    for (R3 p : {t.a, t.b, t.c}) add(p.x), add(p.y), add(p.z);
  }
  return h;
}

}  // namespace sorvane::testing
