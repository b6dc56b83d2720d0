// Tests of the extrusion modules: the objects they build, the functions they store, and the
// failures of script functions when the objects are evaluated.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "deravuredur/modules/script_run.hpp"
#include "export/mesh_check.hpp"
#include "sorvane/export/symbolic_mesh.hpp"
#include "sorvane/object_util/get_sorvane.hpp"
#include "sorvane/parallel.hpp"
#include "test_util.hpp"

namespace sorvane::testing {
namespace {

const char* const kSquare5 = "(RectR 0.0 (0.0,0.0) (5.0,5.0))";

std::string obj3(const std::string& text) { return "<obj3: " + text + ">"; }

// The ExtrudeRM inside a script's one object, below any centring.
ExtrudeRM extrudeRMOf(std::string_view script) {
  SymbolicObj3 o = onlyObj3(script);
  if (const auto* t = std::get_if<Translate3>(&o.node())) o = t->obj;
  const auto* e = std::get_if<ExtrudeRM>(&o.node());
  if (!e) throw Error("no ExtrudeRM from " + std::string(script));
  return *e;
}

TEST(LinearExtrude, ObjectsForConstantAndFunctionHeights) {
  expectScripts({
      {"linear_extrude(10) square(5);", {obj3(std::string("ExtrudeR 0.0 ") + kSquare5 + " 10.0")}},
      {"linear_extrude(height=10, center=true) square(5);",
       {obj3(std::string("Translate3 (0.0,0.0,-5.0) (ExtrudeR 0.0 ") + kSquare5 + " 10.0)")}},
      {"linear_extrude(r=-1) circle(2);", {obj3("ExtrudeR (-1.0) (Circle 2.0) 1.0")}},
      {"linear_extrude(10, twist=90) square(5);",
       {obj3(std::string("ExtrudeRM 0.0 (Just <function ℝ>) Nothing Nothing ") + kSquare5 +
             " (Left 10.0)")}},
      {"linear_extrude(10, scale=2) square(5);",
       {obj3(std::string("ExtrudeRM 0.0 Nothing (Just <function ℝ>) Nothing ") + kSquare5 +
             " (Left 10.0)")}},
      {"linear_extrude(10, translate=[4,0]) square(5);",
       {obj3(std::string("ExtrudeRM 0.0 Nothing Nothing (Just <expand ℝ -> ℝ2>) ") + kSquare5 +
             " (Left 10.0)")}},
      // A function height gives ExtrudeRM even without ramps; h0 = f(0, 0) centres it.
      {"function f(x, y) = x + 10; linear_extrude(height=f, center=true) square(5);",
       {obj3(std::string("Translate3 (0.0,0.0,-5.0) (ExtrudeRM 0.0 Nothing Nothing Nothing ") +
             kSquare5 + " (Right <collapse ℝ2 -> ℝ>))")}},
      // Wrong kinds of twist, scale or translate count as absent.
      {"linear_extrude(10, twist=\"x\", scale=[1], translate=[1,2,3]) square(5);",
       {obj3(std::string("ExtrudeR 0.0 ") + kSquare5 + " 10.0")}},
      // A 3D child passes through, in place.
      {"linear_extrude(10) { cube(1); circle(2); }",
       {obj3("Rect3R 0.0 (0.0,0.0,0.0) (1.0,1.0,1.0)"), obj3("ExtrudeR 0.0 (Circle 2.0) 10.0")}},
      {"linear_extrude(\"x\") circle(2);", {}},
      {"linear_extrude(center=1) circle(2);", {}},
  });
}

TEST(LinearExtrude, RampsReachTheirAmountAtTheNominalHeight) {
  const ExtrudeRM twist = extrudeRMOf("linear_extrude(10, twist=90) square(5);");
  ASSERT_TRUE(twist.twist && !twist.scale && !twist.translate);
  EXPECT_TRUE(same(0, (*twist.twist)(0)));
  EXPECT_TRUE(same(45, (*twist.twist)(5)));
  EXPECT_TRUE(same(90, (*twist.twist)(10)));

  // The scale ramp starts at 0, not at 1.
  const ExtrudeRM scale = extrudeRMOf("linear_extrude(10, scale=2) square(5);");
  EXPECT_TRUE(same(0, (*scale.scale)(0)));
  EXPECT_TRUE(same(1, (*scale.scale)(5)));
  EXPECT_TRUE(same(2, (*scale.scale)(10)));

  const ExtrudeRM shift = extrudeRMOf("linear_extrude(10, translate=[4,0]) square(5);");
  EXPECT_TRUE((*shift.translate)(5) == (R2{2, 0}));

  // The nominal height of a function height is f(0, 0) = 10; the height field is f itself.
  const ExtrudeRM f =
      extrudeRMOf("function f(x, y) = x * y + 10; linear_extrude(f, twist=90) square(5);");
  EXPECT_TRUE(same(45, (*f.twist)(5)));
  EXPECT_TRUE(same(22, std::get<1>(f.height)(R2{3, 4})));

  const ExtrudeRM g = extrudeRMOf(
      "function t(z) = 2 * z; function s(z) = [z, 1]; "
      "linear_extrude(10, twist=t, translate=s) square(5);");
  EXPECT_TRUE(same(6, (*g.twist)(3)));
  EXPECT_TRUE((*g.translate)(3) == (R2{3, 1}));
}

TEST(LinearExtrude, BadScriptFunctionsFailWhenTheObjectIsEvaluated) {
  // The run succeeds; the stored function fails when it is called.
  const ExtrudeRM bad =
      extrudeRMOf("function t(z) = \"x\"; linear_extrude(10, twist=t) square(5);");
  try {
    (*bad.twist)(1);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(),
                 "coercing OVal to a -> b isn't always safe; use a -> Maybe b (trace: 1.0 -> "
                 "\"x\" )");
  }
  // Evaluating the field calls it, from any number of threads; the error reaches the caller.
  const SymbolicObj3 o = onlyObj3("function t(z) = [z]; linear_extrude(10, twist=t) square(5);");
  const Field3 field = getSorvane3(o);
  EXPECT_THROW(field(R3{1, 1, 5}), Error);
  EXPECT_THROW(parallelMap<R>(256, 64,
                              [&](std::size_t i) {
                                return field(R3{1, 1, R(i) / 32});
                              }),
               Error);

  // A height function that fails: the ramp meets the failure at evaluation when not centred...
  const Outcome open =
      runText("function f(x, y) = true; linear_extrude(height=f, twist=90) square(5);");
  ASSERT_EQ(open.ended, "");
  const auto& e = std::get<ExtrudeRM>(open.produced.at(0).as<OObj3>()->obj.node());
  EXPECT_THROW((*e.twist)(1), Error);
  // ...and the centring offset, a plain field, ends the run.
  EXPECT_EQ(
      runText("function f(x, y) = true; linear_extrude(height=f, center=true) square(5);").ended,
      "At 1: coercing OVal to a -> b isn't always safe; use a -> Maybe b (trace: 0.0 -> True )");
  // A height function of one parameter does not give a function for y.
  EXPECT_EQ(
      runText("function f(x) = 1; linear_extrude(height=f, center=true) square(5);").ended,
      "At 1: coercing OVal to a -> b isn't always safe; use a -> Maybe b (trace: 0.0 -> 1.0 )");
}

TEST(LinearExtrude, ScriptFunctionsAreMeshedFromManyThreads) {
  const SymbolicObj3 twisted = onlyObj3(
      "function t(z) = 9 * z; function s(z) = 1 - z / 20; "
      "linear_extrude(10, twist=t, scale=s) square([4, 2], center=true);");
  const TriangleMesh many = symbolicGetMesh(0.5, twisted);
  TriangleMesh one;
  {
    SequentialScope sequential;
    one = symbolicGetMesh(0.5, twisted);
  }
  ASSERT_FALSE(many.empty());
  ASSERT_EQ(many.size(), one.size());
  for (std::size_t i = 0; i < many.size(); ++i) {
    ASSERT_TRUE(many[i].a == one[i].a && many[i].b == one[i].b && many[i].c == one[i].c) << i;
  }

  // A function of the wrong kind fails the meshing with its conversion error, on any thread,
  // and the process goes on.
  const SymbolicObj3 bad =
      onlyObj3("function t(z) = z > 5 ? \"x\" : z; linear_extrude(10, twist=t) square(2);");
  for (int run = 0; run < 2; ++run) {
    try {
      symbolicGetMesh(0.5, bad);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("coercing OVal to a -> b isn't always safe"),
                std::string::npos)
          << e.what();
    }
  }
}

// A scale ramps from 0 at the bottom, where the section is a point and the field divides by a
// zero scale: such parts still mesh closed, with the volume of a pyramid (scale^2 / 3 of the
// prism), whatever the profile, turn, twist or centring. (Where a sharp rim passes through a
// cell, two sheets can meet at an edge; that is closed too.)
TEST(LinearExtrude, TaperedPartsMeshClosed) {
  struct Profile {
    const char* text;
    R area;
  };
  const Profile profiles[] = {
      {"square(4, center=true)", 16},
      {"square([3, 2])", 6},
      {"circle(r=3)", 28.274333882308138},
      {"polygon([[0, 0], [4, 0], [4, 1], [1, 1], [1, 3], [0, 3]])", 6},
  };
  const char* const wraps[] = {"%s", "rotate(30) %s", "rotate([20, 0, 10]) %s"};
  const char* const extras[] = {"", ", twist=90", ", center=true"};
  // Finer grids only for the parts as they stand, to keep the run short.
#ifdef SORVANE_SANITIZED
  const std::vector<R> plain = {0.5, 0.25}, turned = {0.5};
#else
  const std::vector<R> plain = {0.5, 0.25, 0.1}, turned = {0.5, 0.2};
#endif
  for (const Profile& p : profiles) {
    for (const char* wrap : wraps) {
      const std::vector<R>& resolutions = wrap == wraps[0] ? plain : turned;
      for (const char* extra : extras) {
        for (R scale : {0.5, 2.0}) {
          char call[256];
          std::snprintf(call, sizeof call, "linear_extrude(height=10, scale=%g%s) %s;", scale,
                        extra, p.text);
          char script[320];
          std::snprintf(script, sizeof script, wrap, call);
          const SymbolicObj3 obj = onlyObj3(script);
          const R want = p.area * 10 * scale * scale / 3;
          for (R res : resolutions) {
            SCOPED_TRACE(::testing::Message() << script << " at " << res);
            TriangleMesh m;
            ASSERT_NO_THROW(m = symbolicGetMesh(res, obj));
            const MeshReport r = checkMesh(m);
            EXPECT_EQ(r.openEdges, 0u);
            EXPECT_EQ(r.nanCoords, 0u);
            EXPECT_NEAR(r.volume, want, want * (res < 0.3 ? 0.08 : 0.3));
          }
        }
      }
    }
  }
}

TEST(RotateExtrude, CapOnlyForOpenSweeps) {
  const std::string circle = " (Circle 1.0)";
  expectScripts({
      {"rotate_extrude() circle(1);",
       {obj3("RotateExtrude 360.0 Nothing (Left (0.0,0.0)) (Left 0.0)" + circle)}},
      {"rotate_extrude(a=180, r=2) circle(1);",
       {obj3("RotateExtrude 180.0 (Just 2.0) (Left (0.0,0.0)) (Left 0.0)" + circle)}},
      {"rotate_extrude(a=720) circle(1);",
       {obj3("RotateExtrude 720.0 Nothing (Left (0.0,0.0)) (Left 0.0)" + circle)}},
      {"rotate_extrude(a=0/0) circle(1);",
       {obj3("RotateExtrude NaN (Just 0.0) (Left (0.0,0.0)) (Left 0.0)" + circle)}},
      {"rotate_extrude(translate=[0,5]) circle(1);",
       {obj3("RotateExtrude 360.0 (Just 0.0) (Left (0.0,5.0)) (Left 0.0)" + circle)}},
      {"rotate_extrude(rotate=360) circle(1);",
       {obj3("RotateExtrude 360.0 Nothing (Left (0.0,0.0)) (Left 360.0)" + circle)}},
      {"rotate_extrude(rotate=90) circle(1);",
       {obj3("RotateExtrude 360.0 (Just 0.0) (Left (0.0,0.0)) (Left 90.0)" + circle)}},
      // Functions: the sweep closes when they end where they start, up to whole turns.
      {"function g(a) = 2 * a; rotate_extrude(rotate=g) circle(1);",
       {obj3("RotateExtrude 360.0 Nothing (Left (0.0,0.0)) (Right <function ℝ>)" + circle)}},
      {"function g(a) = a / 2; rotate_extrude(rotate=g) circle(1);",
       {obj3("RotateExtrude 360.0 (Just 0.0) (Left (0.0,0.0)) (Right <function ℝ>)" + circle)}},
      {"function g(a) = [0, 1]; rotate_extrude(translate=g) circle(1);",
       {obj3("RotateExtrude 360.0 Nothing (Right <expand ℝ -> ℝ2>) (Left 0.0)" + circle)}},
      {"function g(a) = [a, 0]; rotate_extrude(translate=g) circle(1);",
       {obj3("RotateExtrude 360.0 (Just 0.0) (Right <expand ℝ -> ℝ2>) (Left 0.0)" + circle)}},
      {"rotate_extrude() { cube(1); circle(1); }",
       {obj3("Rect3R 0.0 (0.0,0.0,0.0) (1.0,1.0,1.0)"),
        obj3("RotateExtrude 360.0 Nothing (Left (0.0,0.0)) (Left 0.0)" + circle)}},
      {"rotate_extrude(translate=5) circle(1);", {}},
      {"rotate_extrude(rotate=[1,2]) circle(1);", {}},
  });
}

TEST(RotateExtrude, ScriptFunctionFailures) {
  // The cap radius is a plain field: a translate function that fails while it is decided
  // ends the run.
  EXPECT_EQ(
      runText("function g(a) = 1; rotate_extrude(translate=g) circle(1);").ended,
      "At 1: coercing OVal to a -> b isn't always safe; use a -> Maybe b (trace: 0.0 -> 1.0 )");
  // An open sweep decides the cap without calling the function, which then fails on use.
  const SymbolicObj3 o =
      onlyObj3("function g(a) = \"x\"; rotate_extrude(a=90, rotate=g) circle(1);");
  const auto& r = std::get<RotateExtrude>(o.node());
  EXPECT_EQ(r.cap, std::optional<R>(0));
  EXPECT_THROW(std::get<1>(r.rotate)(10), Error);
}

}  // namespace
}  // namespace sorvane::testing
