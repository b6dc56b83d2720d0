// Tests of the field functions of 3D objects.
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include "sorvane/math_util.hpp"
#include "sorvane/object_util/get_sorvane.hpp"
#include "test_util.hpp"

namespace sorvane {
namespace {

using std::numbers::pi;
using std::numbers::sqrt2;
using testing::same;

// Fields whose value is the distance to one point: a value of 0 shows that
// the field of the probe was evaluated exactly there.
SymbolicObj3 probe3(R3 at) { return make3(Translate3{at, make3(Sphere{0})}); }
SymbolicObj2 probe2(R2 at) { return make2(Translate2{at, make2(Circle{0})}); }

// Swept about the z axis this gives a torus with a ring radius of 2 and a tube radius of 0.5. The
// profile's x is the distance from the axis and its y the height.
const SymbolicObj2 kTube = make2(Translate2{{2, 0}, make2(Circle{0.5})});

// The total angle is in degrees, and an empty cap leaves the ends uncapped. A translation or
// rotation given as a value grows in proportion to the angle and is reached at the end of the
// sweep, while a function is called with the angle in degrees.
SymbolicObj3 sweep(R total, std::optional<R> cap, Either<R2, FnRR2> translate,
                   Either<R, FnRR> rotate, SymbolicObj2 profile = kTube) {
  return make3(RotateExtrude{total, cap, std::move(translate), std::move(rotate), profile});
}

struct Case {
  const char* name;
  SymbolicObj3 obj;
  R3 p;
  R expected;
};

TEST(GetSorvane3, ExactValues) {
  const SymbolicObj3 cyl = make3(Cylinder{2, 1, 1});
  const SymbolicObj3 cube = make3(Rect3R{0, {0, 0, 0}, {2, 2, 2}});
  const SymbolicObj3 rod = make3(ExtrudeR{0, make2(Circle{1}), 2});
  // In the rounded extrusion the circle gives 0.5 - 1 = -0.5 and the height |1.5 - 1| - 1 = -0.5,
  // the two values passed to rmax. The short sweep covers 90 degrees, yet (0, -2, 0), at -90
  // degrees, is in the tube, because an uncapped sweep reaches that negative direction too. In the
  // edge sweep the outline's field serves as the profile's x, so a point on the circle of radius 3
  // samples the profile's centre.
  const Case cases[] = {
      {"sphere", make3(Sphere{1}), {1, 2, 2}, 2},
      {"cylinder side", cyl, {2, 0, 1}, 1},
      {"cylinder axis", cyl, {0, 0, 1}, -1},
      {"cylinder above", cyl, {0, 0, 3}, 1},
      {"cone rim", make3(Cylinder{1, 1, 0}), {1, 0, 0}, 0},
      {"cube centre", cube, {1, 1, 1}, -1},
      {"rounded cube centre", make3(Rect3R{1, {0, 0, 0}, {2, 2, 2}}), {1, 1, 1}, rmax(1, -1, -1)},
      {"cube face, equal zeros", cube, {2, 1, 1}, 0},
      {"extrude inside", rod, {0, 0, 1}, -1},
      {"extrude above", rod, {0, 0, 3}, 1},
      {"extrude beside", rod, {2, 0, 1}, 1},
      {"rounded extrude",
       make3(ExtrudeR{0.5, make2(Circle{1}), 2}),
       {0.5, 0, 1.5},
       rmax(0.5, -0.5, -0.5)},
      {"complement", make3(Complement3{make3(Sphere{1})}), {0, 0, 0}, 1},
      {"outset", make3(Outset3{1, make3(Sphere{1})}), {2, 0, 0}, 0},
      {"shell", make3(Shell3{1, make3(Sphere{2})}), {0, 0, 0}, 1.5},
      {"translate", make3(Translate3{{1, 2, 3}, make3(Sphere{1})}), {1, 2, 3}, -1},
      {"difference", make3(DifferenceR3{0, {make3(Sphere{2}), make3(Sphere{1})}}), {0, 0, 0}, 1},
      {"sharp union", make3(UnionR3{0, {make3(Sphere{1}), make3(Sphere{2})}}), {0, 0, 0}, -2},
      {"rounded union of three",
       make3(UnionR3{1, {make3(Sphere{1}), make3(Sphere{1.5}), cube}}),
       {0, 0, 0},
       rmin(1, -1.5, -1)},
      {"intersection", make3(IntersectR3{0, {make3(Sphere{1}), make3(Sphere{2})}}), {0, 0, 0}, -1},
      {"edge sweep", make3(ExtrudeOnEdgeOf{make2(Circle{0.5}), make2(Circle{3})}), {3, 0, 0}, -0.5},
      {"torus, two turns", sweep(360, {}, R2{0, 0}, R{0}), {2, 0, 0}, -0.5},
      {"torus, one turn", sweep(360, {}, R2{0, 0}, R{0}), {-2, 0, 0}, -0.5},
      {"short sweep, negative direction counts", sweep(90, {}, R2{0, 0}, R{0}), {0, -2, 0}, -0.5},
      {"helix, first turn", sweep(720, {}, R2{0, 4}, R{0}), {2, 0, 0}, -0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(same(c.expected, getSorvane3(c.obj)(c.p)));
  }
}

TEST(GetSorvane3, ApproximateValues) {
  // In the composed rotation z first takes (1, 0, 0) to (0, 1, 0), then x takes that to (0, 0, 1).
  // The cube root of 1 * 4 * 2 is 2, so the sphere's value 1 becomes 2. The twist function turns
  // the sampled point by +90 degrees, so the section itself turns clockwise, against Rotate3.
  // Beyond the capped sweep the value is the angle past its end, pi - pi / 2. Half-way round, the
  // profile's rotation is 45 degrees and takes (sqrt2, -sqrt2) to (2, 0).
  const Case cases[] = {
      {"cone", make3(Cylinder{1, 1, 0}), {0, 0, 0.5}, -sqrt2 / 4},
      {"rotate3 about z", make3(Rotate3{{0, 0, pi / 2}, probe3({0, -1, 0})}), {1, 0, 0}, 0},
      {"rotate3 about x", make3(Rotate3{{pi / 2, 0, 0}, probe3({0, 0, -1})}), {0, 1, 0}, 0},
      {"rotate3 composes x after z",
       make3(Rotate3{{pi / 2, 0, pi / 2}, probe3({1, 0, 0})}),
       {0, 0, 1},
       0},
      {"rotate3V, axis length unused",
       make3(Rotate3V{pi / 2, {0, 0, 2}, probe3({0, -1, 0})}),
       {1, 0, 0},
       0},
      {"rotate3V about x", make3(Rotate3V{pi / 2, {3, 0, 0}, probe3({0, 0, -1})}), {0, 1, 0}, 0},
      {"scale by the cube root", make3(Scale3{{1, 4, 2}, make3(Sphere{1})}), {2, 0, 0}, 2},
      {"twisted extrusion",
       make3(ExtrudeRM{0, FnRR([](R) { return 90.0; }), {}, {}, probe2({1, 0}), R{10}}),
       {0, -1, 5},
       0},
      {"capped sweep, beyond the angle", sweep(90, 0.1, R2{0, 0}, R{0}), {-2, 0, 0}, pi / 2},
      {"capped sweep, start plane", sweep(90, 0.1, R2{0, 0}, R{0}), {2, 0, 0}, 0},
      {"capped sweep, end plane", sweep(90, 0.1, R2{0, 0}, R{0}), {0, 2, 0}, 0},
      {"helix, second turn", sweep(720, {}, R2{0, 4}, R{0}), {2, 0, 2}, -0.5},
      {"helix, between turns", sweep(720, {}, R2{0, 4}, R{0}), {2, 0, 1}, 0.5},
      {"turning profile", sweep(360, {}, R2{0, 0}, R{90}, probe2({2, 0})), {-sqrt2, 0, -sqrt2}, 0},
      {"turning by a function",
       sweep(360, {}, R2{0, 0}, FnRR([](R a) { return a / 4; }), probe2({2, 0})),
       {-sqrt2, 0, -sqrt2},
       0},
      {"translating by a function",
       sweep(360, {}, FnRR2([](R a) {
               return R2{0, a / 90};
             }),
             R{0}),
       {0, 2, 1},
       -0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.expected, getSorvane3(c.obj)(c.p), 1e-14);
  }
}

TEST(GetSorvane3, PlainVariableExtrusionIsStraight) {
  SymbolicObj2 profile = make2(RectR{0.2, {-1, -0.5}, {1.5, 2}});
  Field3 a = getSorvane3(make3(ExtrudeR{0.3, profile, 4}));
  Field3 b = getSorvane3(make3(ExtrudeRM{0.3, {}, {}, {}, profile, R{4}}));
  std::mt19937_64 rng(3);
  // The range reaches past the profile and past the heights 0 to 4 on both sides, so points inside
  // and outside are compared.
  std::uniform_real_distribution<R> u(-3, 5);
  for (int i = 0; i < 1000; ++i) {
    R3 p{u(rng), u(rng), u(rng)};
    // Exact equality is asked for: absent functions must not add arithmetic that rounds
    // differently.
    ASSERT_EQ(a(p), b(p));
  }
}

TEST(GetSorvane3, VariableExtrusionFunctions) {
  // Scale 2 at every height and an offset of (z, 0): the profile is sampled at
  // ((x - z) / 2, y / 2), so the section at height z is a circle of radius 2 about (z, 0).
  Field3 f = getSorvane3(make3(ExtrudeRM{0,
                                         {},
                                         FnRR([](R) { return 2.0; }),
                                         FnRR2([](R z) {
                                           return R2{z, 0};
                                         }),
                                         make2(Circle{1}),
                                         R{10}}));
  // The sample falls on the circle's centre. The result is -1, not -2, since the value is not
  // multiplied by the scale.
  EXPECT_EQ(f({3, 0, 3}), -1);
  EXPECT_NEAR(f({5, 0, 3}), 0, 1e-15);
  // A height function of the plane.
  Field3 g = getSorvane3(
      make3(ExtrudeRM{0, {}, {}, {}, make2(Circle{5}), FnR2R([](R2 p) { return p.x + 2; })}));
  // At x = 1 the height is 3, so these two points are 0.5 below and 0.5 above the top. The
  // circle's own value there, 1 - 5 = -4, does not decide.
  EXPECT_EQ(g({1, 0, 2.5}), -0.5);
  EXPECT_EQ(g({1, 0, 3.5}), 0.5);
}

TEST(GetSorvane3, UnturnedForEitherZero) {
  Field3 a = getSorvane3(sweep(270, {}, R2{0.5, 1}, R{0.0}));
  // -0.0 compares equal to 0.0 but has other bits, and those bits must not reach the result.
  Field3 b = getSorvane3(sweep(270, {}, R2{0.5, 1}, R{-0.0}));
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<R> u(-3, 3);
  for (int i = 0; i < 500; ++i) {
    R3 p{u(rng), u(rng), u(rng)};
    ASSERT_TRUE(same(a(p), b(p)));
  }
  // The unturned profile point (2.5, 0) lies on the outline half-way round.
  EXPECT_NEAR(getSorvane3(sweep(360, {}, R2{0, 0}, R{-0.0}))({-2.5, 0, 0}), 0, 1e-15);
}

// A short uncapped sweep has no turn reaching the directions beyond its end;
// those get a finite positive value that meets the sweep at its end.
TEST(GetSorvane3, ShortSweepBeyondItsEnd) {
  Field3 f = getSorvane3(sweep(90, {}, R2{0, 0}, R{0}));
  const R end = pi / 2;
  for (R phi : {end + 1e-9, end + 0.1, 2.0, 3.0, pi}) {
    // The radii 2.0 and 2.4 lie inside the tube's section at height 0.1, where the profile is
    // negative. Carrying that value on past the end would make solid where the sweep has stopped.
    for (R rho : {0.0, 1.0, 2.0, 2.4, 3.0, 10.0}) {
      R v = f({rho * std::cos(phi), rho * std::sin(phi), 0.1});
      EXPECT_TRUE(std::isfinite(v) && v > 0) << "phi " << phi << " rho " << rho << ": " << v;
    }
  }
  // Outside the profile the value runs on continuously across the end.
  R before = f({3 * std::cos(end - 1e-9), 3 * std::sin(end - 1e-9), 0});
  R after = f({3 * std::cos(end + 1e-9), 3 * std::sin(end + 1e-9), 0});
  // At radius 3 the profile's value is 3 - 2 - 0.5 = 0.5 on both sides of the end.
  EXPECT_NEAR(before, after, 1e-8);
  // Inside the profile, just past the end, the value is the small angle past it.
  EXPECT_NEAR(f({2 * std::cos(end + 1e-6), 2 * std::sin(end + 1e-6), 0}), 1e-6, 1e-9);
  // A negative total angle reaches no direction from -pi upward beyond it.
  Field3 g = getSorvane3(sweep(-90, {}, R2{0, 0}, R{0}));
  R v = g({0, 2, 0});
  EXPECT_TRUE(std::isfinite(v) && v > 0);
}

TEST(GetSorvane3, SweepAngleChecks) {
  // The refusal comes at evaluation, capped or not. The finite entries are refused too: 1e12
  // degrees would be about 2.8e9 turns.
  const R bad[] = {std::nan(""), testing::kInf, -testing::kInf, 1e12, 1e300};
  for (R total : bad) {
    for (bool capped : {false, true}) {
      SCOPED_TRACE(::testing::Message() << total << (capped ? " capped" : ""));
      Field3 f;
      ASSERT_NO_THROW(f = getSorvane3(sweep(total, capped ? std::optional<R>(0.1) : std::nullopt,
                                            R2{0, 0}, R{0})));
      EXPECT_THROW(f({1, 1, 0}), Error);
    }
  }
  // A capped sweep of -1080 degrees or less has no turns at all.
  EXPECT_THROW(getSorvane3(sweep(-1080, 0.1, R2{0, 0}, R{0}))({2, 0, 0}), Error);
  EXPECT_NO_THROW(getSorvane3(sweep(-1000, 0.1, R2{0, 0}, R{0}))({2, 0, 0}));
  // A hugely negative uncapped sweep reaches nothing, quickly.
  R v = getSorvane3(sweep(-1e300, {}, R2{0, 0}, R{0}))({2, 0, 0});
  EXPECT_TRUE(v > 0 && std::isfinite(v));
  // NaN points give NaN, not a failure.
  EXPECT_TRUE(std::isnan(getSorvane3(sweep(90, {}, R2{0, 0}, R{0}))({std::nan(""), 0, 0})));
}

TEST(GetSorvane3, ExtrudeRotateRHasNoField) {
  SymbolicObj3 e = make3(ExtrudeRotateR{0, 1, make2(Circle{1}), 2});
  // Unlike an empty list, this type is refused while the field is being built, and the union shows
  // that this also holds for a member deeper in the tree.
  for (const SymbolicObj3& o : {e, make3(UnionR3{0, {make3(Sphere{1}), e}})}) {
    // The error is caught by hand to compare its message, which EXPECT_THROW does not look at.
    try {
      getSorvane3(o);
      ADD_FAILURE() << "no error";
    } catch (const Error& err) {
      EXPECT_STREQ("ExtrudeRotateR unimplimented!", err.what());
    }
  }
}

TEST(GetSorvane3, EmptyListsFailOnlyWhenEvaluated) {
  // In the last entry the empty list is a 2D one inside an extrusion, so the failure has to come
  // through from the profile's field.
  const SymbolicObj3 empties[] = {
      make3(UnionR3{0, {}}),
      make3(UnionR3{1, {}}),
      make3(IntersectR3{0, {}}),
      make3(IntersectR3{1, {}}),
      make3(DifferenceR3{0, {}}),
      make3(DifferenceR3{1, {}}),
      make3(ExtrudeR{0, make2(UnionR2{0, {}}), 1}),
  };
  for (const auto& o : empties) {
    Field3 f;
    ASSERT_NO_THROW(f = getSorvane3(o));
    EXPECT_THROW(f({0, 0, 0}), Error);
  }
}

TEST(GetSorvane3, EmbeddedFieldIsReturnedItself) {
  Field3 g([](R3 p) { return p.z; });
  Field3 f = getSorvane3(make3(EmbedBoxedObj3{{g, Bounds3{}}}));
  EXPECT_EQ(g.impl(), f.impl());
}

// A deep tree with every kind of node, shared subtrees included.
SymbolicObj3 deepTree() {
  SymbolicObj2 profile =
      make2(UnionR2{0.2,
                    {make2(RectR{0.1, {-0.5, -0.5}, {0.5, 0.5}}), make2(Circle{0.4}),
                     make2(PolygonR{0, {{0, 0}, {1, 0}, {1, 1}, {0.5, 0.4}, {0, 1}}})}});
  SymbolicObj3 o = make3(Sphere{1});
  // Each round wraps o in five more nodes (rotation, union, difference, intersection, rotation),
  // so 12 rounds nest 60 deep. The same leaf is used three times in a round.
  for (int i = 0; i < 12; ++i) {
    R a = 0.1 * i;
    SymbolicObj3 leaf = (i % 3 == 0)   ? make3(Rect3R{0.05 * i, {-1, -1, -1}, {1, 0.5, 1}})
                        : (i % 3 == 1) ? make3(Cylinder{2, 0.5, 0.2 * i})
                                       : make3(ExtrudeR{0.1, profile, 1.5});
    o = make3(
        UnionR3{0.2, {make3(Rotate3{{a, 2 * a, 3 * a}, o}), make3(Translate3{{a, 0, 0}, leaf})}});
    // Odd rounds take the sharp difference and even ones the rounded, so both are nested in the
    // tree.
    o = make3(DifferenceR3{i % 2 ? 0.0 : 0.1,
                           {o, make3(Scale3{{1, 1.2, 0.8}, leaf}), make3(Sphere{0.2})}});
    o = make3(IntersectR3{
        0.0,
        {o, make3(Complement3{make3(Shell3{0.1, make3(Outset3{0.1, leaf})})}), make3(Sphere{4})}});
    o = make3(Rotate3V{a, {1, 2, 3}, o});
  }
  return make3(
      UnionR3{0,
              {o, make3(ExtrudeOnEdgeOf{make2(Circle{0.3}), make2(Circle{2})}),
               sweep(300, 0.1, R2{0.2, 0.5}, R{30}),
               make3(ExtrudeRM{0.1, FnRR([](R z) { return 10 * z; }), {}, {}, profile, R{2}})}});
}

std::vector<R3> gridPoints(int n) {
  std::vector<R3> ps;
  // n must be at least 2, since n = 1 would divide zero by zero and give NaN coordinates. The
  // innermost index runs along z, so neighbours in the list mostly differ in z alone.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k)
        ps.push_back({-3 + 6.0 * i / (n - 1), -3 + 6.0 * j / (n - 1), -3 + 6.0 * k / (n - 1)});
  return ps;
}

TEST(GetSorvane3, ThreadsAndBatchesGiveIdenticalValues) {
#ifdef SORVANE_SANITIZED
  // 16^3 = 4096 points in place of 36^3 = 46656, as sanitizers slow each evaluation.
  const int n = 16;
#else
  const int n = 36;
#endif
  Field3 f = getSorvane3(deepTree());
  std::vector<R3> ps = gridPoints(n);
  std::vector<R> serial(ps.size()), parallel(ps.size()), batch(ps.size());
  for (std::size_t i = 0; i < ps.size(); ++i) serial[i] = f(ps[i]);

  // hardware_concurrency may return 0. At least two threads are needed for the field to be called
  // concurrently.
  unsigned threads = std::max(2u, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  // Thread t writes the elements t, t + threads, t + 2 * threads and so on. No two threads share
  // an index, so the results need no lock, and the one thing they do share is the field f.
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      for (std::size_t i = t; i < ps.size(); i += threads) parallel[i] = f(ps[i]);
    });
  for (auto& th : pool) th.join();
  // Rows of uneven length through the batch path.
  for (std::size_t off = 0; off < ps.size(); off += 37)
    f.evalBatch(ps.data() + off, batch.data() + off, std::min<std::size_t>(37, ps.size() - off));

  // memcmp tells 0.0 from -0.0 and compares NaN results by their bits, neither of which == would
  // do.
  EXPECT_EQ(0, std::memcmp(serial.data(), parallel.data(), serial.size() * sizeof(R)));
  EXPECT_EQ(0, std::memcmp(serial.data(), batch.data(), serial.size() * sizeof(R)));
  // Guards against a field of one sign throughout, for which identical values would show little.
  int inside = 0;
  for (R v : serial) inside += v <= 0;
  EXPECT_GT(inside, 0);
  EXPECT_LT(inside, static_cast<int>(serial.size()));
}

TEST(GetSorvane3, BatchMatchesPointByPointAtSignedZeros) {
  // The two equal boxes tie at each point, and the cylinder's side meets their face at (1, 0, 0),
  // so the union has to choose between equal zeros there.
  Field3 f = getSorvane3(
      make3(UnionR3{0,
                    {make3(Rect3R{0, {-1, -1, -1}, {1, 1, 1}}),
                     make3(Rect3R{0, {-1, -1, -1}, {1, 1, 1}}), make3(Cylinder{2, 1, 1})}}));
  const R3 ps[] = {{1, 0, 0}, {-0.0, 0.0, -0.0}, {0, 0, 2}, {1, 1, 1}};
  R out[4];
  f.evalBatch(ps, out, 4);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(same(f(ps[i]), out[i]));
}

}  // namespace
}  // namespace sorvane
