// PNG encoding and the PNG file road.
#include "sorvane/export/png.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "export/failed_writes.hpp"
#include "export/png_reader.hpp"
#include "file_util.hpp"

namespace sorvane {
namespace {

using testing::pngcheckAccepts;
using testing::readFile;
using testing::readPng;
using testing::TempDir;
using testing::writeFile;

// Checks that pictures survive PNG encoding unchanged and that the file writer behaves predictably
// when something fails. writePngFile takes a path and a callable that makes the picture: a path
// that cannot be opened fails before the callable runs, while a later failure leaves an empty
// file. The tests feed it generated pictures, then read the result back through libpng or look at
// the file's size and the error text. writePNG adds a discretiser, a resolution and an object on
// top of this.
Picture gradient(int width, int height) {
  Picture pic{width, height, std::vector<std::uint8_t>(4 * width * height)};
  // The cast keeps the value modulo 256, so byte 37 holds 259 - 256 = 3. Because 7 and 256 share
  // no factor, any 256 consecutive bytes all differ, and alpha varies along with the colours.
  for (std::size_t i = 0; i < pic.data.size(); ++i) pic.data[i] = static_cast<std::uint8_t>(i * 7);
  return pic;
}

TEST(Png, RoundTripsThroughLibpngAndPngcheck) {
  TempDir dir;
  const std::string path = dir.file("png_roundtrip.png");
  // The smallest picture, one whose unequal sides would reveal swapped width and height, and one
  // of the size the picture writers produce.
  for (auto [w, h] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{150, 150}}) {
    const Picture pic = gradient(w, h);
    // A longer file at the path must vanish entirely.
    writeFile(path, std::string(100000, 'x'));
    Export::writePngFile(path, [&] { return dynamicImage(pic); });
    EXPECT_TRUE(pngcheckAccepts(path)) << w << "x" << h;
    const Picture back = readPng(path);
    EXPECT_EQ(back.width, w);
    EXPECT_EQ(back.height, h);
    EXPECT_EQ(back.data, pic.data);
    // Encoding again must give the very bytes in the file, so encodePng has to be deterministic
    // and the writer may add nothing.
    const std::vector<std::uint8_t> encoded = Export::encodePng(dynamicImage(pic));
    EXPECT_EQ(readFile(path), std::string(encoded.begin(), encoded.end()));
  }
}

TEST(Png, FailingPictureLeavesAnEmptyFile) {
  TempDir dir;
  const std::string path = dir.file("png_failing.png");
  struct Case {
    const char* name;
    std::function<PictureVariant()> picture;
    const char* message;
  } cases[] = {
      {"picture error", []() -> PictureVariant { throw Error("no box"); }, "no box"},
      {"buffer too short",
       [] {
         // A 2 x 2 picture needs 16 bytes and gets 3.
         return dynamicImage(Picture{2, 2, {1, 2, 3}});
       },
       "PNG encoding: picture size does not match its buffer"},
      {"no pixels",
       [] {
         // Here the buffer does match the size, 0 bytes for 0 pixels, yet the picture must be
         // refused with the same message.
         return dynamicImage(Picture{0, 0, {}});
       },
       "PNG encoding: picture size does not match its buffer"},
  };
  for (const Case& c : cases) {
    writeFile(path, "old content");
    try {
      Export::writePngFile(path, c.picture);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), c.message) << c.name;
    }
    EXPECT_TRUE(std::filesystem::exists(path)) << c.name;
    EXPECT_EQ(std::filesystem::file_size(path), 0u) << c.name;
  }
}

TEST(Png, FailedWriteLeavesAnEmptyFile) {
  // Noise does not compress: its PNG is larger than either disk takes.
  Picture noise{150, 150, std::vector<std::uint8_t>(4 * 150 * 150)};
  // The fixed seed gives the same noise, and so the same encoded size, on every run.
  std::mt19937 rng(3);
  for (std::uint8_t& b : noise.data) b = static_cast<std::uint8_t>(rng());
  const std::vector<std::uint8_t> encoded = Export::encodePng(dynamicImage(noise));
  // Fatal on purpose: with a smaller encoding the writes below might fit, and the test would no
  // longer exercise a failed write.
  ASSERT_GT(encoded.size(), 49152u);
  for (const auto& c : testing::kFailingDisks) {
    SCOPED_TRACE(c.reason);
    TempDir dir;
    const testing::FailedWrite w =
        testing::writeOnFailingDisk(c.disk, dir.file("disk"), [&](const std::string& path) {
          Export::writePngFile(path, [&] { return dynamicImage(noise); });
        });
    // Only the tmpfs disk may be unavailable; any other disk that did not run counts as a failure.
    // The skip leaves the whole test, not just this round of the loop.
    if (!w.ran) {
      EXPECT_EQ(c.disk, testing::FailingDisk::kFullTmpfs);
      GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    EXPECT_EQ(w.error, "cannot write " + dir.file("disk") + "/out: " + c.reason);
    EXPECT_EQ(w.size, 0);
  }
}

TEST(Png, UnopenablePathFailsBeforeThePictureIsComputed) {
  TempDir tmp;
  const std::string dir = tmp.file("png_dir");
  std::filesystem::create_directories(dir);
  // The first path lacks its parent directory; the second is itself a directory.
  for (const std::string& path : {dir + "/missing/a.png", dir}) {
    bool computed = false;
    EXPECT_THROW(Export::writePngFile(path,
                                      [&] {
                                        computed = true;
                                        return dynamicImage(gradient(1, 1));
                                      }),
                 Error)
        << path;
    EXPECT_FALSE(computed) << path;
  }
  // The writer must not create missing parent directories.
  EXPECT_FALSE(std::filesystem::exists(dir + "/missing"));
}

TEST(Png, WritePngBindsADiscretiser) {
  TempDir dir;
  const std::string path = dir.file("png_generic.png");
  // Any callable taking a resolution and an object will do. Here the object is the plain int 4,
  // used as the side of the picture.
  auto discretiser = [](R res, int side) {
    EXPECT_EQ(res, 0.25);
    return dynamicImage(gradient(side, side));
  };
  Export::writePNG(discretiser, 0.25, path, 4);
  const Picture back = readPng(path);
  EXPECT_EQ(back.width, 4);
  EXPECT_EQ(back.data, gradient(4, 4).data);
}

}  // namespace
}  // namespace sorvane
