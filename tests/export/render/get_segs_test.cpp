// Tests of the face segment table.
#include "sorvane/export/render/get_segs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace sorvane {
namespace {

const R kNaN = std::nan("");

// Crossings chosen so that no segment's midpoint is the square's centre.
const SideCrossings kSides{0.3, 0.8, 0.35, 0.6};
const R2 kL{0, 0.3}, kR{1, 0.8}, kB{0.35, 0}, kT{0.6, 1};

// Zero everywhere (so refinement keeps every segment) except at the centre.
struct CentreField {
  R centre;
  R operator()(R2 p) const { return p.x == 0.5 && p.y == 0.5 ? centre : 0.0; }
};

using Segs = std::vector<std::pair<R2, R2>>;

void expectSegs(const std::vector<Polyline>& got, const Segs& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t k = 0; k < got.size(); ++k) {
    ASSERT_EQ(got[k].size(), 2u) << what;
    EXPECT_TRUE(got[k][0] == want[k].first && got[k][1] == want[k].second) << what << " seg " << k;
  }
}

TEST(GetSegs, AllSixteenCases) {
  // Outside bits bl | br << 1 | tl << 2 | tr << 3; saddles with the centre inside.
  const Segs want[16] = {
      {},         {{kL, kB}},           {{kB, kR}},           {{kL, kR}},
      {{kT, kL}}, {{kT, kB}},           {{kT, kL}, {kB, kR}}, {{kT, kR}},
      {{kR, kT}}, {{kL, kB}, {kR, kT}}, {{kB, kT}},           {{kL, kT}},
      {{kR, kL}}, {{kR, kB}},           {{kB, kL}},           {},
  };
  // Inside as a negative value, 0 or -0; outside as a positive value or NaN.
  const R insides[] = {-1, 0, -0.0};
  const R outsides[] = {1, kNaN};
  for (unsigned idx = 0; idx < 16; ++idx) {
    for (R in : insides) {
      for (R out : outsides) {
        auto v = [&](unsigned bit) { return (idx >> bit) & 1u ? out : in; };
        CornerValues c{v(0), v(1), v(2), v(3)};
        auto got = getSegs(R2{0, 0}, R2{1, 1}, CentreField{-1}, c, kSides);
        expectSegs(got, want[idx], "case " + std::to_string(idx) + " in " + std::to_string(in));
      }
    }
  }
}

TEST(GetSegs, SaddlesFollowTheCentre) {
  struct Case {
    unsigned idx;
    R centre;
    Segs want;
  };
  const Case cases[] = {
      {6, -1, {{kT, kL}, {kB, kR}}}, {6, 0, {{kT, kL}, {kB, kR}}},
      {6, 1, {{kB, kL}, {kT, kR}}},  {6, kNaN, {{kB, kL}, {kT, kR}}},
      {9, -1, {{kL, kB}, {kR, kT}}}, {9, 0, {{kL, kB}, {kR, kT}}},
      {9, 1, {{kL, kT}, {kR, kB}}},  {9, kNaN, {{kL, kT}, {kR, kB}}},
  };
  for (const auto& c : cases) {
    auto v = [&](unsigned bit) { return (c.idx >> bit) & 1u ? 1.0 : -1.0; };
    auto got = getSegs(R2{0, 0}, R2{1, 1}, CentreField{c.centre}, {v(0), v(1), v(2), v(3)}, kSides);
    expectSegs(got, c.want,
               "saddle " + std::to_string(c.idx) + " centre " + std::to_string(c.centre));
  }
}

TEST(GetSegs, DiagonalSaddleFromTheTable) {
  // Bottom-left and top-right inside, all crossings at 0.5.
  SideCrossings half{0.5, 0.5, 0.5, 0.5};
  auto in = getSegs(R2{0, 0}, R2{1, 1}, CentreField{-1}, {-1, 1, 1, -1}, half);
  expectSegs(in, {{{0.5, 1}, {0, 0.5}}, {{0.5, 0}, {1, 0.5}}}, "centre inside");
  auto out = getSegs(R2{0, 0}, R2{1, 1}, CentreField{1}, {-1, 1, 1, -1}, half);
  expectSegs(out, {{{0.5, 0}, {0, 0.5}}, {{0.5, 1}, {1, 0.5}}}, "centre outside");
}

TEST(GetSegs, CollapsedSegmentsAreDropped) {
  // L = B = (0, 0).
  auto none = getSegs(R2{0, 0}, R2{1, 1}, CentreField{-1}, {0, 1, 1, 1}, {0, kNaN, 0, kNaN});
  EXPECT_TRUE(none.empty());
  // Saddle 6 with the centre inside: T-L collapses (T = L = (0, 1)), B-R stays.
  auto one = getSegs(R2{0, 0}, R2{1, 1}, CentreField{-1}, {-1, 1, 1, -1}, {1, 0.8, 0.35, 0});
  expectSegs(one, {{kB, kR}}, "second only");
  // A NaN crossing is never dropped as a point.
  auto nan = getSegs(R2{0, 0}, R2{1, 1}, CentreField{-1}, {0, 1, 1, 1}, {kNaN, kNaN, 0, kNaN});
  ASSERT_EQ(nan.size(), 1u);
  EXPECT_TRUE(std::isnan(nan[0].back().y));  // B-L, L = (0, NaN)
}

TEST(GetSegs, StraightCutAndOneEvaluation) {
  int n = 0;
  auto f = [&](R2 p) {
    ++n;
    return p.x - 0.5;
  };
  auto got = getSegs(R2{0, 0}, R2{1, 1}, f, {-0.5, 0.5, -0.5, 0.5}, {kNaN, kNaN, 0.5, 0.5});
  expectSegs(got, {{{0.5, 0}, {0.5, 1}}}, "x - 0.5");
  EXPECT_EQ(n, 1);
}

TEST(GetSegs, FarCornerIsTheCoordinatePassed) {
  // x1 + (x2 - x1) would be 0.20000000000000004; neighbours share x2 itself.
  R2 q1{-0.1, 0}, q2{0.2, 1};
  auto got = getSegs(q1, q2, CentreField{-1}, {-1, 1, -1, 1}, {kNaN, kNaN, 0.05, 0.05});
  ASSERT_EQ(got.size(), 1u);
  auto right = getSegs(q1, q2, CentreField{-1}, {-1, -1, -1, 1}, {kNaN, 0.5, kNaN, 0.1});
  ASSERT_EQ(right.size(), 1u);
  EXPECT_EQ(right[0].front().x, 0.2);  // R
  EXPECT_EQ(right[0].back().y, 1.0);   // T
  auto top =
      getSegs(R2{0, 0.1}, R2{1, 0.7}, CentreField{-1}, {-1, -1, -1, 1}, {kNaN, 0.5, kNaN, 0.5});
  EXPECT_EQ(top[0].back().y, 0.7);
}

TEST(GetSegsEval, EvaluatesTheCorners) {
  int n = 0;
  auto f = [&](R2 p) {
    ++n;
    return p.x - 0.5;
  };
  auto got = getSegsEval(R2{0, 0}, R2{1, 1}, f, {kNaN, kNaN, 0.5, 0.5});
  expectSegs(got, {{{0.5, 0}, {0.5, 1}}}, "eval");
  EXPECT_EQ(n, 5);
}

}  // namespace
}  // namespace sorvane
