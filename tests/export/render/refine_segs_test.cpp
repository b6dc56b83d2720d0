// Tests of segment refinement and straight-run removal.
#include "sorvane/export/render/refine_segs.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace sorvane {
namespace {

R circle(R2 p) { return std::sqrt(p.x * p.x + p.y * p.y) - 1; }

void expectPoly(const Polyline& got, const Polyline& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].x, want[i].x) << what << " point " << i;
    EXPECT_EQ(got[i].y, want[i].y) << what << " point " << i;
  }
}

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
    if (c.in.size() == 2 && c.in[0].x == 0) {
      // Check the threshold arithmetic holds for this side length.
      ASSERT_FALSE(side * side > 1.0 * 1.0 / 200);
    }
    expectPoly(refine(1.0, f, c.in), c.want, c.name);
    EXPECT_EQ(n, c.evals) << c.name;
  }
}

TEST(Refine, DetailAtDepthTwoEvaluatesNothing) {
  int n = 0;
  auto f = [&](R2 p) {
    ++n;
    return circle(p);
  };
  expectPoly(refineDetail(2, 1.0, f, {1, 0}, {0, 1}), {{1, 0}, {0, 1}}, "depth 2");
  EXPECT_EQ(n, 0);
}

TEST(Simplify1, Table) {
  struct Case {
    Polyline in, want;
  };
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
