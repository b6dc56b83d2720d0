// Shared checks for the outline and fill tests: bitwise point comparison and triangle areas.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "sorvane/definitions.hpp"
#include "test_util.hpp"

namespace sorvane::testing {

// Equal as bit patterns up to the NaN payload: -0.0 differs from 0.0 here.
inline bool sameR(R a, R b) {
  // NaN compares unequal even to itself, so a pair of NaNs needs its own test, which ignores their
  // signs as well. The signbit comparison is what separates 0.0 from -0.0, since == treats them as
  // equal.
  return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}
inline bool sameR2(R2 a, R2 b) { return sameR(a.x, b.x) && sameR(a.y, b.y); }

// Order matters: the same closed loop started at another point, or run the other way, does not
// match. The result carries the first difference found.
inline ::testing::AssertionResult samePolylines(const std::vector<Polyline>& got,
                                                const std::vector<Polyline>& want) {
  // Equal counts must be settled first, because the loops below index `want` with the bounds of
  // `got`.
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << got.size() << " polylines, want " << want.size();
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i].size() != want[i].size())
      return ::testing::AssertionFailure()
             << "polyline " << i << " has " << got[i].size() << " points, want " << want[i].size();
    for (std::size_t j = 0; j < got[i].size(); ++j) {
      if (!sameR2(got[i][j], want[i][j]))
        return ::testing::AssertionFailure()
               << "polyline " << i << " point " << j << " is (" << got[i][j].x << ", "
               << got[i][j].y << "), want (" << want[i][j].x << ", " << want[i][j].y << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult sameTriangles(const std::vector<Triangle2>& got,
                                                const std::vector<Triangle2>& want) {
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << got.size() << " triangles, want " << want.size();
  for (std::size_t i = 0; i < got.size(); ++i) {
    // Corners are compared by position, 0 for a, 1 for b and 2 for c, so the same triangle listed
    // as b, c, a is reported as different.
    const R2 g[3] = {got[i].a, got[i].b, got[i].c};
    const R2 w[3] = {want[i].a, want[i].b, want[i].c};
    for (int k = 0; k < 3; ++k) {
      if (!sameR2(g[k], w[k]))
        return ::testing::AssertionFailure()
               << "triangle " << i << " corner " << k << " is (" << g[k].x << ", " << g[k].y
               << "), want (" << w[k].x << ", " << w[k].y << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

// Twice the signed area: positive for a counter-clockwise triangle.
inline R doubleArea(const Triangle2& t) {
  // Cross product of the edges a to b and a to c. For (0,0), (1,0), (0,1) it is 1 * 1 - 0 * 0 = 1,
  // twice the area of 0.5; swapping b and c gives -1, and collinear corners give 0 up to rounding.
  return (t.b.x - t.a.x) * (t.c.y - t.a.y) - (t.c.x - t.a.x) * (t.b.y - t.a.y);
}

}  // namespace sorvane::testing
