// Camera rays, colour averaging, the step rule and traced rays.
#include "sorvane/export/raytrace.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "test_util.hpp"

namespace sorvane {
namespace {

using testing::kInf;
using testing::kNaN;

void expectSame(R actual, R expected) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << actual;
  } else {
    EXPECT_EQ(actual, expected);
  }
}

void expectSame(R3 actual, R3 expected) {
  expectSame(actual.x, expected.x);
  expectSame(actual.y, expected.y);
  expectSame(actual.z, expected.z);
}

TEST(CameraRay, StartsOnTheImagePlaneWithAUnitDirection) {
  struct Case {
    Camera camera;
    R2 point;
    Ray expected;
  } cases[] = {
      {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1}, {0, 0}, {{0, 0, 1}, {0, 0, 1}}},
      // The picture's camera: the plane's centre lies along x axis x y axis = (1, 0, 0).
      {{{0, 0, 0}, {0, -1, 0}, {0, 0, -1}, 1},
       {0.5, 0.5},
       {{1, -0.5, -0.5}, {0.8164965809277261, -0.4082482904638631, -0.4082482904638631}}},
      // Doubled axes: twice the spread, the centre four times as far.
      {{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, 1},
       {0.5, 0},
       {{1, 0, 4}, {1 / std::sqrt(17.0), 0, 4 * (1 / std::sqrt(17.0))}}},
      {{{1, 2, 3}, {0, -1, 0}, {0, 0, -1}, 2}, {0, 0}, {{3, 2, 3}, {1, 0, 0}}},
      // A zero focal distance at the plane's centre leaves no direction.
      {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0}, {0, 0}, {{0, 0, 0}, {kNaN, kNaN, kNaN}}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    const Ray ray = cameraRay(c.camera, c.point);
    expectSame(ray.origin, c.expected.origin);
    expectSame(ray.direction, c.expected.direction);
  }
}

TEST(Average, RoundsTheMeanToNearestEven) {
  struct Case {
    std::vector<Colour> colours;
    Colour expected;
  } cases[] = {
      {{{0, 2, 255, 255}, {1, 3, 254, 255}}, {0, 2, 254, 255}},
      {{{1, 1, 1, 1}, {2, 2, 2, 2}, {2, 2, 2, 2}}, {2, 2, 2, 2}},
      {{{7, 8, 9, 10}}, {7, 8, 9, 10}},
      {{}, {0, 0, 0, 0}},
      {{{150, 150, 160, 255}, {255, 255, 255, 0}, {255, 255, 255, 0}}, {220, 220, 223, 85}},
      {{{150, 150, 160, 255}, {150, 150, 160, 255}, {255, 255, 255, 0}}, {185, 185, 192, 170}},
      {{{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}},
       {255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(average(c.colours), c.expected) << c.colours.size() << " colours";
  }
}

TEST(MarchStep, FullHalfAndTenthSteps) {
  struct Case {
    R v, expected;
  } cases[] = {{3, 0.5}, {2, 0.25}, {1.5, 0.25}, {1, 0.05}, {-1, 0.05}, {kNaN, 0.05}};
  for (const Case& c : cases) EXPECT_EQ(marchStep(0, c.v, 0.5), c.expected) << c.v;
}

R sphereField(R3 q, R r = 1) { return std::sqrt((q.x * q.x + q.y * q.y) + q.z * q.z) - r; }

const Bounds3 kUnitBox{{-1, -1, -1}, {1, 1, 1}};
const Ray kAlongX{{-5, 0, 0}, {1, 0, 0}};

TEST(TraceRay, RefinesTheHitParameter) {
  struct Case {
    const char* name;
    std::function<R(R3)> field;
    R hitX;
  } cases[] = {
      // Entry at t = 4 on the surface, first step to 4.05 inside, every midpoint inside: the
      // refinement keeps the outside end, t = 4.
      {"sphere", [](R3 q) { return sphereField(q); }, -1},
      // Inside everywhere with equal values: the first step point wins.
      {"all inside", [](R3) { return -1.0; }, -5 + 4.05},
  };
  for (const Case& c : cases) {
    auto points = std::make_shared<std::vector<R3>>();
    Scene scene{[points, f = c.field](R3 q) {
                  points->push_back(q);
                  return f(q);
                },
                {100, 150, 200, 77},
                {},
                {255, 255, 255, 0}};
    // No light: the hit is black with the object's alpha.
    EXPECT_EQ(traceRay(kAlongX, 0.5, kUnitBox, scene), (Colour{0, 0, 0, 77})) << c.name;
    // Entry, first step, both ends again, 10 midpoints, then the hit point itself.
    ASSERT_EQ(points->size(), 15u) << c.name;
    expectSame(points->at(0), {-1, 0, 0});
    expectSame(points->at(1), {-5 + 4.05, 0, 0});
    expectSame(points->back(), {c.hitX, 0, 0});
  }
}

TEST(TraceRay, ShadesFromTheLights) {
  auto occluded = [](R3 centre, R radius) {
    return Field3([=](R3 q) {
      const R a = sphereField(q);
      const R b = sphereField({q.x - centre.x, q.y - centre.y, q.z - centre.z}, radius);
      return a <= b ? a : b;
    });
  };
  const Field3 sphere = [](R3 q) { return sphereField(q); };
  const Colour k{100, 150, 200, 255};
  // A light at (-3, 0, 0) contributes about 37.84 times its intensity at the hit (-1, 0, 0).
  struct Case {
    const char* name;
    Field3 field;
    std::vector<Light> lights;
    Colour expected;
  } cases[] = {
      {"no lights", sphere, {}, {0, 0, 0, 255}},
      {"total 1.34", sphere, {{{-3, 0, 0}, 0.03}}, k},
      {"total 2.47, clamped", sphere, {{{-3, 0, 0}, 0.06}}, {200, 254, 254, 255}},
      {"negative total", sphere, {{{-3, 0, 0}, -1}}, {0, 0, 0, 255}},
      // Large totals clamp without wrapping; beyond 64 bits, infinite or NaN they give black.
      {"total 3.8e11", sphere, {{{-3, 0, 0}, 1e10}}, {254, 254, 254, 255}},
      {"total beyond 64 bits", sphere, {{{-3, 0, 0}, 1e300}}, {0, 0, 0, 255}},
      {"infinite total", sphere, {{{-3, 0, 0}, kInf}}, {0, 0, 0, 255}},
      {"NaN total", sphere, {{{-3, 0, 0}, kNaN}}, {0, 0, 0, 255}},
      {"one of two weak lights", sphere, {{{-3, 0, 0}, 0.0132}}, {0, 0, 0, 255}},
      {"two weak lights", sphere, {{{-3, 0, 0}, 0.0132}, {{-3, 0, 0}, 0.0132}}, k},
      {"lit from the side", sphere, {{{-3, -2, 0}, 0.1}}, k},
      {"occluder before the light",
       occluded({-2, -1, 0}, 0.3),
       {{{-3, -2, 0}, 0.1}},
       {0, 0, 0, 255}},
      {"occluder beyond the light",
       occluded({-1 - 7.0710678, -7.0710678, 0}, 0.5),
       {{{-3, -2, 0}, 0.1}},
       {0, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    const Scene scene{c.field, k, c.lights, {1, 2, 3, 4}};
    EXPECT_EQ(traceRay(kAlongX, 0.5, kUnitBox, scene), c.expected) << c.name;
  }
}

TEST(TraceRay, MissReturnsTheBackgroundUnchanged) {
  const Scene scene{[](R3 q) { return sphereField(q); },
                    {100, 150, 200, 255},
                    {{{-3, 0, 0}, 0.03}},
                    {12, 34, 56, 78}};
  const Ray rays[] = {
      {{-5, 5, 0}, {1, 0, 0}},        // outside the y slab with no y motion
      {{-5, 0.95, 0.95}, {1, 0, 0}},  // through the box, past the sphere
      {{-5, 1.5, 0}, {1, 0, 0}},
  };
  for (const Ray& ray : rays) {
    EXPECT_EQ(traceRay(ray, 0.5, kUnitBox, scene), (Colour{12, 34, 56, 78})) << ray.origin.y;
  }
}

// Rays whose march cannot end on its own end anyway. Each field stops the test loudly after
// many evaluations instead of letting it hang.
TEST(TraceRay, EveryMarchEnds) {
  const Bounds3 everything{{-kInf, -kInf, -kInf}, {kInf, kInf, kInf}};
  const Bounds3 halfOpen{{-1, -1, -1}, {kInf, 1, 1}};
  const Bounds3 wide{{-100, -100, -100}, {100, 100, 100}};
  auto bounded = [](std::function<R(R3)> f) {
    auto calls = std::make_shared<std::atomic<long>>(0);
    return Field3([f, calls](R3 q) {
      if (++*calls > 100000) throw Error("march does not end");
      return f(q);
    });
  };
  auto one = [](R3) { return 1.0; };
  auto sphere = [](R3 q) { return sphereField(q); };
  auto bigSphere = [](R3 q) { return sphereField(q, 1.5); };
  struct Case {
    const char* name;
    Ray ray;
    R step;
    Bounds3 box;
    std::function<R(R3)> field;
    Colour expected;
  } cases[] = {
      {"unbounded box", kAlongX, 0.5, everything, one, {9, 9, 9, 9}},
      {"half-open box, exit at +infinity",
       {{0, 0, 0}, {1, 0, 0}},
       0.5,
       halfOpen,
       one,
       {9, 9, 9, 9}},
      {"zero direction inside the box", {{0, 0, 0}, {0, 0, 0}}, 0.5, kUnitBox, one, {9, 9, 9, 9}},
      {"zero step", kAlongX, 0, kUnitBox, sphere, {9, 9, 9, 9}},
      {"negative step", kAlongX, -0.5, kUnitBox, sphere, {9, 9, 9, 9}},
      {"step lost in rounding", {{-1e17, 0, 0}, {1, 0, 0}}, 0.5, wide, one, {9, 9, 9, 9}},
      // The entry point is inside, so the ray hits; its shadow march cannot advance.
      {"zero step in the shadow march", kAlongX, 0, kUnitBox, bigSphere, {0, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    const Scene scene{bounded(c.field), {100, 150, 200, 255}, {{{-3, 0, 0}, 0.03}}, {9, 9, 9, 9}};
    EXPECT_EQ(traceRay(c.ray, c.step, c.box, scene), c.expected) << c.name;
  }
}

TEST(TraceRay, FieldErrorsReachTheCaller) {
  const Scene scene{[](R3) -> R { throw Error("field failed"); }, {}, {}, {}};
  try {
    traceRay(kAlongX, 0.5, kUnitBox, scene);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "field failed");
  }
}

}  // namespace
}  // namespace sorvane
