// Tests of the degenerate filter and fin-pair removal.
#include "sorvane/export/render/mesh_filter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace sorvane {
namespace {

TEST(NonDegenerateTriangle, SinglePrecisionCorners) {
  const R nan = std::nan("");
  struct Case {
    Triangle t;
    bool keep;
  };
  const Case cases[] = {
      {{{1, 0, 0}, {1 + std::ldexp(1.0, -40), 0, 0}, {0, 1, 0}}, false},
      {{{0, 0, 0}, {1e-9, 0, 0}, {0, 1, 0}}, true},
      {{{nan, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true},
      {{{nan, 0, 0}, {1, 0, 0}, {1, 0, 0}}, false},
      {{{nan, 0, 0}, {nan, 0, 0}, {0, 1, 0}}, true},
      {{{1e39, 0, 0}, {2e39, 0, 0}, {0, 1, 0}}, false},
      {{{-1e39, 0, 0}, {1e39, 0, 0}, {0, 1, 0}}, true},
      {{{-0.0, 0, 0}, {0, 0, 0}, {0, 1, 0}}, false},
      {{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, false},
      // Each pair of corners, and each coordinate on its own.
      {{{0, 1, 0}, {1, 0, 0}, {1, 0, 0}}, false},
      {{{0, 1, 2}, {5, 5, 5}, {0, 1, 2}}, false},
      {{{0, 1, 2}, {5, 5, 5}, {0, 1.5, 2}}, true},
      {{{0, 1, 2}, {0, 1, 3}, {0, 1, 2 + 1e-12}}, false},
      {{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}, true},
      {{{7, 1, 1}, {0, 1, 1}, {0, 2, 1}}, true},
      // Just below half-way past the largest float rounds down to it; half-way rounds up.
      {{{0x1.fffffefffffffp127, 0, 0}, {1e39, 0, 0}, {0, 1, 0}}, true},
      {{{0x1.ffffffp127, 0, 0}, {1e39, 0, 0}, {0, 1, 0}}, false},
      {{{0x1.fffffefffffffp127, 0, 0}, {0x1.fffffep127, 0, 0}, {0, 1, 0}}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(nonDegenerateTriangle(c.t), c.keep) << c.t.a.x;
}

TEST(RemoveFinPairs, DropsOppositePairsKeepsOrder) {
  R3 a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0}, d{0, 0, 1}, e{1, 1, 1};
  TriangleMesh m = {
      {a, b, c},             // paired with the rotation of its reverse below
      {a, b, d},             // same orientation twice: kept
      {b, c, e}, {c, b, a},  // reverse of the first (as (a, c, b) rotated)
      {a, b, d}, {e, c, b},  // reverse of (b, c, e)
      {a, c, b},             // third copy of the first corner set: its partner is gone, kept
  };
  removeFinPairs(m);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_TRUE(m[0].c == d);
  EXPECT_TRUE(m[1].c == d);
  EXPECT_TRUE(m[2].a == a && m[2].b == c && m[2].c == b);
}

TEST(RemoveFinPairs, SignedZeroMatchesNaNNever) {
  R nan = std::nan("");
  R3 a{-0.0, 0, 0}, a2{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0}, n{nan, 0, 0};
  TriangleMesh m = {{a, b, c}, {a2, c, b}, {n, b, c}, {n, c, b}};
  removeFinPairs(m);
  EXPECT_EQ(m.size(), 2u);
  EXPECT_TRUE(std::isnan(m[0].a.x));
}

// Many triangles over few points, so that corner sets repeat in both orientations across the
// blocks and parts of the pairing, against pairing each triangle with the earliest unpaired
// opposite before it, one by one.
TEST(RemoveFinPairs, ManyRepeatsAsOneByOnePairing) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> pick(0, 11);
  auto point = [](int k) { return R3{R(k % 3), R(k / 3 % 2) - 0.5, R(k * k)}; };
  std::vector<std::array<int, 3>> ids;
  TriangleMesh mesh;
  while (mesh.size() < 30000) {
    int a = pick(rng), b = pick(rng), c = pick(rng);
    if (a == b || b == c || a == c) continue;
    ids.push_back({a, b, c});
    mesh.push_back({point(a), point(b), point(c)});
  }
  // The reference: per corner set, the unpaired triangles of each orientation, oldest first.
  std::map<std::array<int, 3>, std::array<std::deque<std::size_t>, 2>> unpaired;
  std::vector<bool> drop(mesh.size(), false);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    std::array<int, 3> set = ids[i];
    std::sort(set.begin(), set.end());
    // Even when (a, b, c) is a rotation of the sorted corners.
    auto [a, b, c] = ids[i];
    int turn =
        (a == set[0] && b == set[1]) || (b == set[0] && c == set[1]) || (c == set[0] && a == set[1])
            ? 0
            : 1;
    auto& lists = unpaired[set];
    if (!lists[1 - turn].empty()) {
      drop[lists[1 - turn].front()] = drop[i] = true;
      lists[1 - turn].pop_front();
    } else {
      lists[turn].push_back(i);
    }
  }
  TriangleMesh expected;
  for (std::size_t i = 0; i < mesh.size(); ++i) {
    if (!drop[i]) expected.push_back(mesh[i]);
  }
  removeFinPairs(mesh);
  ASSERT_EQ(mesh.size(), expected.size());
  EXPECT_LT(mesh.size(), 20000u);  // pairs were found
  for (std::size_t i = 0; i < mesh.size(); ++i) {
    ASSERT_TRUE(mesh[i].a == expected[i].a && mesh[i].b == expected[i].b &&
                mesh[i].c == expected[i].c)
        << i;
  }
}

}  // namespace
}  // namespace sorvane
