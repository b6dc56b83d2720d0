// Vectors and the text forms of object trees.
#include "sorvane/definitions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "test_util.hpp"

namespace sorvane {
namespace {

using testing::kInf;
using testing::kNaN;

// The two and three component forms of normalized are given the zero vector, whose direction is
// undefined. The tests fix the result as NaN in every component, not a zero vector and not an
// error.
TEST(Vectors, EdgeCases) {
  R2 n2 = normalized(R2{0, 0});
  R3 n3 = normalized(R3{0, 0, 0});
  EXPECT_TRUE(std::isnan(n2.x) && std::isnan(n2.y));
  EXPECT_TRUE(std::isnan(n3.x) && std::isnan(n3.y) && std::isnan(n3.z));
  // divC divides component by component: 1/0 gives Infinity, 2/1 gives 2 and 3/2 gives 1.5. A zero
  // divisor must follow floating-point rules and not throw.
  R3 q = divC(R3{1, 2, 3}, R3{0, 1, 2});
  EXPECT_EQ(q.x, kInf);
  EXPECT_EQ(q.y, 2);
  EXPECT_EQ(q.z, 1.5);
  R2 m = componentWiseR2.mul(R2{4, 9}, R2{0.5, -1});
  EXPECT_TRUE((m == R2{2, -9}));
  // Equality compares components as numbers, so -0.0 equals 0.0, and a vector that holds a NaN is
  // unequal even to itself.
  EXPECT_TRUE((R2{-0.0, 0.0} == R2{0.0, 0.0}));
  R2 nanPoint{kNaN, 0};
  EXPECT_FALSE(nanPoint == nanPoint);
  // The sum has to run from x to z. 1e16 and -1e16 cancel first and leave 1. Adding the 1 to -1e16
  // first would round it away, because doubles of that size are 2 apart, and the result would be
  // 0.
  EXPECT_EQ(dot(R3{1e16, -1e16, 1}, R3{1, 1, 1}), 1);
  EXPECT_EQ(minR, 2.0e-16);
  // Division by a number goes through the reciprocal.
  EXPECT_EQ((R2{1, 1} / 3.0).x, (1 / 3.0) * 1);
}

// The leaf of the 2D trees below. Its radius appears in the expected texts as "Circle 1.0", so a
// change here breaks them.
SymbolicObj2 circle1() { return make2(Circle{1.0}); }

// The first rows fix the parenthesis rule: a constructor with fields is wrapped when the
// precedence passed in is above 10. Its fields are shown at that higher level, while list items
// and tuple components stand bare.
TEST(TextForm, WorkedExamples) {
  const SymbolicObj2 c = circle1();
  struct Case {
    std::string text, want;
  };
  // A negative number that is a field of its own gets parentheses, as in "Circle (-1.0)", but
  // inside a tuple it does not, as in "(-1.0,0.5)".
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
                              // What a function computes does not reach the text. It is shown by a
                              // placeholder for its argument and result types, here R to R2, so
                              // the body is free to be anything.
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
                                                    // Index 1 of an Either is shown as Right and index 0
                                                    // as Left. The number in the next field is therefore
                                                    // "(Left (-5.0))", with one pair of parentheses for
                                                    // the Left and one for the negative number.
                                                    return R2{0, 0};
                                                  }),
                                Either<R, FnRR>(std::in_place_index<0>, -5.0), c})),
       "RotateExtrude 90.0 Nothing (Right <expand \u211D -> \u211D2>) (Left (-5.0)) (Circle 1.0)"},
      {show(make3(Rotate3V{0.5, {0, 0, 1}, make3(Sphere{1})})),
       "Rotate3V 0.5 (0.0,0.0,1.0) (Sphere 1.0)"},
  };
  // This c is a test case and hides the circle of the same name. The texts were already produced
  // while the vector was being built.
  for (const auto& c : cases) EXPECT_EQ(c.text, c.want);
}

// Sizes from 0.1 up to but not including 1e7 are written as plain decimals, and other nonzero
// finite numbers with an exponent: 0.05 gives "5.0e-2", 9999999.5 stays plain and 1e7 gives
// "1.0e7".
TEST(TextForm, NumbersListsAndNesting) {
  const SymbolicObj2 c = circle1();
  const SymbolicObj3 s = make3(Sphere{1});
  struct Case {
    std::string text, want;
  };
  // Negative zero keeps its sign and so its parentheses as a field, while a negated NaN is shown
  // as plain "NaN". The last row shows that the third argument of showsPrec is appended after the
  // closing parenthesis.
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
  // The empty unions, differences and intersections belong here too: a node with an empty child
  // list still has fields, so it still needs parentheses.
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
  // The expected text is built from show itself, so only the parentheses are under test. Levels 11
  // and 12 must both add exactly one pair, and level 10 none.
  for (const auto& o : all3) {
    const std::string alone = show(o);
    EXPECT_EQ(showsPrec(11, o), "(" + alone + ")");
    EXPECT_EQ(showsPrec(12, o), "(" + alone + ")");
    EXPECT_EQ(showsPrec(10, o), alone);
  }
}

// ---- Deep trees ---------------------------------------------------------

constexpr int kDeep = 1000000;

// Each kind of 2D node that holds a child, wrapped around `o`.
SymbolicObj2 wrap2(int i, SymbolicObj2 o) {
  // The order of the cases and the numbers in them are repeated in the levels table of
  // MillionDeepChainsAreShown, so the two must change together. The default case stands for
  // remainder 8, which is correct only while i is not negative.
  switch (i % 9) {
    case 0:
      // Case 0 also makes every level of the plain chain, so its offset is part of the expected
      // text want2.
      return make2(Translate2{{1, 0}, std::move(o)});
    case 1:
      return make2(Complement2{std::move(o)});
    case 2:
      return make2(UnionR2{0, {std::move(o)}});
    case 3:
      return make2(DifferenceR2{0, {std::move(o)}});
    case 4:
      return make2(IntersectR2{0, {std::move(o)}});
    case 5:
      return make2(Scale2{{1, 1}, std::move(o)});
    case 6:
      return make2(Rotate2{0, std::move(o)});
    case 7:
      return make2(Outset2{0, std::move(o)});
    default:
      return make2(Shell2{1, std::move(o)});
  }
}

// Each kind of 3D node that holds a 3D child.
SymbolicObj3 wrap3(int i, SymbolicObj3 o) {
  // Only the text of case 0 is compared with a fixed string. The other kinds are used by the
  // release test alone, so no table mirrors their order.
  switch (i % 10) {
    case 0:
      // SharedSubtreesSurviveTheRelease reads this offset back and expects its x to be 1.
      return make3(Translate3{{1, 0, 0}, std::move(o)});
    case 1:
      return make3(Complement3{std::move(o)});
    case 2:
      return make3(UnionR3{0, {std::move(o)}});
    case 3:
      return make3(DifferenceR3{0, {std::move(o)}});
    case 4:
      return make3(IntersectR3{0, {std::move(o)}});
    case 5:
      return make3(Scale3{{1, 1, 1}, std::move(o)});
    case 6:
      return make3(Rotate3{{0, 0, 0}, std::move(o)});
    case 7:
      return make3(Rotate3V{0, {0, 0, 1}, std::move(o)});
    case 8:
      return make3(Outset3{0, std::move(o)});
    default:
      return make3(Shell3{1, std::move(o)});
  }
}

// The chain grows from the inside out: i = 0 wraps the circle and i = kDeep - 1 ends up outermost.
// With everyKind the outermost level is a Translate2, since 999999 % 9 is 0.
SymbolicObj2 chain2(bool everyKind) {
  SymbolicObj2 o = circle1();
  for (int i = 0; i < kDeep; ++i) o = everyKind ? wrap2(i, std::move(o)) : wrap2(0, std::move(o));
  return o;
}

// Built like chain2, around a sphere. With everyKind each of the ten kinds occurs 100,000 times,
// and the outermost is a Shell3, since 999999 % 10 is 9.
SymbolicObj3 chain3(bool everyKind) {
  SymbolicObj3 o = make3(Sphere{1});
  for (int i = 0; i < kDeep; ++i) o = everyKind ? wrap3(i, std::move(o)) : wrap3(0, std::move(o));
  return o;
}

// There is nothing to compare here. Running out of stack would end the whole process, so getting
// through all the cases is the check. The table holds functions and not trees, so each tree exists
// only while its own case runs.
TEST(ObjectTree, MillionDeepChainsAreReleased) {
  // Each builder makes a tree a million levels deep; dropping it must not
  // recurse once per level.
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"translate chain 2D", [] { chain2(false); }},
      {"every 2D kind", [] { chain2(true); }},
      {"translate chain 3D", [] { chain3(false); }},
      {"every 3D kind", [] { chain3(true); }},
      {"extrudeR of a deep profile",
       [] {
         // The new object is discarded at the end of this statement, so the release starts at a 3D
         // node and has to carry on into a deep 2D tree.
         make3(ExtrudeR{0, chain2(false), 1});
       }},
      {"extrudeRotateR of a deep profile",
       [] {
         make3(ExtrudeRotateR{0, 1, chain2(false), 1});
       }},
      {"extrudeRM of a deep profile",
       [] {
         make3(ExtrudeRM{0, std::nullopt, std::nullopt, std::nullopt, chain2(false),
                         Either<R, FnR2R>(std::in_place_index<0>, 1.0)});
       }},
      {"rotateExtrude of a deep profile",
       [] {
         make3(RotateExtrude{360, std::nullopt, Either<R2, FnRR2>(std::in_place_index<0>, R2{}),
                             Either<R, FnRR>(std::in_place_index<0>, 0.0), chain2(false)});
       }},
      {"extrudeOnEdgeOf of two deep profiles",
       [] {
         // Two deep trees hang from one node, and the second also passes through the kinds that
         // keep their child in a list.
         make3(ExtrudeOnEdgeOf{chain2(false), chain2(true)});
       }},
      {"a function holding a deep tree",
       [] {
         // The lambda captures the tree without using it, so a deep tree is held by a function
         // object and not by a child field. The node goes at the end of its statement, the local
         // variable at the end of the block.
         SymbolicObj3 deep = chain3(false);
         make3(ExtrudeRM{0, FnRR([deep](R z) { return z; }), std::nullopt, std::nullopt, circle1(),
                         Either<R, FnR2R>(std::in_place_index<0>, 1.0)});
       }},
  };
  for (const auto& [name, build] : cases) {
    SCOPED_TRACE(name);
    // One call both builds and drops the tree.
    build();
  }
}

// Each prefix ends with the parenthesis that opens its child, so as many closing ones follow the
// leaf. Two levels would read "Translate2 (1.0,0.0) (Translate2 (1.0,0.0) (Circle 1.0))".
TEST(ObjectTree, MillionDeepChainsAreShown) {
  std::string want2, want3;
  for (int i = 0; i < kDeep; ++i) want2 += "Translate2 (1.0,0.0) (";
  want2 += "Circle 1.0" + std::string(kDeep, ')');
  for (int i = 0; i < kDeep; ++i) want3 += "Translate3 (1.0,0.0,0.0) (";
  want3 += "Sphere 1.0" + std::string(kDeep, ')');
  // The strings are compared inside EXPECT_TRUE because EXPECT_EQ would print both on failure, and
  // this one has about 23 million characters.
  EXPECT_TRUE(show(chain2(false)) == want2);
  EXPECT_TRUE(showsPrec(11, chain3(false), "!") == "(" + want3 + ")!");
  // Every kind in turn: the text of each level is written out here by hand.
  struct Level {
    const char* open;  // up to the child
    bool list;         // the child is a list item rather than a field
  };
  // Entry k describes case k of wrap2.
  const Level levels[9] = {
      {"Translate2 (1.0,0.0) ", false}, {"Complement2 ", false},     {"UnionR2 0.0 [", true},
      {"DifferenceR2 0.0 [", true},     {"IntersectR2 0.0 [", true}, {"Scale2 (1.0,1.0) ", false},
      {"Rotate2 0.0 ", false},          {"Outset2 0.0 ", false},     {"Shell2 1.0 ", false}};
  // The chain is the first field of this outer node, which is why field starts as true.
  std::string open = "ExtrudeOnEdgeOf ";
  std::vector<const char*> close;  // outermost first
  bool field = true;
  // The text is read from the outside in, so the loop runs against the order in which chain2 built
  // the levels.
  for (int i = kDeep - 1; i >= 0; --i) {
    const Level& l = levels[i % 9];
    // Whether a level is wrapped depends on how its parent holds it, not on its own kind.
    open += field ? std::string("(") + l.open : std::string(l.open);
    // A list closes its bracket before the parenthesis around it. An IntersectR2 inside a Scale2
    // is a field and closes with "])", a UnionR2 inside a DifferenceR2 is a list item and closes
    // with "]".
    close.push_back(field ? (l.list ? "])" : ")") : (l.list ? "]" : ""));
    field = !l.list;
  }
  open += field ? "(Circle 1.0)" : "Circle 1.0";
  std::string want = open;
  // The closing pieces were collected outermost first, but the innermost level has to close first.
  for (auto it = close.rbegin(); it != close.rend(); ++it) want += *it;
  want += " (Circle 1.0)";
  EXPECT_TRUE(show(make3(ExtrudeOnEdgeOf{chain2(true), circle1()})) == want);
}

TEST(ObjectTree, SharedSubtreesSurviveTheRelease) {
  SymbolicObj3 inner = chain3(false);
  {
    // The chain is held three times now: by inner, as a direct list item, and below another
    // Translate3. Dropping outer must leave it whole for inner.
    SymbolicObj3 outer = make3(UnionR3{0, {inner, make3(Translate3{{2, 0, 0}, inner})}});
    EXPECT_EQ(outer.index(), 4u);
  }
  // index() is the position of the kind within the node's variant: 1 for Sphere, 4 for UnionR3, 7
  // for Translate3. Reordering the alternatives changes these numbers.
  EXPECT_EQ(inner.index(), 7u);
  EXPECT_EQ(std::get<Translate3>(static_cast<const Node3::variant&>(inner.node())).offset.x, 1);
  SymbolicObj3 moved = std::move(inner);
  SymbolicObj3 copy = moved;
  // Assigning over one holder must not disturb the other: copy keeps the chain while moved becomes
  // a sphere.
  moved = make3(Sphere{2});
  EXPECT_EQ(copy.index(), 7u);
  EXPECT_EQ(moved.index(), 1u);
}

}  // namespace
}  // namespace sorvane
