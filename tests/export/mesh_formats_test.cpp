// Tests of the mesh formats: exact bytes of small meshes in every format, and
// each format's own edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "export/mesh_fixtures.hpp"
#include "sorvane/export/binary_stl.hpp"
#include "sorvane/export/obj.hpp"
#include "sorvane/export/stl.hpp"
#include "sorvane/export/text_builder.hpp"
#include "sorvane/export/three_js.hpp"
#include "sorvane/parallel.hpp"

namespace sorvane {
namespace {

using testing::withFacetNormals;

// Passes small hand-made meshes through the ASCII STL, binary STL, three.js and OBJ builders,
// turns the results into strings and compares them with expected bytes. One table covers every
// format with an empty mesh, a plain triangle and a degenerate one; the later tests take up
// normals, float conversion, record sizes and index numbering. OBJ needs a normal at each corner,
// so its meshes first go through withFacetNormals. No files are written.
const Triangle kUnit{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
// The corners lie on one line, so the triangle has no area and no normal; the formats write NaN
// for it.
const Triangle kDegenerate{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};

// Takes numbers so that zero bytes and values above 0x7F can be listed plainly; a string built
// from a literal would end at the first zero.
std::string bytesOf(std::initializer_list<unsigned> bytes) {
  std::string s;
  for (unsigned b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// Copies the float in the byte order of the host, so the expected strings fit the little-endian
// file on a little-endian host.
std::string floatBytes(float x) { return std::string(reinterpret_cast<const char*>(&x), 4); }

const std::string kThreeHeader =
    "var Shape = function(){\n"
    "var s = this;\n"
    "THREE.Geometry.call(this);\n"
    "function vec(x,y,z){return new THREE.Vector3(x,y,z);}\n"
    "function v(x,y,z){s.vertices.push(vec(x,y,z));}\n"
    "function f(a,b,c){s.faces.push(new THREE.Face3(a,b,c));}\n";
// Begins with the brace that ends the line of faces, so no newline comes before it.
const std::string kThreeFooter =
    "}\n"
    "Shape.prototype = new THREE.Geometry();\n"
    "Shape.prototype.constructor = Shape;\n";

TEST(MeshFormats, ExactBytesOfSmallMeshes) {
  // Three quiet NaNs with the sign bit set, 0xFFC00000 each, low byte first. NaN never equals
  // itself, so only a comparison of bytes can check them.
  const std::string nan3 = bytesOf({0, 0, 0xC0, 0xFF, 0, 0, 0xC0, 0xFF, 0, 0, 0xC0, 0xFF});
  const std::string zero = floatBytes(0.0f), one = floatBytes(1.0f), two = floatBytes(2.0f);
  // Parentheses are needed: braces would make a string of two characters.
  const std::string header80(80, '\0');
  using Format = std::function<std::string(const TriangleMesh&)>;
  const Format ascii = [](const TriangleMesh& m) { return textOf(stl(m)); };
  const Format binary = [](const TriangleMesh& m) { return textOf(binaryStl(m)); };
  const Format three = [](const TriangleMesh& m) { return textOf(jsTHREE(m)); };
  const Format wavefront = [](const TriangleMesh& m) { return textOf(obj(withFacetNormals(m))); };
  const struct {
    const char* name;
    Format format;
    TriangleMesh mesh;
    std::string bytes;
  } cases[] = {
      {"stl empty", ascii, {}, "solid DrellixExport\nendsolid DrellixExport\n"},
      {"stl unit",
       ascii,
       {kUnit},
       "solid DrellixExport\n"
       "facet normal 0.0e0 0.0e0 1.0e0\nouter loop\n"
       "vertex 0.0e0 0.0e0 0.0e0\nvertex 1.0e0 0.0e0 0.0e0\nvertex 0.0e0 1.0e0 0.0e0\n"
       "endloop\nendfacet\n"
       "endsolid DrellixExport\n"},
      {"stl degenerate",
       ascii,
       {kDegenerate},
       "solid DrellixExport\n"
       "facet normal NaN NaN NaN\nouter loop\n"
       "vertex 0.0e0 0.0e0 0.0e0\nvertex 1.0e0 1.0e0 1.0e0\nvertex 2.0e0 2.0e0 2.0e0\n"
       "endloop\nendfacet\n"
       "endsolid DrellixExport\n"},
      {"binary empty", binary, {}, header80 + bytesOf({0, 0, 0, 0})},
      {"binary unit",
       binary,
       {kUnit},
       header80 + bytesOf({1, 0, 0, 0}) + zero + zero + one + zero + zero + zero + one + zero +
           zero + zero + one + zero + bytesOf({0, 0})},
      {"binary degenerate",
       binary,
       {kDegenerate},
       header80 + bytesOf({1, 0, 0, 0}) + nan3 + zero + zero + zero + one + one + one + two + two +
           two + bytesOf({0, 0})},
      {"three.js empty", three, {}, kThreeHeader + kThreeFooter},
      {"three.js unit",
       three,
       {kUnit},
       kThreeHeader + "v(0.0e0,0.0e0,0.0e0);\nv(1.0e0,0.0e0,0.0e0);\nv(0.0e0,1.0e0,0.0e0);\n" +
           "f(0,1,2);" + kThreeFooter},
      {"three.js degenerate",
       three,
       {kDegenerate},
       kThreeHeader + "v(0.0e0,0.0e0,0.0e0);\nv(1.0e0,1.0e0,1.0e0);\nv(2.0e0,2.0e0,2.0e0);\n" +
           "f(0,1,2);" + kThreeFooter},
      {"obj empty", wavefront, {}, ""},
      {"obj unit",
       wavefront,
       {kUnit},
       "v 0.0e0 0.0e0 0.0e0\nv 1.0e0 0.0e0 0.0e0\nv 0.0e0 1.0e0 0.0e0\n"
       "vn 0.0e0 0.0e0 1.0e0\nvn 0.0e0 0.0e0 1.0e0\nvn 0.0e0 0.0e0 1.0e0\n"
       "f 1//1 2//2 3//3 \n"},
      {"obj degenerate",
       wavefront,
       {kDegenerate},
       "v 0.0e0 0.0e0 0.0e0\nv 1.0e0 1.0e0 1.0e0\nv 2.0e0 2.0e0 2.0e0\n"
       "vn NaN NaN NaN\nvn NaN NaN NaN\nvn NaN NaN NaN\n"
       "f 1//1 2//2 3//3 \n"},
  };
  // The name tells which row failed, as the loop goes on after a mismatch.
  for (const auto& c : cases) EXPECT_EQ(c.format(c.mesh), c.bytes) << c.name;
}

TEST(Stl, FacetNormals) {
  // In the second row the edges (3, 4, 0) and (0, 0, 5) have the cross product (20, -15, 0) of
  // length 25, which gives 0.8 and -0.6. The third gives (0, 2, 1) over the square root of 5, and
  // its x is a negative zero whose sign must reach the text. The last has two equal corners.
  const struct {
    Triangle t;
    const char* line;
  } cases[] = {
      {kUnit, "facet normal 0.0e0 0.0e0 1.0e0"},
      {{{1, 2, 3}, {4, 6, 3}, {1, 2, 8}}, "facet normal 8.0e-1 -6.0e-1 0.0e0"},
      {{{0, 0, 0}, {1, 0, 0}, {0, 1, -2}},
       "facet normal -0.0e0 8.944271909999159e-1 4.472135954999579e-1"},
      {kDegenerate, "facet normal NaN NaN NaN"},
      {{{0, 0, 0}, {0, 0, 0}, {0, 1, 0}}, "facet normal NaN NaN NaN"},
  };
  for (const auto& c : cases) {
    std::string text = textOf(stl(TriangleMesh{c.t}));
    // The opening line "solid DrellixExport" and its newline take 20 characters, so the second
    // line starts at offset 20.
    EXPECT_EQ(text.substr(20, text.find('\n', 20) - 20), c.line);
  }
}

TEST(Stl, SwappingTwoCornersNegatesTheNormal) {
  const Triangle ts[] = {{{1, 2, 3}, {4, 6, 3}, {1, 2, 8}},
                         {{0.1, -0.7, 2.5}, {3.25, 1e-3, -4}, {-2, 0.5, 0.3}},
                         {{0, 0, 0}, {1, 0, 0}, {0, 1, -2}}};
  for (const Triangle& t : ts) {
    R3 n = facetNormal(t), m = facetNormal({t.a, t.c, t.b});
    // Compared exactly, without a tolerance: swapping corners may change nothing but the sign.
    for (auto [x, y] : {std::pair{n.x, m.x}, {n.y, m.y}, {n.z, m.z}}) {
      if (x != 0) {
        EXPECT_EQ(x, -y);
      } else {
        // Zero may come back with either sign, and 0.0 equals -0.0 here.
        EXPECT_EQ(y, 0.0);
      }
    }
  }
}

TEST(BinaryStl, FloatConversions) {
  // 0.1 rounds to the nearest float; 1e40 is beyond the float range.
  std::string b =
      textOf(binaryStl(TriangleMesh{{{0.1, 1e40, -1e40}, {1e-50, -1e-50, 1}, {0, 1, 0}}}));
  // An 80-byte header, a 4-byte count and one 50-byte record.
  ASSERT_EQ(b.size(), 134u);
  // The first corner follows the 84 leading bytes and the 12 of the normal. The values are
  // 0x3DCCCCCD, plus infinity and minus infinity, low byte first.
  EXPECT_EQ(b.substr(96, 12),
            bytesOf({0xCD, 0xCC, 0xCC, 0x3D, 0, 0, 0x80, 0x7F, 0, 0, 0x80, 0xFF}));
  // The second corner starts 12 bytes on; 1e-50 and -1e-50 are too small for a float and become
  // zeros that keep their signs.
  EXPECT_EQ(b.substr(108, 8), bytesOf({0, 0, 0, 0, 0, 0, 0, 0x80}));  // signed zeros
}

TEST(BinaryStl, LengthAndCount) {
  for (std::size_t n : {0u, 1u, 2u, 1000u, 5000u}) {
    TriangleMesh mesh(n, kUnit);
    std::string b = textOf(binaryStl(mesh));
    // A record is 50 bytes: twelve floats for the normal and three corners, then two more bytes.
    // For 5000 triangles that makes 250084.
    EXPECT_EQ(b.size(), 84 + 50 * n);
    std::uint32_t count;
    // The count sits right after the header; memcpy reads it without any demand on alignment.
    std::memcpy(&count, b.data() + 80, 4);
    EXPECT_EQ(count, n);
  }
}

// Records added in runs, short ones one by one and long ones from all threads, make the same
// chunks as the records of the whole mesh, on one thread and on all.
TEST(BinaryStl, RunsOfRecordsMakeTheChunksOfTheWholeMesh) {
  TriangleMesh mesh;
  for (std::size_t i = 0; i < 60000; ++i) {
    const R x = static_cast<R>(i) * 0.37;
    mesh.push_back({{x, 1, 2}, {x + 1, 0.5, 2}, {x, 1.25, 3 + x}});
  }
  const std::vector<std::string> whole = chunksOf(binaryStl(mesh));
  const std::vector<std::size_t> runs[] = {
      {60000}, {1, 1023, 1, 20000, 7, 8191, 8192, 22585}, {9000, 51000}, {500, 59500}};
  for (bool oneThread : {false, true}) {
    std::optional<SequentialScope> seq;
    if (oneThread) seq.emplace();
    for (const auto& lengths : runs) {
      const std::vector<std::string> got = chunksOf(ChunkedBytes([&](ChunkStore& out) {
        BinaryStlRecords records(out);
        records.header(mesh.size());
        std::size_t at = 0;
        for (std::size_t n : lengths) {
          records.add(std::span<const Triangle>(mesh.data() + at, n));
          at += n;
        }
        records.end();
      }));
      EXPECT_EQ(got, whole) << lengths.size() << " " << oneThread;
    }
  }
}

// A long run handed over at once, as members meshed apart are, reaches the consumer in batches
// of a few megabytes, not as one batch of all its records.
TEST(BinaryStl, LongRunGoesOutInBatchesOfAFewMegabytes) {
  const TriangleMesh mesh(200000, kUnit);
  for (bool oneThread : {false, true}) {
    std::optional<SequentialScope> seq;
    if (oneThread) seq.emplace();
    std::size_t total = 0, largest = 0;
    ChunkedBytes([&](ChunkStore& out) {
      BinaryStlRecords records(out);
      records.header(mesh.size());
      records.add(mesh);
      records.end();
    }).forEachBatch([&](const ChunkBatch& b) {
      total += b.text.size();
      largest = std::max(largest, b.text.size());
    });
    EXPECT_EQ(total, 84 + 50 * mesh.size()) << oneThread;
    EXPECT_LT(largest, std::size_t{5} << 20) << oneThread;
  }
}

TEST(ThreeJs, FacesShareOneLineClosedByTheBrace) {
  std::string text = textOf(jsTHREE(TriangleMesh{kUnit, {{-0.5, 0, 0}, {1, 0, 0}, {0, 1, 0}}}));
  EXPECT_NE(text.find("\nv(-5.0e-1,0.0e0,0.0e0);\n"), std::string::npos);
  // The second face goes on with 3, 4 and 5 although two of its corners equal those of the first,
  // so vertices are not merged.
  EXPECT_NE(text.find("\nf(0,1,2);f(3,4,5);}\n"), std::string::npos);
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n';
  // Six header lines, six vertices, the line of faces with its closing brace, and the two
  // remaining footer lines: 15.
  EXPECT_EQ(lines, 6u + 6u + 1u + 2u);
}

TEST(Obj, SectionsAndFaceIndices) {
  // 334 triangles have 1002 corners, which takes the indices from one digit to four.
  TriangleMesh mesh(334, kUnit);
  mesh[1] = {{-0.5, 0.25, 1}, {1, 0, 0}, {0, 1, 0}};
  std::string text = textOf(obj(withFacetNormals(mesh)));
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  // Each triangle gives three positions, three normals and one face.
  ASSERT_EQ(lines.size(), 7u * 334);
  EXPECT_EQ(lines[3], "v -5.0e-1 2.5e-1 1.0e0");
  for (std::size_t i = 0; i < 3 * 334; ++i) {
    EXPECT_EQ(lines[i].substr(0, 2), "v ");
    EXPECT_EQ(lines[3 * 334 + i].substr(0, 3), "vn ");
  }
  // Faces start after the 6 * 334 lines of positions and normals. Indices count from 1, so the
  // second face begins at 3 * 1 + 1 = 4 and the last at 3 * 333 + 1 = 1000.
  EXPECT_EQ(lines[6 * 334 + 1], "f 4//4 5//5 6//6 ");
  EXPECT_EQ(lines.back(), "f 1000//1000 1001//1001 1002//1002 ");
}

}  // namespace
}  // namespace sorvane
