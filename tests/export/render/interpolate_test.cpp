// Tests of edge root finding.
#include "sorvane/export/render/interpolate.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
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

// An end that is not finite is outside and is never searched toward: the crossing lies |v| from
// the finite inside end, at most at the other end. A value that is not finite met on the way
// is outside too, and the search ends at a point of finite value.
TEST(Interpolate, ValuesThatAreNotFiniteAreOutside) {
  const R nan = std::numeric_limits<R>::quiet_NaN();
  const R inf = std::numeric_limits<R>::infinity();
  for (R bad : {nan, inf, -inf}) {
    SCOPED_TRACE(bad);
    int n = 0;
    auto f = [&](R x) {
      ++n;
      return x;
    };
    EXPECT_EQ(interpolate({0, bad}, {1, -0.25}, f), 0.75);
    EXPECT_EQ(interpolate({2, -0.5}, {1, bad}, f), 1.5);
    EXPECT_EQ(interpolate({0, -3}, {1, bad}, f), 1);
    EXPECT_EQ(interpolate({0, bad}, {1, 0}, f), 1);
    EXPECT_EQ(interpolate({0, -0.0}, {1, bad}, f), 0);
    EXPECT_EQ(n, 0);
    // Both ends outside: no crossing, and the first end.
    EXPECT_EQ(interpolate({0, bad}, {1, 2}, f), 0);
    EXPECT_EQ(interpolate({0, bad}, {1, bad}, f), 0);
    // Met on the way: x - 0.25 that is not finite beyond 0.5.
    n = 0;
    auto g = [&](R x) {
      ++n;
      return x > 0.5 ? bad : x - 0.25;
    };
    const R r = interpolate({0, -0.25}, {1, 0.05}, g);
    EXPECT_TRUE(std::isfinite(g(r))) << r;
    EXPECT_LE(r, 0.5);
    EXPECT_LE(n, 6);
  }
}

// The searches of many edges, each step of every search at once in one batch call: edge e's
// points are (t, e), so that a field can tell the edges apart.
struct EdgeField final : Field2::Impl {
  std::function<R(std::size_t, R)> f;
  mutable std::vector<std::size_t> batches;  // the size of each batch call
  R eval(R2 p) const override { return f(static_cast<std::size_t>(p.y), p.x); }
  void evalBatch(const R2* ps, R* out, std::size_t n) const override {
    batches.push_back(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = eval(ps[i]);
  }
};

// Searches edges 0 .. n - 1 with interpolateEach, or in step through an EdgeField; returns the
// batch calls of the latter.
template <class Ends, class Put>
std::vector<std::size_t> searchEach(bool inStep, std::size_t n, const Ends& ends,
                                    std::function<R(std::size_t, R)> f, const Put& put) {
  if (!inStep) {
    interpolateEach(n, ends, f, put);
    return {};
  }
  auto field = std::make_shared<EdgeField>();
  field->f = std::move(f);
  interpolateInStep(
      n, ends,
      [](std::size_t e, R t) {
        return R2{t, static_cast<R>(e)};
      },
      Field2(field), put);
  return field->batches;
}

// Edges of every kind (ends of one sign, zero ends, NaN, fields that end at the secant stage,
// at bisection or on an exact zero) in a mix, so that searches of different lengths go on
// together: each edge gets the bits and the evaluations interpolate gives it alone. In step,
// a round evaluates every search still going, so there are at most six batches per block.
TEST(Interpolate, EachEdgeGetsWhatItGetsAlone) {
  const R nan = std::numeric_limits<R>::quiet_NaN();
  struct Edge {
    std::pair<R, R> a, b;
    int field;
  };
  auto field = [&](int which, R x) {
    switch (which) {
      case 0:
        return x - 0.25;
      case 1:
        return x * x - 0.5;
      case 2:
        return x - 0.5 + 0.1 * x * x;
      case 3:
        return std::sin(3 * x) - 0.2;
      default:
        return x > 0.6 ? nan : x - 0.3;
    }
  };
  std::vector<Edge> edges;
  for (int i = 0; i < 2500; ++i) {
    const R lo = -0.1 * (i % 7) - 0.01, hi = 0.05 * (i % 5) + 0.02;
    switch (i % 9) {
      case 0:
        edges.push_back({{0, 1}, {1, 2}, 0});
        break;
      case 1:
        edges.push_back({{0, 0}, {1, 5}, 1});
        break;
      case 2:
        edges.push_back({{0, -3}, {1, 0}, 1});
        break;
      case 3:
        edges.push_back({{0, nan}, {1, 1}, 4});
        break;
      default:
        edges.push_back({{0, lo}, {1 + 0.01 * (i % 200), hi}, i % 5});
        break;
    }
  }
  for (bool inStep : {false, true}) {
    for (std::size_t n :
         {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{200}, edges.size()}) {
      SCOPED_TRACE(std::to_string(n) + (inStep ? " in step" : ""));
      std::vector<R> want(n), got(n, -7);
      std::vector<int> wantEvals(n, 0), gotEvals(n, 0);
      for (std::size_t e = 0; e < n; ++e) {
        want[e] = interpolate(edges[e].a, edges[e].b, [&](R x) {
          ++wantEvals[e];
          return field(edges[e].field, x);
        });
      }
      const std::vector<std::size_t> batches = searchEach(
          inStep, n,
          [&](std::size_t e) {
            return std::pair{edges[e].a, edges[e].b};
          },
          [&](std::size_t e, R x) {
            ++gotEvals[e];
            return field(edges[e].field, x);
          },
          [&](std::size_t e, R r) { got[e] = r; });
      for (std::size_t e = 0; e < n; ++e) {
        EXPECT_TRUE(std::memcmp(&got[e], &want[e], sizeof(R)) == 0) << e << ": " << got[e];
        EXPECT_EQ(gotEvals[e], wantEvals[e]) << e;
      }
      if (inStep) {
        EXPECT_LE(batches.size(), 6 * ((n + 1023) / 1024));
      }
    }
  }
}

// Edge 5 throws at the last point of its search, its fifth evaluation; edge 9 throws at once. The
// other edges take one evaluation each, so edge 9 is reached before edge 5 throws, yet the error
// is edge 5's, and every edge before it is done.
TEST(Interpolate, EachEdgeThrowsWhatAnEdgeByEdgeSearchMeetsFirst) {
  const std::size_t n = 12;
  auto f = [](std::vector<bool>& reached) {
    return [&reached](std::size_t e, R x) {
      reached[e] = true;
      if (e == 9 || (e == 5 && x > 0.7 && x < 0.74)) throw std::runtime_error(std::to_string(e));
      return e == 5 ? x * x - 0.5 : x - 0.25;
    };
  };
  auto ends = [](std::size_t e) {
    return e == 5 ? std::pair{std::pair{R{0}, R{-0.5}}, std::pair{R{1}, R{0.5}}}
                  : std::pair{std::pair{R{0}, R{-0.25}}, std::pair{R{1}, R{0.75}}};
  };
  std::vector<bool> alone(n, false);
  EXPECT_THROW(interpolate(ends(5).first, ends(5).second, [&](R x) { return f(alone)(5, x); }),
               std::runtime_error);
  for (bool inStep : {false, true}) {
    SCOPED_TRACE(inStep ? "in step" : "interleaved");
    std::vector<R> got(n, -1);
    std::vector<bool> reached(n, false);
    try {
      searchEach(inStep, n, ends, f(reached), [&](std::size_t e, R r) { got[e] = r; });
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& err) {
      EXPECT_STREQ(err.what(), "5");
    }
    EXPECT_TRUE(reached[9]);
    for (std::size_t e = 0; e < 5; ++e) EXPECT_EQ(got[e], 0.25) << e;
  }
}

}  // namespace
}  // namespace sorvane
