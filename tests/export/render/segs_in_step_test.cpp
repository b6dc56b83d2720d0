// Tests of face segments found together: each square gets what getSegsInto gives it alone.
#include "sorvane/export/render/segs_in_step.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sorvane/export/render/get_segs.hpp"
#include "sorvane/object_util/get_sorvane.hpp"
#include "sorvane/object_util/region_field.hpp"
#include "sorvane/primitives.hpp"

namespace sorvane {
namespace {

const R kNaN = std::numeric_limits<R>::quiet_NaN();

// A field that counts its evaluations, point by point or in batches.
struct Counted final : Field3::Impl {
  Field3 f;
  mutable std::size_t evals = 0;
  explicit Counted(Field3 g) : f(std::move(g)) {}
  R eval(R3 p) const override {
    ++evals;
    return f(p);
  }
  void evalBatch(const R3* ps, R* out, std::size_t n) const override {
    evals += n;
    f.evalBatch(ps, out, n);
  }
};

R3 lift(R2 p, R u) { return R3{p.x, p.y, u}; }

// Squares of many sizes over a field's zero set, their corners as sampled (now and then made
// up, for saddles and cases a grid never meets), their side crossings anywhere on the sides
// (now and then at a corner, so that a segment collapses).
struct Square {
  R2 q1, q2;
  CornerValues c;
  SideCrossings s;
  R u;
};
std::vector<Square> squares(const Field3& f, std::size_t n) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<R> at(-2, 2), side(0, 1), size(0.01, 0.8), val(-1, 1);
  std::vector<Square> out;
  for (std::size_t i = 0; i < n; ++i) {
    Square q;
    q.q1 = R2{at(rng), at(rng)};
    const R w = size(rng), h = i % 4 == 0 ? size(rng) : w;
    q.q2 = R2{q.q1.x + w, q.q1.y + h};
    q.u = i % 3 == 0 ? 0.25 : 0;
    auto v = [&](R x, R y) { return i % 5 == 0 ? val(rng) : f(lift(R2{x, y}, q.u)); };
    q.c = CornerValues{v(q.q1.x, q.q1.y), v(q.q2.x, q.q1.y), v(q.q1.x, q.q2.y), v(q.q2.x, q.q2.y)};
    auto on = [&](R a, R b) { return a + (b - a) * side(rng); };
    q.s = SideCrossings{on(q.q1.y, q.q2.y), on(q.q1.y, q.q2.y), on(q.q1.x, q.q2.x),
                        on(q.q1.x, q.q2.x)};
    if (i % 11 == 0) q.s.left = q.q1.y, q.s.bottom = q.q1.x;
    out.push_back(q);
  }
  return out;
}

TEST(SegsInStep, EachSquareGetsWhatItGetsAlone) {
  struct Case {
    const char* name;
    Field3 f;
  };
  const Field3 plate =
      getSorvane3(differenceR(0, {rect3R(0, {-2, -2, -1}, {2, 2, 1}),
                                  unionR(0, {translate({0, 0, -1.5}, cylinder(0.6, 3)),
                                             translate({1, 1, -1.5}, cylinder(0.4, 3))})}));
  const Case cases[] = {
      {"circle", [](R3 p) { return std::sqrt(p.x * p.x + p.y * p.y) - 1 + 0.1 * p.z; }},
      {"waves", [](R3 p) { return std::sin(3 * p.x) * std::cos(2 * p.y) - 0.2; }},
      {"steep", [](R3 p) { return 5 * (p.x * p.x + p.y * p.y - 1); }},
      {"gentle", [](R3 p) { return 0.3 * (p.x - 0.2 * p.y * p.y); }},
      {"not finite", [](R3 p) { return p.x > 0.4 ? kNaN : p.x * p.x + p.y - 0.5; }},
      {"plate", plate},
      {"plate in cells", regionField3(plate, {{-2.5, -2.5, -1.5}, {2.5, 2.5, 1.5}}, 0.3, 0.1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Square> qs = squares(c.f, 3000);
    std::size_t refined = 0;
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, qs.size()}) {
      auto alone = std::make_shared<Counted>(c.f);
      auto together = std::make_shared<Counted>(c.f);
      const Field3 a(alone), t(together);
      SegsInStep<R3> step;
      for (std::size_t b = 0; b < qs.size(); b += chunk) {
        step.clear();
        const std::size_t e = std::min(qs.size(), b + chunk);
        for (std::size_t i = b; i < e; ++i) step.add(qs[i].q1, qs[i].q2, qs[i].c, qs[i].s, qs[i].u);
        step.run(t, lift);
        ASSERT_EQ(step.size(), e - b);
        for (std::size_t i = b; i < e; ++i) {
          const Square& q = qs[i];
          FaceSegs want;
          getSegsInto(
              q.q1, q.q2, [&](R2 p) { return a(lift(p, q.u)); }, q.c, q.s, want);
          const FaceSegs& got = step.result(i - b);
          ASSERT_EQ(got.count, want.count) << i;
          for (int k = 0; k < want.count; ++k) {
            ASSERT_EQ(got.len[k], want.len[k]) << i;
            refined += want.len[k] > 2;
            ASSERT_EQ(std::memcmp(got.pts[k], want.pts[k], sizeof(R2) * want.len[k]), 0) << i;
          }
        }
      }
      EXPECT_EQ(together->evals, alone->evals);
    }
    EXPECT_GT(refined, 0u);
  }
}

}  // namespace
}  // namespace sorvane
