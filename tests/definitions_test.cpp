// Vectors and the text forms of object trees.
#include "sorvane/definitions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sorvane {
namespace {

constexpr R kInf = std::numeric_limits<R>::infinity();
const R kNaN = std::nan("");

TEST(Vectors, EdgeCases) {
  R2 n2 = normalized(R2{0, 0});
  R3 n3 = normalized(R3{0, 0, 0});
  EXPECT_TRUE(std::isnan(n2.x) && std::isnan(n2.y));
  EXPECT_TRUE(std::isnan(n3.x) && std::isnan(n3.y) && std::isnan(n3.z));
  R3 q = divC(R3{1, 2, 3}, R3{0, 1, 2});
  EXPECT_EQ(q.x, kInf);
  EXPECT_EQ(q.y, 2);
  EXPECT_EQ(q.z, 1.5);
  R2 m = componentWiseR2.mul(R2{4, 9}, R2{0.5, -1});
  EXPECT_TRUE((m == R2{2, -9}));
  EXPECT_TRUE((R2{-0.0, 0.0} == R2{0.0, 0.0}));
  R2 nanPoint{kNaN, 0};
  EXPECT_FALSE(nanPoint == nanPoint);
  EXPECT_EQ(dot(R3{1e16, -1e16, 1}, R3{1, 1, 1}), 1);
  EXPECT_EQ(minR, 2.0e-16);
  // Division by a number goes through the reciprocal.
  EXPECT_EQ((R2{1, 1} / 3.0).x, (1 / 3.0) * 1);
}

SymbolicObj2 circle1() { return make2(Circle{1.0}); }

TEST(TextForm, WorkedExamples) {
  const SymbolicObj2 c = circle1();
  struct Case {
    std::string text, want;
  };
  const std::vector<Case> cases = {
      {show(c), "Circle 1.0"},
      {showsPrec(11, c), "(Circle 1.0)"},
      {showsPrec(10, c), "Circle 1.0"},
      {show(make2(Circle{-1.0})), "Circle (-1.0)"},
      {show(make2(RectR{0, {0, 0}, {2, 1}})), "RectR 0.0 (0.0,0.0) (2.0,1.0)"},
      {show(make2(Translate2{{-1, 0.5}, c})), "Translate2 (-1.0,0.5) (Circle 1.0)"},
      {show(make2(PolygonR{0, {{0, 0}, {1, 0}, {0, 1}}})),
       "PolygonR 0.0 [(0.0,0.0),(1.0,0.0),(0.0,1.0)]"},
      {show(make2(UnionR2{0, {c, make2(Translate2{{3, 0}, c})}})),
       "UnionR2 0.0 [Circle 1.0,Translate2 (3.0,0.0) (Circle 1.0)]"},
      {show(make3(ExtrudeR{0, c, 2})), "ExtrudeR 0.0 (Circle 1.0) 2.0"},
      {show(make3(ExtrudeRM{0, std::nullopt, FnRR([](R z) { return z; }), std::nullopt, c,
                            Either<R, FnR2R>(std::in_place_index<0>, 5.0)})),
       "ExtrudeRM 0.0 Nothing (Just <function \u211D>) Nothing (Circle 1.0) (Left 5.0)"},
      {show(make3(ExtrudeRM{0, FnRR([](R z) { return z; }), std::nullopt, FnRR2([](R z) {
                              return R2{z, z};
                            }),
                            c, Either<R, FnR2R>(std::in_place_index<1>, [](R2) { return 1.0; })})),
       "ExtrudeRM 0.0 (Just <function \u211D>) Nothing (Just <expand \u211D -> \u211D2>) "
       "(Circle 1.0) (Right <collapse \u211D2 -> \u211D>)"},
      {show(make3(RotateExtrude{360, 0.5, Either<R2, FnRR2>(std::in_place_index<0>, R2{0, 0}),
                                Either<R, FnRR>(std::in_place_index<1>, [](R a) { return a; }),
                                make2(Translate2{{2, 0}, c})})),
       "RotateExtrude 360.0 (Just 0.5) (Left (0.0,0.0)) (Right <function \u211D>) "
       "(Translate2 (2.0,0.0) (Circle 1.0))"},
      {show(make3(RotateExtrude{90, std::nullopt,
                                Either<R2, FnRR2>(std::in_place_index<1>,
                                                  [](R) {
                                                    return R2{0, 0};
                                                  }),
                                Either<R, FnRR>(std::in_place_index<0>, -5.0), c})),
       "RotateExtrude 90.0 Nothing (Right <expand \u211D -> \u211D2>) (Left (-5.0)) (Circle 1.0)"},
      {show(make3(Rotate3V{0.5, {0, 0, 1}, make3(Sphere{1})})),
       "Rotate3V 0.5 (0.0,0.0,1.0) (Sphere 1.0)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.want);
}

TEST(TextForm, NumbersListsAndNesting) {
  const SymbolicObj2 c = circle1();
  const SymbolicObj3 s = make3(Sphere{1});
  struct Case {
    std::string text, want;
  };
  const std::vector<Case> cases = {
      {show(make2(UnionR2{0.5, {}})), "UnionR2 0.5 []"},
      {show(make2(PolygonR{0, {}})), "PolygonR 0.0 []"},
      {show(make2(Outset2{-0.25, c})), "Outset2 (-0.25) (Circle 1.0)"},
      {show(make2(Scale2{{-1, 1}, c})), "Scale2 (-1.0,1.0) (Circle 1.0)"},
      {show(make3(Rotate3{{-1, 0, 0}, s})), "Rotate3 (-1.0,0.0,0.0) (Sphere 1.0)"},
      {show(make2(Circle{-0.0})), "Circle (-0.0)"},
      {show(make2(Translate2{{-0.0, 0.0}, c})), "Translate2 (-0.0,0.0) (Circle 1.0)"},
      {show(make2(Circle{-kNaN})), "Circle NaN"},
      {show(make2(Circle{kInf})), "Circle Infinity"},
      {show(make2(Circle{-kInf})), "Circle (-Infinity)"},
      {show(make2(Translate2{{-kInf, 1}, c})), "Translate2 (-Infinity,1.0) (Circle 1.0)"},
      {show(make2(Circle{0.1})), "Circle 0.1"},
      {show(make2(Circle{0.05})), "Circle 5.0e-2"},
      {show(make2(Circle{9999999.5})), "Circle 9999999.5"},
      {show(make2(Circle{1e7})), "Circle 1.0e7"},
      {show(make2(Complement2{make2(Complement2{c})})), "Complement2 (Complement2 (Circle 1.0))"},
      {showList({c, make2(Circle{2})}), "[Circle 1.0,Circle 2.0]"},
      {showList(std::vector<SymbolicObj2>{}), "[]"},
      {show(make3(ExtrudeRotateR{0, 90, c, 5})), "ExtrudeRotateR 0.0 90.0 (Circle 1.0) 5.0"},
      {show(make3(Cylinder{5, 1, 2})), "Cylinder 5.0 1.0 2.0"},
      {show(make3(EmbedBoxedObj3{{Field3([](R3) { return 0.0; }), {{0, 0, 0}, {1, 1, 1}}}})),
       "EmbedBoxedObj3 (<collapse \u211D3 -> \u211D>,((0.0,0.0,0.0),(1.0,1.0,1.0)))"},
      {show(make2(EmbedBoxedObj2{{Field2([](R2) { return 0.0; }), {{-1, -1}, {1, 1}}}})),
       "EmbedBoxedObj2 (<collapse \u211D2 -> \u211D>,((-1.0,-1.0),(1.0,1.0)))"},
      {showsPrec(11, make3(UnionR3{0, {s, make3(Translate3{{1, 2, 3}, s})}}), "!"),
       "(UnionR3 0.0 [Sphere 1.0,Translate3 (1.0,2.0,3.0) (Sphere 1.0)])!"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.want);
}

TEST(TextForm, EveryAlternativeParenthesisedAsField) {
  const SymbolicObj2 c = circle1();
  const SymbolicObj3 s = make3(Sphere{1});
  const std::vector<SymbolicObj3> all3 = {make3(Rect3R{0, {0, 0, 0}, {1, 1, 1}}),
                                          s,
                                          make3(Cylinder{1, 1, 1}),
                                          make3(Complement3{s}),
                                          make3(UnionR3{0, {}}),
                                          make3(DifferenceR3{0, {}}),
                                          make3(IntersectR3{0, {}}),
                                          make3(Translate3{{}, s}),
                                          make3(Scale3{{}, s}),
                                          make3(Rotate3{{}, s}),
                                          make3(Rotate3V{0, {}, s}),
                                          make3(Outset3{0, s}),
                                          make3(Shell3{0, s}),
                                          make3(ExtrudeR{0, c, 1}),
                                          make3(ExtrudeOnEdgeOf{c, c})};
  for (const auto& o : all3) {
    const std::string alone = show(o);
    EXPECT_EQ(showsPrec(11, o), "(" + alone + ")");
    EXPECT_EQ(showsPrec(12, o), "(" + alone + ")");
    EXPECT_EQ(showsPrec(10, o), alone);
  }
}

}  // namespace
}  // namespace sorvane
