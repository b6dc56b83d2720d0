// Tests of the file roads: open before computing, chunk-aligned partial files,
// empty binary files on failure, write errors, and formatObject.
#include "sorvane/export/export.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "export/failed_writes.hpp"
#include "export/mesh_fixtures.hpp"
#include "sorvane/export/binary_stl.hpp"
#include "sorvane/export/obj.hpp"
#include "sorvane/export/stl.hpp"
#include "sorvane/export/three_js.hpp"

namespace sorvane {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::withFacetNormals;
using testing::writeFile;

// Drives the exporters with meshes that are complete, fail at a chosen triangle or come from a
// counting discretiser, then compares what is on disk with text built in memory from the same
// mesh. Failing meshes are lazy lists that throw on being read, so the error arrives in the middle
// of a write. For the text formats the expected remainder is computed from the chunks of the full
// text; for binary STL it is an empty file. The remaining tests fix the order of work: the file is
// opened before the discretiser runs, and formatObject runs it on reading.
struct Model {};  // the object handed to the discretisers below

// The fixed seed makes each call repeat the same sequence, so a smaller mesh is a prefix of a
// larger one. Braced initialisers are evaluated left to right, which keeps the coordinates in a
// fixed order.
TriangleMesh randomMesh(std::size_t n) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-100.0, 100.0);
  TriangleMesh mesh;
  for (std::size_t i = 0; i < n; ++i) {
    mesh.push_back({{u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)}});
  }
  return mesh;
}

// The mesh's triangles one by one, failing as the (n+1)-th is asked for.
LazyList<Triangle> failingAfter(const TriangleMesh& mesh, std::size_t n) {
  // The position sits behind a shared pointer because the lambda's call operator is const and its
  // copies must advance together. The mesh is captured by value, so the list may outlive the
  // argument.
  auto next = std::make_shared<std::size_t>(0);
  return LazyList<Triangle>::generate([mesh, n, next]() -> std::optional<Triangle> {
    // Tested before the end of the mesh, so n equal to mesh.size() throws instead of ending the
    // list. With n = 0 the first request throws.
    if (*next == n) throw Error("unclosed loop in paths given");
    if (*next == mesh.size()) return std::nullopt;
    return mesh[(*next)++];
  });
}

LazyList<NormedTriangle> normedFailingAfter(const TriangleMesh& mesh, std::size_t n) {
  LazyList<Triangle> source = failingAfter(mesh, n);
  auto next = std::make_shared<std::size_t>(0);
  return LazyList<NormedTriangle>::generate([source, next]() -> std::optional<NormedTriangle> {
    // Asking for the next item pulls it from the source, so the source's error passes through here
    // unchanged, after exactly n normed triangles.
    if (!source.has(*next)) return std::nullopt;
    const Triangle t = source[(*next)++];
    R3 nm = facetNormal(t);
    return NormedTriangle{{t.a, nm}, {t.b, nm}, {t.c, nm}};
  });
}

// The finished chunks of `full` that end before `produced` characters: a
// chunk closes only when the character after it comes.
std::string finishedPrefix(const ChunkedText& full, std::size_t produced) {
  std::string out;
  for (const std::string& c : chunksOf(full)) {
    // The comparison is >=, not >: with chunks of 10, 10 and 5 characters, produced = 20 keeps
    // only the first chunk, as the second is still open, while 21 keeps both.
    if (out.size() + c.size() >= produced) break;
    out += c;
  }
  return out;
}

TEST(TextRoad, FailingDiscretisationLeavesTheFinishedChunks) {
  TempDir dir;
  const TriangleMesh mesh = randomMesh(30000);
  const std::string endsolid = "endsolid DrellixExport\n";
  // The values run from a failure on the very first triangle to one on the last of the 30000.
  for (std::size_t n : {0u, 1u, 40u, 400u, 1000u, 29999u}) {
    const std::string path = dir.file("part.stl");
    writeFile(path, std::string(10 << 20, 'x'));  // an older, longer file
    try {
      Export::writeSTL([&](R, const Model&) { return failingAfter(mesh, n); }, 0.5, path, Model{});
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "unclosed loop in paths given");
    }
    TriangleMesh first(mesh.begin(), mesh.begin() + n);
    // What had been written at the failure is the header and n facets. Formatting just those
    // triangles also adds the closing line, which the failing run never reached, so its length is
    // taken off.
    std::size_t produced = textOf(stl(first)).size() - endsolid.size();
    // The chunks come from the full mesh, since the text of the short one ends early and would
    // close its last chunk elsewhere.
    std::string expected = finishedPrefix(stl(mesh), produced);
    std::string got = readFile(path);
    EXPECT_EQ(got.size(), expected.size()) << n;
    // Compared as a bool so that a mismatch doesn't print megabytes of text; the size check above
    // gives the readable hint.
    EXPECT_TRUE(got == expected) << n;
    if (n <= 40) {
      EXPECT_EQ(got.size(), 0u);  // the first chunk was never finished
    }
  }
}

TEST(TextRoad, FailingObjLeavesTheFinishedChunks) {
  TempDir dir;
  const TriangleMesh mesh = randomMesh(20000);
  const std::string path = dir.file("part.obj");
  const std::size_t n = 12345;
  EXPECT_THROW(Export::writeOBJ([&](R, const Model&) { return normedFailingAfter(mesh, n); }, 0.5,
                                path, Model{}),
               Error);
  // The failure comes in the position section, after n triangles.
  TriangleMesh first(mesh.begin(), mesh.begin() + n);
  std::string positions = textOf(obj(withFacetNormals(first)));
  // Positions precede normals in the text, so cutting at the first "vn " leaves what was produced
  // before the list threw.
  positions = positions.substr(0, positions.find("vn "));
  EXPECT_TRUE(readFile(path) == finishedPrefix(obj(withFacetNormals(mesh)), positions.size()));
}

TEST(BinaryRoad, FailingMeshLeavesAnEmptyFile) {
  TempDir dir;
  const TriangleMesh mesh = randomMesh(3000);
  for (std::size_t n : {0u, 2999u}) {
    const std::string path = dir.file("part.stl");
    writeFile(path, "old contents");
    EXPECT_THROW(Export::writeBinSTL([&](R, const Model&) { return failingAfter(mesh, n); }, 0.5,
                                     path, Model{}),
                 Error);
    // Unlike the text formats, nothing partial is kept: even with 2999 of 3000 triangles
    // delivered, neither they nor the old contents remain.
    EXPECT_EQ(readFile(path), "");
  }
}

TEST(BinaryRoad, FailedWriteLeavesAnEmptyFile) {
  // 3000 triangles are 150084 bytes, more than either disk takes.
  const TriangleMesh mesh = randomMesh(3000);
  // The size is 84 bytes of header and count plus 50 for each triangle, against limits of 16384
  // and 49152 bytes, so both disks fail part-way through.
  for (const auto& c : testing::kFailingDisks) {
    SCOPED_TRACE(c.reason);
    TempDir dir;
    const testing::FailedWrite w =
        testing::writeOnFailingDisk(c.disk, dir.file("disk"), [&](const std::string& path) {
          Export::writeBinSTL([&](R, const Model&) { return mesh; }, 1, path, Model{});
        });
    if (!w.ran) {
      // Only the tmpfs may be unavailable, as it needs the right to mount; a file-size limit that
      // can't be set fails the test. The tmpfs is the last case, so skipping here drops no other.
      EXPECT_EQ(c.disk, testing::FailingDisk::kFullTmpfs);
      GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    EXPECT_EQ(w.error, "cannot write " + dir.file("disk") + "/out: " + c.reason);
    // A size of -1 would mean that the file is gone; it has to exist and be empty.
    EXPECT_EQ(w.size, 0);
  }
}

TEST(Roads, UnopenablePathFailsBeforeDiscretising) {
  TempDir dir;
  int calls = 0;
  auto discretiser = [&](R, const Model&) {
    ++calls;
    return TriangleMesh{};
  };
  for (const std::string& path : {dir.file("missing/dir/x.stl"), dir.file("")}) {
    EXPECT_THROW(Export::writeSTL(discretiser, 1, path, Model{}), Error) << path;
    EXPECT_THROW(Export::writeBinSTL(discretiser, 1, path, Model{}), Error) << path;
    // OBJ takes triangles with normals, so it needs its own discretiser, which adds to the same
    // counter.
    EXPECT_THROW(Export::writeOBJ(
                     [&](R, const Model&) {
                       ++calls;
                       return NormedTriangleMesh{};
                     },
                     1, path, Model{}),
                 Error);
  }
  EXPECT_EQ(calls, 0);
}

TEST(Roads, WriteErrorIsAnError) {
  // Writing to /dev/full fails with ENOSPC.
  const TriangleMesh mesh = randomMesh(5000);
  auto discretiser = [&](R, const Model&) { return mesh; };
  // The device opens normally, so the error comes from writing, after the discretiser has run, and
  // not from the open as in the test above.
  EXPECT_THROW(Export::writeSTL(discretiser, 1, "/dev/full", Model{}), Error);
  EXPECT_THROW(Export::writeBinSTL(discretiser, 1, "/dev/full", Model{}), Error);
}

TEST(Roads, FilesHoldExactlyTheNewContentAndMatchFormatObject) {
  TempDir dir;
  const TriangleMesh mesh = randomMesh(20000);
  auto meshOf = [&](R, const Model&) { return mesh; };
  auto normedOf = [&](R, const Model&) { return withFacetNormals(mesh); };
  const std::string path = dir.file("out");
  const struct {
    const char* name;
    std::function<void()> write;
    ChunkedText text;
  } cases[] = {
      {"stl", [&] { Export::writeSTL(meshOf, 1, path, Model{}); },
       Export::formatObject(meshOf, 1, stl)(Model{})},
      {"three.js", [&] { Export::writeTHREEJS(meshOf, 1, path, Model{}); },
       Export::formatObject(meshOf, 1, jsTHREE)(Model{})},
      {"obj", [&] { Export::writeOBJ(normedOf, 1, path, Model{}); },
       Export::formatObject(normedOf, 1, obj)(Model{})},
      {"binary stl", [&] { Export::writeBinSTL(meshOf, 1, path, Model{}); }, binaryStl(mesh)},
  };
  for (const auto& c : cases) {
    // Refilled with 20 MiB before each case, because all of them share one path and a writer that
    // failed to truncate would leave a tail of x's.
    writeFile(path, std::string(20 << 20, 'x'));
    c.write();
    EXPECT_TRUE(readFile(path) == textOf(c.text)) << c.name;
  }
}

TEST(Roads, FormatObjectDiscretisesOnlyWhenRead) {
  int calls = 0;
  // Applying the result to a Model only builds the lazy text; the counter must still be 0 until
  // textOf reads it.
  auto text = Export::formatObject(
      [&](R res, const Model&) {
        ++calls;
        EXPECT_EQ(res, 0.25);
        return TriangleMesh{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
      },
      0.25, stl)(Model{});
  EXPECT_EQ(calls, 0);
  // The header line is 20 characters with its newline. Reading the whole text to get it must run
  // the discretiser once, not once per chunk.
  EXPECT_EQ(textOf(text).substr(0, 20), "solid DrellixExport\n");
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace sorvane
