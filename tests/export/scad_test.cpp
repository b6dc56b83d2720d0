// OpenSCAD text: chunk boundaries of the call syntax, refused nodes and their
// messages, what a failing write leaves in the file, and ExtrudeRM slicing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "export/mesh_fixtures.hpp"
#include "sorvane/export/scad2.hpp"
#include "sorvane/export/scad3.hpp"
#include "sorvane/export/scad_writers.hpp"
#include "sorvane/primitives.hpp"

namespace sorvane {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

constexpr R kNaN = std::numeric_limits<R>::quiet_NaN();
constexpr R kInf = std::numeric_limits<R>::infinity();
// Refusals that involve no radius share this text, such as the 3D caller field or an ExtrudeRM
// with a scale. A match therefore shows that the node was refused, not which of its arguments
// caused it.
const std::string kRoundness =
    "cannot provide roundness when exporting openscad; unsupported in target format.";

// The chunks handed out before the text fails, and the message it fails with.
struct Partial {
  // Owned copies, so they stay valid after the batch they were cut from is gone.
  std::vector<std::string> chunks;
  // Stays empty when the whole text comes out without an Error.
  std::string error;
};

// Drives the text batch by batch and cuts each batch back into its chunks by the lengths in sizes.
// Only Error is caught; another kind of exception passes through and fails the calling test.
Partial runUntilFailure(const ChunkedText& t) {
  Partial p;
  try {
    t.forEachBatch([&](const ChunkBatch& b) {
      // The lengths count from the start of this batch's text, so the offset restarts at 0 for
      // each batch.
      std::size_t at = 0;
      for (std::size_t n : b.sizes) {
        p.chunks.emplace_back(b.text.substr(at, n));
        at += n;
      }
    });
  } catch (const Error& e) {
    // p is declared outside the try block, so the chunks gathered before the throw are still in
    // it.
    p.error = e.what();
  }
  return p;
}

// A bare function with a box, so there is no named shape to write as an OpenSCAD call. The 2D form
// is refused with a message of its own, while the 3D form below gets kRoundness.
SymbolicObj2 embedded2() {
  return sorvane(Field2([](R2) { return 0.0; }), {{0, 0}, {1, 1}});
}
SymbolicObj3 embedded3() {
  return sorvane(Field3([](R3) { return 0.0; }), {{0, 0, 0}, {1, 1, 1}});
}

// The one form of ExtrudeRM that these tests expect to be sliced: no rounding, a twist function,
// no scale or translation, and a constant height h. Changing any of these turns the slicing tests
// into refusals.
SymbolicObj3 twistedRM(R h) {
  return extrudeRM(0, FnRR([](R z) { return z; }), std::nullopt, std::nullopt, circle(1),
                   Either<R, FnR2R>(h));
}

TEST(ScadCall, BracketTextsEndChunks) {
  // "[" and "]" are chunks of their own; the empty brackets of a labelled or
  // plain-number call still end the chunk before and after the arguments.
  EXPECT_EQ(
      chunksOf(scad2(1, translate(R2{2, 0}, circle(1)))),
      (std::vector<std::string>{"translate(", "[", "2.0e0,0.0e0", "]", ")circle(", "1.0e0", ");"}));
  // With neither arguments nor members nothing splits the call, so it is a single chunk.
  EXPECT_EQ(chunksOf(scad2(1, union_(std::vector<SymbolicObj2>{}))),
            (std::vector<std::string>{"union();"}));
}

struct Refused2 {
  const char* name;
  SymbolicObj2 obj;
  std::string message;
};

// Each refused node is the root of its tree, so besides the message the test requires that no
// chunk was handed out.
TEST(Scad2, RefusedNodesFailWithTheirMessage) {
  // A NaN radius must be refused like a positive one. Comparisons such as r > 0 are false for NaN,
  // so a check written that way would let it through.
  const Refused2 cases[] = {
      {"rounded rect", rectR(0.5, {0, 0}, {1, 1}), kRoundness},
      {"NaN radius rect", rectR(kNaN, {0, 0}, {1, 1}), kRoundness},
      {"rounded polygon", polygonR(1, {{0, 0}, {1, 0}, {0, 1}}), kRoundness},
      {"rounded union", unionR(1, {circle(1)}), kRoundness},
      {"rounded difference", differenceR(1, {circle(1)}), kRoundness},
      {"rounded intersection", intersectR(1, {circle(1)}), kRoundness},
      {"outset", outset(1, circle(1)), kRoundness},
      {"NaN shell", shell(kNaN, circle(1)), kRoundness},
      {"caller field", embedded2(), "EmbedBoxedObj2 not implemented."},
  };
  for (const Refused2& c : cases) {
    Partial p = runUntilFailure(scad2(1, c.obj));
    EXPECT_EQ(p.error, c.message) << c.name;
    EXPECT_TRUE(p.chunks.empty()) << c.name;
  }
}

struct Refused3 {
  const char* name;
  SymbolicObj3 obj;
  // The resolution given to scad3. It varies only in the slicing cases, where it is the step
  // between slice boundaries.
  R res;
  std::string message;
  // Left empty, it requires the refusal to come before any text. The profile case sets it because
  // the profile is reached only once the opening of linear_extrude is out.
  std::string before = "";  // the text handed out before the failure
};

TEST(Scad3, RefusedNodesFailWithTheirMessage) {
  // A twist that is acceptable by itself, so in the cases using it the refusal comes from the
  // scale, translation, height function or radius next to it.
  const FnRR id = [](R z) { return z; };
  // The slicing messages follow from the boundaries k * res up to h + res / 2. For h = -1 and res
  // = 1 the limit is -0.5, so not even the boundary 0 fits, and a NaN limit admits none. An
  // infinite height never runs out of boundaries, and 1 / 1e-9 would be a billion slices.
  const Refused3 cases[] = {
      {"rounded box", rect3R(0.1, {0, 0, 0}, {1, 2, 3}), 1, kRoundness},
      {"rounded union", unionR(1, {sphere(1)}), 1, kRoundness},
      {"rounded difference", differenceR(1, {sphere(1)}), 1, kRoundness},
      {"rounded intersection", intersectR(1, {sphere(1)}), 1, kRoundness},
      {"outset", outset(1, sphere(1)), 1, kRoundness},
      {"shell", shell(1, sphere(1)), 1, kRoundness},
      {"axis rotation", rotate3V(1, {0, 0, 1}, sphere(1)), 1, "Rotate3V not implemented."},
      {"caller field", embedded3(), 1, kRoundness},
      {"rotate extrude",
       rotateExtrude(360, std::nullopt, Either<R2, FnRR2>(R2{0, 0}), Either<R, FnRR>(R(0)),
                     circle(1)),
       1, kRoundness},
      {"extrude on edge", extrudeOnEdgeOf(circle(1), circle(3)), 1, kRoundness},
      {"rounded extrusion", extrudeR(1, circle(1), 2), 1, kRoundness},
      {"rounded twisted extrusion", extrudeRotateR(1, 90, circle(1), 2), 1, kRoundness},
      {"profile", extrudeR(0, embedded2(), 2), 1, "EmbedBoxedObj2 not implemented.",
       "linear_extrude(height = 2.0e0"},
      {"ExtrudeRM without twist",
       extrudeRM(0, std::nullopt, std::nullopt, std::nullopt, circle(1), Either<R, FnR2R>(R(1))), 1,
       kRoundness},
      {"ExtrudeRM with scale",
       extrudeRM(0, id, id, std::nullopt, circle(1), Either<R, FnR2R>(R(1))), 1, kRoundness},
      {"ExtrudeRM with translate",
       extrudeRM(0, id, std::nullopt, FnRR2([](R) {
                   // The shift is zero at every height and still refused: having the function
                   // counts, not the values it returns. The constant height function in the next
                   // case is treated the same way.
                   return R2{0, 0};
                 }),
                 circle(1), Either<R, FnR2R>(R(1))),
       1, kRoundness},
      {"ExtrudeRM with height function",
       extrudeRM(0, id, std::nullopt, std::nullopt, circle(1),
                 Either<R, FnR2R>(FnR2R([](R2) { return 1.0; }))),
       1, kRoundness},
      {"rounded ExtrudeRM",
       extrudeRM(0.5, id, std::nullopt, std::nullopt, circle(1), Either<R, FnR2R>(R(1))), 1,
       kRoundness},
      {"ExtrudeRM below its range", twistedRM(-1), 1,
       "cannot slice ExtrudeRM for openscad: height -1.0 leaves no slice bottom at resolution 1.0"},
      {"ExtrudeRM of NaN height", twistedRM(kNaN), 1,
       "cannot slice ExtrudeRM for openscad: height NaN leaves no slice bottom at resolution 1.0"},
      {"ExtrudeRM at resolution 0", twistedRM(1), 0,
       "cannot slice ExtrudeRM for openscad at resolution 0.0: it must be a positive finite "
       "number"},
      {"ExtrudeRM at resolution -1", twistedRM(1), -1,
       "cannot slice ExtrudeRM for openscad at resolution -1.0: it must be a positive finite "
       "number"},
      {"ExtrudeRM at resolution NaN", twistedRM(1), kNaN,
       "cannot slice ExtrudeRM for openscad at resolution NaN: it must be a positive finite "
       "number"},
      {"ExtrudeRM at resolution infinity", twistedRM(1), kInf,
       "cannot slice ExtrudeRM for openscad at resolution Infinity: it must be a positive finite "
       "number"},
      {"ExtrudeRM of infinite height", twistedRM(kInf), 1,
       "cannot slice ExtrudeRM for openscad: height Infinity at resolution 1.0 needs too many "
       "slices"},
      {"ExtrudeRM of too many slices", twistedRM(1), 1e-9,
       "cannot slice ExtrudeRM for openscad: height 1.0 at resolution 1.0e-9 needs too many "
       "slices"},
  };
  for (const Refused3& c : cases) {
    Partial p = runUntilFailure(scad3(c.res, c.obj));
    EXPECT_EQ(p.error, c.message) << c.name;
    // Joined before comparing, so these cases fix the text but not where its chunks end.
    std::string before;
    for (const std::string& chunk : p.chunks) before += chunk;
    EXPECT_EQ(before, c.before) << c.name;
  }
}

TEST(Scad3, FailureDeepInsideKeepsTheTextBefore) {
  // The union's first member is written; the second fails inside its
  // translation, after the chunk that ends with the translation's "]".
  SymbolicObj3 obj = union_({sphere(1), translate(R3{1, 2, 3}, rotate3V(1, {0, 0, 1}, sphere(1)))});
  Partial p = runUntilFailure(scad3(1, obj));
  EXPECT_EQ(p.error, "Rotate3V not implemented.");
  std::string before;
  for (const std::string& c : p.chunks) before += c;
  // There is no ")" after the last "]": it belongs to the chunk that would also open the next
  // call, as in ")circle(", and that call was refused.
  EXPECT_EQ(before, "union(){\nsphere(r = 1.0e0);\ntranslate([1.0e0,2.0e0,3.0e0]");
}

TEST(ScadWriters, FileKeepsTheChunksBeforeAFailure) {
  TempDir dir;
  struct Case {
    const char* name;
    std::function<void(const std::string&)> write;
    std::string expected;
  };
  const Case cases[] = {
      {"root fails", [](const std::string& f) { writeSCAD2(1, f, embedded2()); }, ""},
      {"member fails",
       [](const std::string& f) {
         writeSCAD2(1, f, union_({circle(1), translate(R2{1, 1}, rectR(1, {0, 0}, {1, 1}))}));
       },
       "union(){\ncircle(1.0e0);\ntranslate([1.0e0,1.0e0]"},
      {"slice resolution", [](const std::string& f) { writeSCAD3(0, f, twistedRM(1)); }, ""},
  };
  for (const Case& c : cases) {
    std::string path = dir.file("out.scad");
    // Old content far longer than the new text: if the file were not truncated on opening, the x's
    // would show up behind the expected text.
    writeFile(path, std::string(50000, 'x'));
    EXPECT_THROW(c.write(path), Error) << c.name;
    EXPECT_EQ(readFile(path), c.expected) << c.name;
  }
  // A successful write must shorten the file too, here from 50000 characters to 18.
  std::string path = dir.file("ok.scad");
  writeFile(path, std::string(50000, 'x'));
  writeSCAD3(1, path, sphere(1));
  EXPECT_EQ(readFile(path), "sphere(r = 1.0e0);");
}

TEST(ScadWriters, UnopenablePathFailsBeforeAnyText) {
  int calls = 0;
  // The twist function counts its calls. Height 3 at resolution 1 needs slices, so producing the
  // text would have to call it.
  SymbolicObj3 obj = extrudeRM(0, FnRR([&](R z) { return ++calls, z; }), std::nullopt, std::nullopt,
                               circle(1), Either<R, FnR2R>(R(3)));
  TempDir dir;
  EXPECT_THROW(writeSCAD3(1, dir.file("missing/out.scad"), obj), Error);
  // Zero calls show that the file is opened before the object is turned into text.
  EXPECT_EQ(calls, 0);
}

// Height 1 at resolution 0.25 gives four slices. Each asks for its top and then its bottom, so an
// inner boundary such as 0.25 is asked twice, first as a top and then as a bottom. Multiples of
// 0.25 are exact in binary, which allows the exact comparison.
TEST(Scad3, SlicesAskTheTwistAtEachSliceTopThenBottom) {
  std::vector<R> asked;
  SymbolicObj3 obj = extrudeRM(0, FnRR([&](R z) { return asked.push_back(z), 2 * z; }),
                               std::nullopt, std::nullopt, circle(1), Either<R, FnR2R>(R(1)));
  // The text is dropped; producing it is what calls the twist function.
  textOf(scad3(0.25, obj));
  EXPECT_EQ(asked, (std::vector<R>{0.25, 0, 0.5, 0.25, 0.75, 0.5, 1, 0.75}));
}

TEST(Scad3, SliceCountFollowsTheHalfStepBound) {
  // Boundaries k * res while at most h + res / 2, the last one moved to h.
  struct Case {
    R h, res;
    std::size_t slices;
  };
  // For h = 1.49 the limit is 1.99, so the boundaries are 0 and 1, and moving 1 to 1.49 leaves one
  // slice. For h = 1.5 the limit is 2, which admits a third boundary and so a second slice. For h
  // = 10 and res = 3 the limit is 11.5: 0, 3, 6 and 9, with 9 moved to 10, make three slices.
  const Case cases[] = {{0, 1, 0},    {-0.5, 1, 0}, {0.4, 1, 1}, {0.5, 1, 1},
                        {1.49, 1, 1}, {1.5, 1, 2},  {10, 3, 3},  {1, 0.1, 10}};
  for (const Case& c : cases) {
    std::string t = textOf(scad3(c.res, twistedRM(c.h)));
    std::size_t n = 0;
    // Each slice writes one linear_extrude. Stepping at by one after a hit keeps find from
    // returning the same place again.
    for (std::size_t at = 0; (at = t.find("linear_extrude", at)) != std::string::npos; ++at) ++n;
    EXPECT_EQ(n, c.slices) << "h = " << c.h << ", res = " << c.res;
  }
}

TEST(ScadCall, DeepTreesFailInsteadOfOverflowing) {
  // With the limit at 2000, 1999 translations around the circle make exactly 2000 levels, the
  // deepest tree that is accepted.
  SymbolicObj2 ok = circle(1);
  for (int i = 0; i < kMaxScadDepth - 1; ++i) ok = translate(R2{1, 0}, ok);
  std::string t = textOf(scad2(1, ok));
  // Each translation adds the same text, and only the innermost call carries the ";".
  EXPECT_EQ(t.size(), (kMaxScadDepth - 1) * std::string("translate([1.0e0,0.0e0])").size() +
                          std::string("circle(1.0e0);").size());

  // One more translation makes 2001 levels, the first depth that is refused.
  SymbolicObj2 deep = translate(R2{1, 0}, ok);
  Partial p = runUntilFailure(scad2(1, deep));
  EXPECT_EQ(p.error, "object tree deeper than 2000 levels");
  // The depth count is back at zero for the next text.
  EXPECT_EQ(textOf(scad2(1, circle(1))), "circle(1.0e0);");
}

}  // namespace
}  // namespace sorvane
