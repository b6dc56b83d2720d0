// The 2D raster and the 3D ray-traced view, from boxes and fields.
#include "sorvane/export/render_picture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <set>

#include "sorvane/parallel.hpp"
#include "test_util.hpp"

namespace sorvane {
namespace {

using testing::kInf;
using testing::kNaN;

constexpr Colour kIn{150, 150, 160, 255};
constexpr Colour kOut{255, 255, 255, 0};
constexpr Colour kBackground{255, 255, 255, 0};

R circle(R2 p) { return std::sqrt(p.x * p.x + p.y * p.y) - 1; }
R sphere(R3 q) { return std::sqrt((q.x * q.x + q.y * q.y) + q.z * q.z) - 1; }

int countOf(const Picture& pic, Colour c) {
  int n = 0;
  for (int j = 0; j < pic.height; ++j)
    for (int i = 0; i < pic.width; ++i) n += pic.pixel(i, j) == c;
  return n;
}

TEST(RenderField2, CircleInItsSquareBox) {
  const Picture pic = renderField2({{-1, -1}, {1, 1}}, circle);
  ASSERT_EQ(pic.width, 150);
  ASSERT_EQ(pic.height, 150);
  ASSERT_EQ(pic.data.size(), 90000u);
  EXPECT_EQ(pic.pixel(75, 75), kIn);
  EXPECT_EQ(pic.pixel(0, 0), kOut);
  EXPECT_EQ(pic.pixel(149, 149), kOut);
  const int in = countOf(pic, kIn), out = countOf(pic, kOut);
  const int one = countOf(pic, {220, 220, 223, 85}), two = countOf(pic, {185, 185, 192, 170});
  EXPECT_EQ(in + out + one + two, 150 * 150);
  EXPECT_GT(one, 0);
  EXPECT_GT(two, 0);
  // The disc covers pi / 4 of the square.
  EXPECT_NEAR(in / 22500.0, M_PI / 4, 0.01);
}

TEST(RenderField2, SamplesAlongEachPixelsDiagonal) {
  // Box ((0, 0), (4, 2)): the square runs from y = 3 down to y = -1.
  std::mutex m;
  std::set<std::pair<R, R>> seen;
  const Picture pic = renderField2({{0, 0}, {4, 2}}, [&](R2 p) {
    std::lock_guard lock(m);
    seen.insert({p.x, p.y});
    return p.y > 2 || p.y < 0 ? -1.0 : 1.0;
  });
  const std::pair<R, R> expected[] = {
      {-0.006666666666666667, 3.006666666666667}, {0, 3},
      {0.006666666666666667, 2.993333333333333},  {3.966666666666667, -0.9666666666666668},
      {3.973333333333333, -0.9733333333333332},   {3.98, -0.98}};
  for (const auto& p : expected) EXPECT_TRUE(seen.count(p)) << p.first << ", " << p.second;
  EXPECT_EQ(seen.size(), 3u * 150 * 150);
  // The margins above and below the box, each 37.5 rows, show "inside" here.
  EXPECT_EQ(pic.pixel(10, 37), kIn);
  EXPECT_EQ(pic.pixel(10, 38), kOut);
  EXPECT_EQ(pic.pixel(10, 111), kOut);
  EXPECT_EQ(pic.pixel(10, 113), kIn);
}

TEST(RenderField2, DegenerateBoxes) {
  auto onlyColour = [](const Picture& pic, Colour c) { return countOf(pic, c) == 150 * 150; };
  // A zero box samples one point; a box of infinities gives NaN sample points.
  EXPECT_TRUE(onlyColour(renderField2({{0.5, 0.5}, {0.5, 0.5}}, circle), kIn));
  EXPECT_TRUE(onlyColour(renderField2({{2, 2}, {2, 2}}, circle), kOut));
  const Bounds2 all{{-kInf, -kInf}, {kInf, kInf}};
  EXPECT_TRUE(
      onlyColour(renderField2(all, [](R2 p) { return std::isnan(p.x) ? -1.0 : 1.0; }), kIn));
  EXPECT_TRUE(onlyColour(renderField2(all, [](R2 p) { return -circle(p); }), kOut));
  EXPECT_TRUE(onlyColour(renderField2({{-1, -1}, {1, 1}}, [](R2) { return 0.0; }), kOut));
}

TEST(RenderField2, FirstFailingSampleInRowOrderIsReported) {
  // Row 0 fails from about column 113 on, with "near" before "far"; the bottom rows fail too
  // and may well fail first in time.
  const Field2 field = [](R2 p) -> R {
    if (p.y > 0.98 && p.x > 0.8) throw Error("far");
    if (p.y > 0.98 && p.x > 0.5) throw Error("near");
    if (p.y < -0.5) throw Error("low");
    return circle(p);
  };
  for (int run = 0; run < 5; ++run) {
    try {
      renderField2({{-1, -1}, {1, 1}}, field);
      FAIL() << "no error";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "near");
    }
  }
}

TEST(PictureSetUp, CameraAndLightFromTheBox) {
  struct Case {
    Bounds3 box;
    R3 camera, light;
    R intensity;
  } cases[] = {
      {{{0, 0, 0}, {2, 4, 6}}, {-6.6000000000000005, 2, 3}, {-4.5, -1.6, 3}, 0.09},
      {{{-1, -1, -1}, {1, 1, 1}}, {-3.2, 0, 0}, {-2.5, -1.8, 0}, 0.03},
      // No extent in y and z: camera and light on the x1 face's plane.
      {{{5, 1, 2}, {9, 1, 2}}, {5, 1, 2}, {5, 1, 2}, 0},
  };
  for (const Case& c : cases) {
    const Camera cam = pictureCamera(c.box);
    EXPECT_EQ(cam.position, c.camera);
    EXPECT_EQ(cam.xAxis, (R3{0, -1, 0}));
    EXPECT_EQ(cam.yAxis, (R3{0, 0, -1}));
    EXPECT_EQ(cam.focal, 1);
    const Scene scene = pictureScene(c.box, sphere);
    ASSERT_EQ(scene.lights.size(), 1u);
    EXPECT_EQ(scene.lights[0].position, c.light);
    EXPECT_EQ(scene.lights[0].intensity, c.intensity);
    EXPECT_EQ(scene.objColour, (Colour{200, 200, 230, 255}));
    EXPECT_EQ(scene.background, kBackground);
  }
  // Once the fold of d meets NaN it keeps its left operand.
  EXPECT_EQ(pictureCamera({{0, -1, -3}, {1, 1, kNaN}}).position.x, -2.2);
}

TEST(RenderField3, SphereIsShadedOnTheBackground) {
  const Picture pic = renderField3({{-1, -1, -1}, {1, 1, 1}}, sphere);
  ASSERT_EQ(pic.width, 150);
  ASSERT_EQ(pic.height, 150);
  for (auto [i, j] : {std::pair{0, 0}, {149, 0}, {0, 149}, {149, 149}})
    EXPECT_EQ(pic.pixel(i, j), kBackground) << i << "," << j;
  // The light gives a total of at most about 1.26, so a hit is black or the object colour.
  // At the centre the light falls obliquely: black, opaque.
  EXPECT_EQ(pic.pixel(75, 75), (Colour{0, 0, 0, 255}));
  // On the lit -Y side (the picture's right) three samples show the object colour; the
  // first, whose normal uses the coarse step 2, sees the light from behind.
  EXPECT_EQ(pic.pixel(108, 75), (Colour{150, 150, 172, 255}));
  EXPECT_GT(countOf(pic, {150, 150, 172, 255}), 500);
  EXPECT_EQ(countOf(pic, {200, 200, 230, 255}), 0);
}

TEST(RenderField3, UnboundedBoxesRenderInBoundedTime) {
  const R3 lo{-kInf, -kInf, -kInf}, hi{kInf, kInf, kInf};
  struct Case {
    const char* name;
    Bounds3 box;
    Field3 field;
  } cases[] = {
      {"complement of a sphere", {lo, hi}, [](R3 q) { return -sphere(q); }},
      {"half-open in x", {{-1, -1, -1}, {kInf, 1, 1}}, [](R3 q) { return q.x * 0 + 1; }},
      {"half-open in y", {{-1, -1, -1}, {1, kInf, 1}}, sphere},
      {"field negative at NaN points", {lo, hi}, [](R3 q) { return std::isnan(q.x) ? -1.0 : 1.0; }},
  };
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    const Picture pic = renderField3(c.box, c.field);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << c.name;
    EXPECT_EQ(pic.data.size(), 90000u) << c.name;
  }
}

TEST(RenderPictures, OneThreadAndAllThreadsAgree) {
  // A field with detail everywhere, so that every row does its own work.
  const Field3 bumpy = [](R3 q) {
    return sphere(q) + 0.05 * std::sin(9 * q.y) * std::cos(7 * q.z);
  };
  const Field2 wavy = [](R2 p) { return circle(p) + 0.1 * std::sin(11 * p.x); };
  const Bounds3 box{{-1.1, -1.1, -1.1}, {1.1, 1.1, 1.1}};
  const Bounds2 box2{{-1.2, -1.2}, {1.2, 1.2}};
  const Picture parallel3 = renderField3(box, bumpy);
  const Picture parallel2 = renderField2(box2, wavy);
  SequentialScope oneThread;
  EXPECT_EQ(renderField3(box, bumpy).data, parallel3.data);
  EXPECT_EQ(renderField2(box2, wavy).data, parallel2.data);
}

}  // namespace
}  // namespace sorvane
