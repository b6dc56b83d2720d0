// The public picture writers: PNG files that libpng and pngcheck read back.
#include "sorvane/export/picture_writers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <tuple>

#include "export/png_reader.hpp"
#include "file_util.hpp"
#include "sorvane/export/png.hpp"
#include "test_util.hpp"

namespace sorvane {
namespace {

using testing::kNaN;
using testing::pngcheckAccepts;
using testing::readFile;
using testing::readPng;
using testing::TempDir;
using testing::writeFile;

// Writes, checks with pngcheck and decodes.
template <class Obj, class Writer>
Picture writeAndRead(Writer write, R res, const Obj& obj, const std::string& name) {
  // The picture is decoded into memory and returned by value, so callers need neither the
  // directory nor the file afterwards.
  TempDir dir;
  const std::string path = dir.file(name);
  write(res, path, obj);
  EXPECT_TRUE(pngcheckAccepts(path)) << name;
  Picture pic = readPng(path);
  // If libpng rejects the file, readPng returns a picture of width 0 and these checks report it.
  // They are EXPECT rather than ASSERT because a fatal assertion can only be used in a function
  // returning void.
  EXPECT_EQ(pic.width, 150);
  EXPECT_EQ(pic.height, 150);
  // Four bytes per pixel: 150 * 150 * 4 = 90000.
  EXPECT_EQ(pic.data.size(), 90000u);
  return pic;
}

// The two middle shades equal rounded means of three colours taken from the solid shade and the
// transparent white. One solid in three gives red (150 + 255 + 255) / 3 = 220 and alpha 255 / 3 =
// 85; two in three give red 185 and alpha 170.
TEST(WritePNG2, CircleShowsOnlyTheFourShades) {
  const SymbolicObj2 circle = make2(Circle{1});
  const Picture pic = writeAndRead(writePNG2, 1.0, circle, "circle.png");
  EXPECT_EQ(pic.pixel(75, 75), (Colour{150, 150, 160, 255}));
  EXPECT_EQ(pic.pixel(0, 0), (Colour{255, 255, 255, 0}));
  const std::set<std::tuple<int, int, int, int>> allowed{
      {255, 255, 255, 0}, {220, 220, 223, 85}, {185, 185, 192, 170}, {150, 150, 160, 255}};
  std::set<std::tuple<int, int, int, int>> seen;
  for (int j = 0; j < 150; ++j)
    for (int i = 0; i < 150; ++i) {
      const Colour c = pic.pixel(i, j);
      seen.insert({c.r, c.g, c.b, c.a});
    }
  // Equality of the sets works both ways: no other shade may occur, and each of the four must
  // occur at least once.
  EXPECT_EQ(seen, allowed);
  // The resolution plays no part, nor does the road: the same picture every way.
  for (R res : {0.0, -3.0, kNaN})
    EXPECT_EQ(writeAndRead(writePNG2, res, circle, "circle_res.png").data, pic.data) << res;
  // This takes the picture straight from the discretiser, without a file. Its buffer must equal
  // the decoded one, so the trip through PNG may not change a byte.
  const PictureVariant direct =
      DiscreteAproxable<SymbolicObj2, PictureVariant>::discreteAprox(kNaN, circle);
  EXPECT_EQ(std::get<ImageRGBA8>(direct).picture.data, pic.data);
}

TEST(WritePNG3, SphereOnATransparentBackground) {
  const SymbolicObj3 sphere = make3(Sphere{1});
  const Picture pic = writeAndRead(writePNG3, 1.0, sphere, "sphere.png");
  for (auto [i, j] : {std::pair{0, 0}, {149, 0}, {0, 149}, {149, 149}})
    EXPECT_EQ(pic.pixel(i, j), (Colour{255, 255, 255, 0})) << i << "," << j;
  EXPECT_EQ(pic.pixel(75, 75).a, 255);
  EXPECT_EQ(pic.pixel(108, 75), (Colour{150, 150, 160 + 12, 255}));
  EXPECT_EQ(writeAndRead(writePNG3, kNaN, sphere, "sphere_res.png").data, pic.data);
  TempDir dir;
  const std::string path = dir.file("sphere_generic.png");
  // The same sphere through the generic writer with an explicit discretiser; the negative
  // resolution must not change the picture either.
  Export::writePNG(DiscreteAproxable<SymbolicObj3, PictureVariant>{}, -1.0, path, sphere);
  EXPECT_EQ(readPng(path).data, pic.data);
}

// A complement reaches to infinity, whether it stands alone, inside a union or under a
// translation, so the renderer cannot count on a finite object.
TEST(WritePNG3, UnboundedObjectsRenderInBoundedTime) {
  const SymbolicObj3 sphere = make3(Sphere{1});
  const SymbolicObj3 objs[] = {
      make3(Complement3{sphere}),
      make3(UnionR3{0, {sphere, make3(Complement3{make3(Sphere{3})})}}),
      make3(Translate3{{1, 2, 3}, make3(Complement3{sphere})}),
  };
  for (const SymbolicObj3& obj : objs) {
    // The clock restarts for each object, and the measured time includes pngcheck and decoding as
    // well as rendering.
    const auto start = std::chrono::steady_clock::now();
    writeAndRead(writePNG3, 1.0, obj, "unbounded.png");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  }
}

// Every case must throw Error and still leave a file of zero length, whether the failure comes
// from finding the box, from an unsupported object or from the field itself.
TEST(PictureWriters, FailingObjectLeavesAnEmptyFile) {
  TempDir dir;
  const std::string path = dir.file("failing.png");
  const SymbolicObj2 disc = make2(Circle{1});
  struct Case {
    const char* name;
    std::function<void()> write;
    const char* message;  // null: the box's own empty-list error
  } cases[] = {
      {"empty 2D union",
       [&] {
         writePNG2(1, path, make2(UnionR2{0, {}}));
       },
       nullptr},
      {"empty 3D union",
       [&] {
         writePNG3(1, path, make3(UnionR3{0, {}}));
       },
       nullptr},
      {"ExtrudeRotateR",
       [&] {
         writePNG3(1, path, make3(ExtrudeRotateR{0, 1, disc, 1}));
       },
       "ExtrudeRotateR implementation incomplete!"},
      {"field error",
       [&] {
         // The box is given explicitly, so this case gets past the bounds and fails only when the
         // field is sampled.
         const Field2 failing = [](R2) -> R { throw Error("no value here"); };
         writePNG2(1, path, make2(EmbedBoxedObj2{{failing, {{-1, -1}, {1, 1}}}}));
       },
       "no value here"},
  };
  for (const Case& c : cases) {
    // The path starts with content in each case, so an empty file afterwards shows that the old
    // bytes were dropped, not that nothing was ever there.
    writeFile(path, "an older, longer file");
    try {
      c.write();
      ADD_FAILURE() << c.name << ": no error";
    } catch (const Error& e) {
      // A null message means that only the type of the error is checked; EXPECT_STREQ against null
      // would fail for any real text.
      if (c.message) {
        EXPECT_STREQ(e.what(), c.message) << c.name;
      }
    }
    EXPECT_TRUE(std::filesystem::exists(path)) << c.name;
    EXPECT_EQ(readFile(path), "") << c.name;
  }
}

}  // namespace
}  // namespace sorvane
