// Tests of the bounding boxes of 3D objects.
#include <cmath>
#include <numbers>
#include <vector>

#include "sorvane/object_util/get_box.hpp"
#include "sorvane/object_util/get_sorvane.hpp"
#include "test_util.hpp"

namespace sorvane {
namespace {

using testing::kInf;
using testing::sameBox;

// Checks getBox3 on each kind of 3D object, first against boxes worked out by hand and then, for
// sweeps with a turning profile, against points sampled from the solid given by getSorvane3. Many
// boxes are deliberately roomier than the solid, so the expected values pin the chosen bound, not
// the tightest one. Further tests fix how often user functions are sampled, how deep a tree may be
// and which objects are refused with Error.
struct BoxCase {
  const char* name;
  SymbolicObj3 obj;
  Bounds3 expected;
};

Bounds3 cube(R d) { return {{-d, -d, -d}, {d, d, d}}; }

// Offset and turn may each be a constant or a function. The distinction matters: getBox3 bounds a
// constant offset differently from a function, as the sweep tests show.
SymbolicObj3 sweep(R total, Either<R2, FnRR2> translate, Either<R, FnRR> rotate,
                   SymbolicObj2 profile) {
  return make3(RotateExtrude{total, {}, std::move(translate), std::move(rotate), profile});
}

TEST(GetBox3, Boxes) {
  const SymbolicObj3 s1 = make3(Sphere{1}), s2 = make3(Sphere{2});
  const SymbolicObj3 block = make3(Rect3R{0, {0, 0, 0}, {1, 2, 3}});
  // Rotated boxes are cubes of half side sqrt(3) times the block's largest coordinate, 3. That is
  // about 5.2 and covers the farthest corner, sqrt(14) or about 3.7 away, at any angle.
  const R d = std::sqrt(3.0) * 3;
  const SymbolicObj2 c1 = make2(Circle{1});
  // Intersections that are disjoint or merely touch collapse to a zero box at the origin, not at
  // the place of contact. In an edge sweep the profile's x reaches outward and its y becomes z: a
  // profile up to x = 1.5 on a path of radius 3 gives 4.5, while one lying wholly at negative x
  // leaves the path's own 3.
  const BoxCase cases[] = {
      {"sphere", s2, cube(2)},
      {"cylinder", make3(Cylinder{5, 1, 2}), {{-2, -2, 0}, {2, 2, 5}}},
      {"rect, radius not added", make3(Rect3R{1, {0, 0, 0}, {1, 2, 3}}), {{0, 0, 0}, {1, 2, 3}}},
      {"complement", make3(Complement3{s1}), cube(kInf)},
      {"rotate3, angles unused", make3(Rotate3{{0, 0, 0}, block}), cube(d)},
      {"rotate3", make3(Rotate3{{0.3, -2, 7}, block}), cube(d)},
      {"rotate3V", make3(Rotate3V{1.2, {0, 1, 1}, block}), cube(d)},
      {"union drops flat boxes", make3(UnionR3{1, {s1, make3(Sphere{0})}}), cube(2)},
      {"intersection, radius unused",
       make3(IntersectR3{1, {s2, make3(Translate3{{1, 0, 0}, s2})}}),
       {{-1, -2, -2}, {2, 2, 2}}},
      {"disjoint intersection",
       make3(IntersectR3{0, {s1, make3(Translate3{{5, 0, 0}, s1})}}),
       {{0, 0, 0}, {0, 0, 0}}},
      {"touching intersection",
       make3(IntersectR3{0, {s1, make3(Translate3{{2, 0, 0}, s1})}}),
       {{0, 0, 0}, {0, 0, 0}}},
      {"translated flat box",
       make3(Translate3{{5, 5, 5}, make3(Sphere{0})}),
       {{5, 5, 5}, {5, 5, 5}}},
      {"scale mirrors", make3(Scale3{{-1, 2, 1}, block}), {{-1, 0, 0}, {-0.0, 4, 3}}},
      {"difference", make3(DifferenceR3{3, {s1, make3(Sphere{5})}}), cube(1)},
      {"outset", make3(Outset3{1, s1}), cube(2)},
      {"shell", make3(Shell3{1, s1}), cube(1.5)},
      {"embedded",
       make3(EmbedBoxedObj3{{Field3([](R3) { return 0.0; }), {{3, 2, 1}, {0, 0, 0}}}}),
       {{3, 2, 1}, {0, 0, 0}}},
      {"extrude", make3(ExtrudeR{1, c1, 5}), {{-1, -1, 0}, {1, 1, 5}}},
      {"edge sweep", make3(ExtrudeOnEdgeOf{c1, make2(Circle{5})}), {{-6, -6, -1}, {6, 6, 1}}},
      // The profile reaches out to u = 1.5 on every side of the path's outline.
      {"edge sweep, profile off centre",
       make3(ExtrudeOnEdgeOf{make2(Translate2{{1, 0}, make2(Circle{0.5})}), make2(Circle{3})}),
       {{-4.5, -4.5, -0.5}, {4.5, 4.5, 0.5}}},
      {"edge sweep, profile inside the outline",
       make3(ExtrudeOnEdgeOf{make2(Translate2{{-2, 0}, make2(Circle{0.5})}), make2(Circle{3})}),
       {{-3, -3, -0.5}, {3, 3, 0.5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(sameBox(c.expected, getBox3(c.obj)));
  }
}

TEST(GetBox3, VariableExtrusionSamples) {
  const SymbolicObj2 c1 = make2(Circle{1});
  int heights = 0, scales = 0, offsets = 0;
  const FnRR twice = [&](R) {
    ++scales;
    return 2.0;
  };
  // The scaled box runs from the unscaled low corner 1 to the doubled high corner 4. With a twist,
  // the corner (3, 4) is 5 from the axis and scaling makes it 10. The height function peaks at 10
  // but the box goes up to 12, leaving a margin above the samples.
  const BoxCase cases[] = {
      {"plain", make3(ExtrudeRM{0, {}, {}, {}, c1, R{5}}), {{-1, -1, 0}, {1, 1, 5}}},
      {"scaled",
       make3(ExtrudeRM{0, {}, twice, {}, make2(RectR{0, {1, 1}, {2, 2}}), R{4}}),
       {{1, 1, 0}, {4, 4, 4}}},
      {"twisted",
       make3(ExtrudeRM{0, FnRR([](R z) { return z; }), {}, {}, c1, R{5}}),
       {{-1, -1, 0}, {1, 1, 5}}},
      {"twisted and scaled",
       make3(ExtrudeRM{
           0, FnRR([](R z) { return z; }), twice, {}, make2(RectR{0, {0, 0}, {3, 4}}), R{1}}),
       {{-10, -10, 0}, {10, 10, 1}}},
      {"height function",
       make3(ExtrudeRM{0, {}, {}, {}, make2(RectR{0, {0, 0}, {10, 1}}), FnR2R([&](R2 p) {
                         ++heights;
                         return p.x;
                       })}),
       {{0, 0, 0}, {10, 1, 12}}},
      {"translated",
       make3(ExtrudeRM{0,
                       {},
                       {},
                       FnRR2([&](R z) {
                         ++offsets;
                         return R2{z, 0};
                       }),
                       c1,
                       R{10}}),
       {{-1, -1, 0}, {11, 1, 10}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(sameBox(c.expected, getBox3(c.obj)));
  }
  // The counters pin the sampling: 121 height calls and 11 offset calls for one object each, and
  // 22 scale calls shared by the two objects that use twice. Adding a row with one of these
  // functions, or asking for a box twice, changes the totals.
  EXPECT_EQ(heights, 121);
  EXPECT_EQ(scales, 22);
  EXPECT_EQ(offsets, 11);
}

TEST(GetBox3, SweepBoxes) {
  const SymbolicObj2 rect = make2(RectR{0, {1, 0}, {2, 3}});
  const SymbolicObj2 tall = make2(RectR{0, {1, -5}, {2, 5}});
  const SymbolicObj2 flatRect = make2(RectR{0, {1, 0}, {2, 1}});
  // Over 360 degrees this climbs to 10. The flat profile, 0 to 1 high, then spans 0 to 11, and its
  // box gets a margin of 1 at both ends: -1 to 12.
  const FnRR2 rising = [](R a) { return R2{0, a / 36}; };
  // An offset function that returns zero, used to reach the function case without moving the
  // profile.
  const FnRR2 still = [](R) { return R2{0, 0}; };
  const FnRR quarter = [](R a) { return a / 4; };
  const R reachTall = std::sqrt(29.0);  // farthest corner (2, 5) of the tall profile
  const R reachFlat = std::sqrt(5.0);
  // A constant offset of (1, 2) adds 1 to the radius and 2 to the top, yet the bottom stays at 0.
  // A turn of -0.0 counts as no turn, so the tall profile keeps its own height of 5 instead of
  // growing to reachTall.
  const BoxCase cases[] = {
      {"constant offset", sweep(360, R2{0, 0}, R{0}, rect), {{-2, -2, 0}, {2, 2, 3}}},
      {"constant offset (1, 2)", sweep(360, R2{1, 2}, R{0}, rect), {{-3, -3, 0}, {3, 3, 5}}},
      {"offset function", sweep(360, rising, R{0}, flatRect), {{-2, -2, -1}, {2, 2, 12}}},
      {"offset function, unturned at -0",
       sweep(360, still, R{-0.0}, tall),
       {{-2, -2, -5}, {2, 2, 5}}},
      {"no angle", sweep(0, rising, R{0}, flatRect), {{-2, -2, 0}, {2, 2, 1}}},
      // A turning profile gets room for every turn about its origin.
      {"turned, offset function",
       sweep(360, rising, R{90}, flatRect),
       {{-reachFlat, -reachFlat, -reachFlat - 1}, {reachFlat, reachFlat, reachFlat + 11}}},
      {"turned, still",
       sweep(360, still, R{90}, tall),
       {{-reachTall, -reachTall, -reachTall}, {reachTall, reachTall, reachTall}}},
      {"turned by a function",
       sweep(360, still, quarter, tall),
       {{-reachTall, -reachTall, -reachTall}, {reachTall, reachTall, reachTall}}},
      {"turned, constant offset",
       sweep(360, R2{1, 2}, R{90}, tall),
       {{-reachTall - 1, -reachTall - 1, -reachTall},
        {reachTall + 1, reachTall + 1, reachTall + 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(sameBox(c.expected, getBox3(c.obj)));
  }
}

bool within(const Bounds3& b, R3 p) {
  // Faces count as inside, so a sample lying exactly on the box passes.
  return b.first.x <= p.x && p.x <= b.second.x && b.first.y <= p.y && p.y <= b.second.y &&
         b.first.z <= p.z && p.z <= b.second.z;
}

// Every inside sample of a sweep whose profile turns lies in its box.
TEST(GetBox3, TurnedSweepBoxHoldsTheSolid) {
  const SymbolicObj2 tall = make2(RectR{0, {1, -5}, {2, 5}});
  // The turns cover a constant quarter, a constant half turn backwards, and a function making a
  // full turn.
  const SymbolicObj3 objs[] = {
      sweep(360, R2{0, 0}, R{90}, tall),
      sweep(360, R2{1, 2}, R{-180}, tall),
      sweep(360, FnRR2([](R) {
              return R2{0.5, 0};
            }),
            FnRR([](R a) { return a; }), tall),
  };
  for (const auto& o : objs) {
    Bounds3 box = getBox3(o);
    Field3 f = getSorvane3(o);
    int inside = 0;
    for (int i = 0; i <= 40; ++i)
      for (int j = 0; j <= 40; ++j)
        for (int k = 0; k <= 40; ++k) {
          // The grid runs from -8 to 8 in steps of 0.4. The boxes reach at most sqrt(29) + 2,
          // about 7.4, so there are samples beyond every face that can expose a box that is too
          // small.
          R3 p{-8 + 0.4 * i, -8 + 0.4 * j, -8 + 0.4 * k};
          // Values at or below 0 mean the point belongs to the solid.
          if (f(p) <= 0) {
            ++inside;
            ASSERT_TRUE(within(box, p)) << p.x << " " << p.y << " " << p.z;
          }
        }
    // Without this, a field with no inside samples would pass without testing the box at all.
    EXPECT_GT(inside, 0);
  }
}

TEST(GetBox3, Failures) {
  // The last row has no empty 3D combination; the error comes from the profile, whose polygon has
  // no points.
  const SymbolicObj3 bad[] = {
      make3(UnionR3{0, {}}),
      make3(UnionR3{0, {make3(Sphere{0})}}),
      make3(IntersectR3{0, {}}),
      make3(DifferenceR3{0, {}}),
      make3(ExtrudeR{0, make2(PolygonR{0, {}}), 1}),
  };
  for (const auto& o : bad) EXPECT_THROW(getBox3(o), Error);
}

TEST(GetBox3, TooDeepTreeIsRefused) {
  SymbolicObj3 o = make3(Sphere{1});
  // The loop adds 1999 translations to the sphere, making a tree 2000 levels deep whose far side
  // is at 1 + 1999 = 2000. That is the deepest tree accepted; one more level must throw.
  for (int i = 1; i < 2000; ++i) o = make3(Translate3{{1, 0, 0}, o});
  EXPECT_EQ(getBox3(o).second.x, 2000);
  o = make3(Translate3{{1, 0, 0}, o});
  EXPECT_THROW(getBox3(o), Error);
}

TEST(GetBox3, ExtrudeRotateRHasNoBox) {
  SymbolicObj3 e = make3(ExtrudeRotateR{0, 1, make2(Circle{1}), 2});
  // The object is tried alone and beside a valid sphere, so a union may not skip the member that
  // has no box.
  for (const SymbolicObj3& o : {e, make3(UnionR3{0, {make3(Sphere{1}), e}})}) {
    // The message is checked too, which EXPECT_THROW cannot do; ADD_FAILURE is reached only if
    // getBox3 returns normally.
    try {
      getBox3(o);
      ADD_FAILURE() << "no error";
    } catch (const Error& err) {
      EXPECT_STREQ("ExtrudeRotateR implementation incomplete!", err.what());
    }
  }
}

}  // namespace
}  // namespace sorvane
