// Tests of edge root finding.
#include "sorvane/export/render/interpolate.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace sorvane {
namespace {

struct InterpCase {
  const char* name;
  std::pair<R, R> a, b;
  std::function<R(R)> f;
  R expected;
  int evals;
};

TEST(Interpolate, Table) {
  const std::vector<InterpCase> cases = {
      {"same sign positive", {0, 1}, {1, 2}, [](R) { return 1.0; }, 0, 0},
      {"same sign negative", {0, -1}, {1, -2}, [](R) { return 1.0; }, 0, 0},
      {"zero first end", {0, 0}, {1, 5}, [](R) { return 1.0; }, 0, 0},
      {"zero second end", {0, -3}, {1, 0}, [](R) { return 1.0; }, 1, 0},
      {"negative zero end", {0, -0.0}, {1, 5}, [](R) { return 1.0; }, 0, 0},
      {"linear exact", {0, -0.25}, {1, 0.75}, [](R x) { return x - 0.25; }, 0.25, 1},
      {"square to bisection", {0, -0.5}, {1, 0.5}, [](R x) { return x * x - 0.5; }, 0.71875, 5},
      {"non-positive end wins", {0, -1}, {2, 3}, [](R x) { return x * x - 1; }, 0.96875, 5},
      {"equal values", {0, 1}, {1, 1}, [](R) { return 1.0; }, 0, 0},
  };
  for (const auto& c : cases) {
    int n = 0;
    auto f = [&](R x) {
      ++n;
      return c.f(x);
    };
    EXPECT_EQ(interpolate(c.a, c.b, f), c.expected) << c.name;
    EXPECT_EQ(n, c.evals) << c.name;
  }
}

TEST(Interpolate, FiveSecantStepsThenChoice) {
  int n = 0;
  std::vector<R> args;
  auto f = [&](R x) {
    ++n;
    args.push_back(x);
    return x - 0.5 + 0.1 * x * x;
  };
  R r = interpolate({0, -0.5}, {1, 0.6}, f);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(r, args.back());  // the fifth secant point, the non-positive end
  EXPECT_NEAR(r, 0.4772255, 1e-7);
}

TEST(Interpolate, NaNEndGoesSecondAndPropagates) {
  R nan = std::nan("");
  int n = 0;
  auto f = [&](R x) {
    ++n;
    return x;
  };
  EXPECT_TRUE(std::isnan(interpolate({0, nan}, {1, 1}, f)));
  EXPECT_EQ(n, 5);
  // A zero on the other end still wins.
  EXPECT_EQ(interpolate({0, nan}, {1, 0}, f), 1);
}

}  // namespace
}  // namespace sorvane
