// Tests of grid sizing and its refusals.
#include "sorvane/export/render/grid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace sorvane {
namespace {

TEST(Grid, CountsStepsAndCoordinates) {
  struct Case {
    R lo, hi, res;
    std::int64_t n;
    std::vector<R> coords;
  };
  const Case cases[] = {
      {0, 1, 0.3, 4, {0, 0.25, 0.5, 0.75, 1.0}},
      {0, 1, 0.25, 4, {0, 0.25, 0.5, 0.75, 1.0}},
      {0, 0.9, 0.3, 3, {0, 0.3, 0.6, 0.8999999999999999}},
      {-1.2, 1.2, 0.5, 5, {-1.2, -0.72, -0.24, 0.24, 0.72, 1.2}},
      {1, -1, 0.5, -4, {}},
      {0, 1, -0.5, -2, {}},
  };
  for (const auto& c : cases) {
    GridAxis a = gridAxis(c.lo, c.hi, c.res, "test");
    EXPECT_EQ(a.n, c.n) << c.lo << " " << c.hi << " " << c.res;
    auto xs = a.coords();
    ASSERT_EQ(xs.size(), c.coords.size());
    for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], c.coords[i], 1e-15);
  }
  // The last coordinate is computed, not copied.
  EXPECT_EQ(gridAxis(0, 0.9, 0.3, "t").coords().back(), 0.8999999999999999);
  // Extent 0: one coordinate, NaN.
  auto zero = gridAxis(2, 2, 0.1, "t");
  EXPECT_EQ(zero.n, 0);
  ASSERT_EQ(zero.coords().size(), 1u);
  EXPECT_TRUE(std::isnan(zero.coords()[0]));
}

TEST(Grid, RefusesUnbuildableGrids) {
  const R inf = std::numeric_limits<R>::infinity(), nan = std::nan("");
  struct Case {
    R3 p1, p2;
    R res;
    const char* message;
  };
  const Case cases[] = {
      {{0, 0, 0}, {1, 1, 1}, 0, "getMesh: the resolution must be a finite number other than 0"},
      {{0, 0, 0}, {1, 1, 1}, -0.0, "getMesh: the resolution must be a finite number other than 0"},
      {{0, 0, 0}, {1, 1, 1}, nan, "getMesh: the resolution must be a finite number other than 0"},
      {{0, 0, 0}, {1, 1, 1}, inf, "getMesh: the resolution must be a finite number other than 0"},
      {{-inf, 0, 0}, {inf, 1, 1}, 0.1, "getMesh: the box has a side that is not finite"},
      {{0, 0, 0}, {1, nan, 1}, 0.1, "getMesh: the box has a side that is not finite"},
      {{0, 0, 0}, {1, 1, 1}, 1e-300, "getMesh: the grid is too large to build"},
      {{-1e308, 0, 0}, {1e308, 1, 1}, 1, "getMesh: the grid is too large to build"},
      {{0, 0, 0}, {1, 1, 1}, 1e-5, "getMesh: the grid is too large to build"},
  };
  for (const auto& c : cases) {
    try {
      grid3(c.p1, c.p2, c.res, "getMesh");
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // A negative resolution or a reversed box is an empty grid, not an error.
  EXPECT_TRUE(grid3({0, 0, 0}, {1, 1, 1}, -0.1, "t").empty());
  EXPECT_TRUE(grid3({0, 0, 0}, {1, -1, 1}, 0.1, "t").empty());
  EXPECT_TRUE(grid3({0, 0, 0}, {1, 1, 0}, 0.1, "t").empty());
  // The plane grid refuses and accepts alike.
  EXPECT_THROW(grid2({0, 0}, {1, 1}, 0, "t"), Error);
  EXPECT_THROW(grid2({0, 0}, {1, 1}, 1e-5, "t"), Error);
  EXPECT_TRUE(grid2({0, 0}, {1, -1}, 0.1, "t").empty());
  EXPECT_EQ(grid2({-1.2, -1.2}, {1.2, 1.2}, 0.5, "t").x.n, 5);
}

}  // namespace
}  // namespace sorvane
