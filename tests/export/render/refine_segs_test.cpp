// Tests of segment refinement and straight-run removal.
#include "sorvane/export/render/refine_segs.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace sorvane {
namespace {

// Checks that refine bends a coarse segment towards the zero line of a field, and that simplify1
// drops points inside straight runs. Several fields count their calls, so the tests fix the cost
// as well as the shape.
R circle(R2 p) { return std::sqrt(p.x * p.x + p.y * p.y) - 1; }

// The size check must be fatal because the loop indexes both lines. It ends only this helper; the
// calling test goes on.
void expectPoly(const Polyline& got, const Polyline& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].x, want[i].x) << what << " point " << i;
    EXPECT_EQ(got[i].y, want[i].y) << what << " point " << i;
  }
}

// The segment is halved twice: its middle moves to 45 degrees, then the middles of the halves to
// 22.5 and 67.5.
TEST(Refine, CircleArcGetsThreeNewtonPoints) {
  int n = 0;
  auto f = [&](R2 p) {
    ++n;
    return circle(p);
  };
  Polyline r = refine(1.0, f, {{1, 0}, {0, 1}});
  Polyline want = {{1, 0},
                   {0.9238795325112867, 0.3826834323650898},
                   {0.7071067811865476, 0.7071067811865476},
                   {0.3826834323650898, 0.9238795325112867},
                   {0, 1}};
  ASSERT_EQ(r.size(), want.size());
  for (std::size_t i = 0; i < r.size(); ++i) {
    EXPECT_NEAR(r[i].x, want[i].x, 1e-12);
    EXPECT_NEAR(r[i].y, want[i].y, 1e-12);
  }
  EXPECT_GT(n, 3);
}

TEST(Refine, ShortOrFlatSegmentsStay) {
  struct Case {
    const char* name;
    Polyline in;
    Polyline want;
    int evals;
  };
  R side = std::sqrt(1.0 / 200);  // squared length exactly res^2/200 is not refined
  // The flat midpoint (1, 0) gives max(1, 0) - 1 = 0, so one evaluation settles it. The four-point
  // line only loses (1, 0), though its segments are long.
  const Case cases[] = {
      {"empty", {}, {}, 0},
      {"one point", {{3, 4}}, {{3, 4}}, 0},
      {"at threshold", {{0, 0}, {side, 0}}, {{0, 0}, {side, 0}}, 0},
      {"flat midpoint", {{1, -0.5}, {1, 0.5}}, {{1, -0.5}, {1, 0.5}}, 1},
      {"three points only simplified",
       {{0, 0}, {1, 0}, {2, 0}, {3, 1}},
       {{0, 0}, {2, 0}, {3, 1}},
       0},
  };
  for (const auto& c : cases) {
    int n = 0;
    auto f = [&](R2 p) {
      ++n;
      return std::fmax(std::fabs(p.x), std::fabs(p.y)) - 1;
    };
    // Picks out the threshold case. Were side * side rounded above 1/200, the expected count of 0
    // would not hold.
    if (c.in.size() == 2 && c.in[0].x == 0) {
      // Check the threshold arithmetic holds for this side length.
      ASSERT_FALSE(side * side > 1.0 * 1.0 / 200);
    }
    expectPoly(refine(1.0, f, c.in), c.want, c.name);
    EXPECT_EQ(n, c.evals) << c.name;
  }
}

// The arc test splits this same chord, so here the depth argument alone stops it.
TEST(Refine, DetailAtDepthTwoEvaluatesNothing) {
  int n = 0;
  auto f = [&](R2 p) {
    ++n;
    return circle(p);
  };
  expectPoly(refineDetail(2, 1.0, f, {1, 0}, {0, 1}), {{1, 0}, {0, 1}}, "depth 2");
  EXPECT_EQ(n, 0);
}

// The gradient route on [(0,0), (1,0)] at res 1: the Newton probe sees no slope, the forward
// differences give the gradient (1, 0.5), and the trial point (0.1, -0.2) takes `atTrial`.
TEST(Refine, GradientStepMovesAtMostThreeResolutions) {
  const R2 trial{0.1, -0.2};
  auto near = [](R2 p, R2 q) { return std::fabs(p.x - q.x) < 1e-9 && std::fabs(p.y - q.y) < 1e-9; };
  struct Case {
    const char* name;
    R atTrial;
    Polyline want;
  };
  const R nan = std::nan("");
  const Case cases[] = {
      {"ratio 1/2 is kept", -0.5, {{0, 0}, {0.3, -0.1}, {1, 0}}},
      {"ratio 2 moves 0.89 and is kept", 0.25, {{0, 0}, {-0.3, -0.4}, {1, 0}}},
      {"ratio 10 would move 4.5", 0.45, {{0, 0}, {1, 0}}},
      {"infinite ratio", 0.5, {{0, 0}, {1, 0}}},
      {"ratio NaN", nan, {{0, 0}, {1, 0}}},
  };
  for (const Case& c : cases) {
    // The midpoint value 0.5 and gradient (1, 0.5) give the step -0.5 * (1, 0.5) / 1.25 = (-0.4,
    // -0.2), which lands on trial. That step is then scaled by 0.5 / (0.5 - atTrial): -0.5 gives
    // 1/2 and the point (0.3, -0.1), while 0.45 gives 10, which is too far.
    auto f = [&](R2 p) -> R {
      if (near(p, {0.5, 0}) || near(p, {0.5, 0.25})) return 0.5;
      if (near(p, {0.51, 0})) return 0.51;
      if (near(p, {0.5, 0.01})) return 0.505;
      if (near(p, trial)) return c.atTrial;
      return 0;  // the halves are not refined further
    };
    Polyline got = refine(1.0, f, {{0, 0}, {1, 0}});
    ASSERT_EQ(got.size(), c.want.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_TRUE(near(got[i], c.want[i]))
          << c.name << " point " << i << ": " << got[i].x << ", " << got[i].y;
  }
}

TEST(Simplify1, Table) {
  struct Case {
    Polyline in, want;
  };
  // A middle point in line with its neighbours goes even when the path doubles back, as in the
  // first row, and so does a repeated point.
  const Case cases[] = {
      {{{0, 0}, {2, 0}, {1, 0}}, {{0, 0}, {1, 0}}},
      {{{0, 0}, {0, 0}, {1, 0}}, {{0, 0}, {1, 0}}},
      {{{0, 0}, {1, 1}, {0, 0}}, {{0, 0}, {0, 0}}},
      {{{0, 0}, {1, 0}, {0.5, 0}, {0.25, 1}}, {{0, 0}, {0.5, 0}, {0.25, 1}}},
      {{{0, 0}, {1, 1}, {2, 3}}, {{0, 0}, {1, 1}, {2, 3}}},
      {{{0, 0}, {1, 0}}, {{0, 0}, {1, 0}}},
  };
  for (const auto& c : cases) expectPoly(simplify1(c.in), c.want, "simplify1");
}

}  // namespace
}  // namespace sorvane
