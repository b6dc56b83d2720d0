// Tests of the bounding boxes and distance bounds of 2D objects.
#include <cmath>
#include <numbers>
#include <vector>

#include "sorvane/object_util/get_box.hpp"
#include "test_util.hpp"

namespace sorvane {
namespace {

using testing::kInf;
using testing::sameBox;

// Checks getBox2 and getDist2 on small object trees whose results can be worked out by hand. The
// expected boxes are pairs of corners in the order getBox2 returns them, so some are unsorted or
// inverted on purpose. Both functions are also given empty polygons and combinations, which must
// throw Error.
struct BoxCase {
  const char* name;
  SymbolicObj2 obj;
  Bounds2 expected;
};

TEST(GetBox2, Boxes) {
  const SymbolicObj2 c1 = make2(Circle{1});
  const SymbolicObj2 c1at5 = make2(Translate2{{5, 0}, c1});
  // The union spans -1 to 6 in x and its radius widens that to -2 to 7. The intersection takes the
  // larger low corner, 4, and the smaller high corner, 1, and stays inverted. A shell adds half
  // its thickness: 1 + 0.5. A flat box comes back at the origin even after a translation.
  const BoxCase cases[] = {
      {"circle", make2(Circle{2}), {{-2, -2}, {2, 2}}},
      {"rect, radius not added", make2(RectR{5, {0, 0}, {1, 2}}), {{0, 0}, {1, 2}}},
      {"rect corners unsorted", make2(RectR{0, {3, 1}, {0, 4}}), {{3, 1}, {0, 4}}},
      {"polygon", make2(PolygonR{7, {{0, 0}, {4, 1}, {2, 3}}}), {{0, 0}, {4, 3}}},
      {"complement", make2(Complement2{c1}), {{-kInf, -kInf}, {kInf, kInf}}},
      {"union widened", make2(UnionR2{1, {c1, c1at5}}), {{-2, -2}, {7, 2}}},
      {"union drops flat boxes", make2(UnionR2{0, {c1, make2(Circle{0})}}), {{-1, -1}, {1, 1}}},
      {"intersection inverted", make2(IntersectR2{0, {c1, c1at5}}), {{4, -1}, {1, 1}}},
      {"intersection widened", make2(IntersectR2{1, {c1, c1at5}}), {{3, -2}, {2, 2}}},
      {"translated flat box", make2(Translate2{{5, 5}, make2(Circle{0})}), {{0, 0}, {0, 0}}},
      {"translate", make2(Translate2{{5, 5}, make2(RectR{0, {0, 0}, {1, 1}})}), {{5, 5}, {6, 6}}},
      {"scale mirrors",
       make2(Scale2{{-1, 2}, make2(RectR{0, {1, 1}, {3, 2}})}),
       {{-3, 2}, {-1, 4}}},
      {"difference", make2(DifferenceR2{3, {c1, make2(Circle{5})}}), {{-1, -1}, {1, 1}}},
      {"outset", make2(Outset2{1, c1}), {{-2, -2}, {2, 2}}},
      {"shell", make2(Shell2{1, c1}), {{-1.5, -1.5}, {1.5, 1.5}}},
      {"embedded",
       make2(EmbedBoxedObj2{{Field2([](R2) { return 0.0; }), {{3, 1}, {0, 4}}}}),
       {{3, 1}, {0, 4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(sameBox(c.expected, getBox2(c.obj)));
  }
}

TEST(GetBox2, RotatedBoxOfTurnedCorners) {
  // The quarter turn sends (2, 0) to (0, 2) and (0, 1) to (-1, 0). The cosine of the rounded angle
  // is not exactly 0, hence the tolerance.
  auto [a, b] = getBox2(make2(Rotate2{std::numbers::pi / 2, make2(RectR{0, {0, 0}, {2, 1}})}));
  EXPECT_NEAR(a.x, -1, 1e-15);
  EXPECT_NEAR(a.y, 0, 1e-15);
  EXPECT_NEAR(b.x, 0, 1e-15);
  EXPECT_NEAR(b.y, 2, 1e-15);
}

TEST(GetBox2, Failures) {
  // A union whose only member is flat fails like an empty one, since flat boxes are dropped. The
  // last row shows the error passing up through a translation.
  const SymbolicObj2 bad[] = {
      make2(PolygonR{0, {}}),
      make2(UnionR2{0, {}}),
      make2(UnionR2{0, {make2(Circle{0})}}),
      make2(IntersectR2{0, {}}),
      make2(DifferenceR2{0, {}}),
      make2(Translate2{{1, 1}, make2(UnionR2{0, {}})}),
  };
  for (const auto& o : bad) EXPECT_THROW(getBox2(o), Error);
}

struct DistCase {
  const char* name;
  R2 p;
  SymbolicObj2 obj;
  R expected;
};

TEST(GetBox2, Dist) {
  // The bound is the distance to the farthest point, plus any radius that counts. The translated
  // polygon sees p at (-10, 0), 12 from its vertex (2, 0). The union gives max(1, 5) + 1 = 6, and
  // the difference uses only its first member: 2 + 1 = 3. The scaled circle is measured to its box
  // corner (3, 4).
  const DistCase cases[] = {
      {"circle", {4, 0}, make2(Circle{1}), 5},
      {"rect farthest corner", {0, 0}, make2(RectR{0, {-1, -1}, {1, 1}}), std::sqrt(2.0)},
      {"translated polygon",
       {0, 0},
       make2(Translate2{{10, 0}, make2(PolygonR{0, {{1, 0}, {2, 0}, {1, 1}}})}),
       12},
      {"polygon adds its radius", {0, 0}, make2(PolygonR{2, {{3, 4}}}), 7},
      {"complement", {1, 2}, make2(Complement2{make2(Circle{1})}), kInf},
      {"union takes every member",
       {0, 0},
       make2(UnionR2{1, {make2(Circle{1}), make2(Translate2{{5, 0}, make2(Circle{0})})}}),
       6},
      {"intersection", {0, 0}, make2(IntersectR2{0.5, {make2(Circle{1}), make2(Circle{3})}}), 3.5},
      {"difference", {0, 0}, make2(DifferenceR2{1, {make2(Circle{2}), make2(Circle{9})}}), 3},
      {"scale by its box", {0, 0}, make2(Scale2{{3, 4}, make2(Circle{1})}), 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, getDist2(c.p, c.obj));
  }
  EXPECT_THROW(getDist2({0, 0}, make2(PolygonR{0, {}})), Error);
  EXPECT_THROW(getDist2({0, 0}, make2(UnionR2{0, {}})), Error);
  EXPECT_THROW(getDist2({0, 0}, make2(DifferenceR2{0, {}})), Error);
}

}  // namespace
}  // namespace sorvane
