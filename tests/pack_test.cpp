// Tests of packing items and objects into an area.
#include "sorvane/pack.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "sorvane/definitions.hpp"
#include "test_util.hpp"

namespace sorvane {
namespace {

using Item = std::pair<Bounds2, std::string>;
using Placement = std::pair<R2, std::string>;

// Lists boxes and checks where the packer puts them. The table test runs each case through pack
// and hands the result to expectPacked, which compares the placed items, their offsets and the
// leftovers in order. The later tests pack whole objects and read the offsets back from the union
// that pack2 and pack3 build, using members.
Item item(std::string name, R2 lo, R2 hi) { return {{lo, hi}, std::move(name)}; }

struct Expected {
  // Each offset is the shift that moves an item, not the corner where it ends up. Box P from (1,
  // 1) to (3, 2) is put at x = 2.5, after Q's width 2 and the gap 0.5, so its offset is (1.5, -1).
  std::vector<Placement> placed;
  std::vector<std::string> left;
};

void expectPacked(const PackResult<std::string>& got, const Expected& want) {
  // A size mismatch stops this helper here, because the loop below indexes got by the expected
  // count.
  ASSERT_EQ(want.placed.size(), got.first.size());
  for (std::size_t i = 0; i < want.placed.size(); ++i) {
    EXPECT_EQ(want.placed[i].second, got.first[i].second);
    EXPECT_EQ(want.placed[i].first, got.first[i].first) << got.first[i].second;
  }
  ASSERT_EQ(want.left.size(), got.second.size());
  for (std::size_t i = 0; i < want.left.size(); ++i) EXPECT_EQ(want.left[i], got.second[i].second);
}

struct PackCase {
  const char* name;
  Bounds2 area;
  // The gap lies between neighbours, not along the area's edge. An item 3 high in an area 4 high
  // leaves 1: a separation of 1 uses all of it, so even an item of height zero is left over, while
  // 0.999 still places that item at y = 3.999.
  R sep;
  std::vector<Item> items;
  Expected expected;
};

TEST(Pack, Examples) {
  const Bounds2 ten{{0, 0}, {10, 10}};
  // Taller items go first, and the strip beside an item is filled before the space above it. In
  // "shelves", K (4 by 6) takes the corner and L starts at x = 4 + 1 = 5. M is 3 high but only 2
  // remain above L, so it opens a new row at y = 6 + 1 = 7. N is 8 wide and finds no place. With N
  // 5 wide it fits above L at (5, 4), and is listed before M because the strip is finished first.
  const PackCase cases[] = {
      {"nothing", ten, 1, {}, {}},
      {"exact fit", ten, 0, {item("a", {0, 0}, {10, 10})}, {{{{0, 0}, "a"}}, {}}},
      {"too wide", ten, 0, {item("a", {0, 0}, {std::nextafter(10.0, 11.0), 1})}, {{}, {"a"}}},
      {"too high", ten, 0, {item("a", {0, 0}, {1, std::nextafter(10.0, 11.0)})}, {{}, {"a"}}},
      {"shelves",
       ten,
       1,
       {item("K", {0, 0}, {4, 6}), item("L", {0, 0}, {4, 3}), item("M", {0, 0}, {4, 3}),
        item("N", {0, 0}, {8, 2})},
       {{{{0, 0}, "K"}, {{5, 0}, "L"}, {{0, 7}, "M"}}, {"N"}}},
      {"above a strip item",
       ten,
       1,
       {item("K", {0, 0}, {4, 6}), item("L", {0, 0}, {4, 3}), item("M", {0, 0}, {4, 3}),
        item("N", {0, 0}, {5, 2})},
       {{{{0, 0}, "K"}, {{5, 0}, "L"}, {{5, 4}, "N"}, {{0, 7}, "M"}}, {}}},
      {"boxes away from the origin",
       ten,
       0.5,
       {item("P", {1, 1}, {3, 2}), item("Q", {-1, -1}, {1, 2})},
       {{{{1, 1}, "Q"}, {{1.5, -1}, "P"}}, {}}},
      {"height left equals the separation",
       {{0, 0}, {10, 4}},
       1,
       {item("A", {0, 0}, {8, 3}), item("B", {0, 0}, {2, 0})},
       {{{{0, 0}, "A"}}, {"B"}}},
      {"height left above the separation",
       {{0, 0}, {10, 4}},
       0.999,
       {item("A", {0, 0}, {8, 3}), item("B", {0, 0}, {2, 0})},
       {{{{0, 0}, "A"}, {{0, 3.999}, "B"}}, {}}},
      {"equal heights keep their order",
       ten,
       0,
       {item("a", {0, 0}, {3, 1}), item("b", {0, 0}, {3, 1}), item("c", {0, 0}, {3, 1})},
       {{{{0, 0}, "a"}, {{3, 0}, "b"}, {{6, 0}, "c"}}, {}}},
      // The item fills the row with its separation: the strip beside it is
      // inverted, so the next item goes above instead of outside the area.
      {"no room beside a wide item",
       ten,
       1,
       {item("A", {0, 0}, {9.5, 2}), item("B", {0, 0}, {0.4, 1})},
       {{{{0, 0}, "A"}, {{0, 3}, "B"}}, {}}},
      {"NaN heights never fit",
       ten,
       0,
       {item("n", {0, 0}, {1, std::nan("")}), item("a", {0, 0}, {1, 1}),
        item("m", {0, std::nan("")}, {1, 1})},
       {{{{0, 0}, "a"}}, {"n", "m"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectPacked(pack(c.area, c.sep, c.items), c.expected);
  }
}

TEST(Pack, LongChainsDoNotExhaustTheStack) {
  // Every flat item fits into the flat strip of the one before it.
  std::vector<std::pair<Bounds2, int>> items;
  for (int i = 0; i < 200000; ++i) items.push_back({{{0, 0}, {0, 0}}, i});
  auto [placed, left] = pack(Bounds2{{0, 0}, {1, 1}}, 0, std::move(items));
  // The zero-size items all fit at separation 0, and as equal heights keep their order, the last
  // one placed is the last one given.
  EXPECT_EQ(placed.size(), 200000u);
  EXPECT_TRUE(left.empty());
  EXPECT_EQ(placed.back().second, 199999);
}

// The members of a packed union, as (offset, member) pairs.
template <class Obj, class Union, class Translate>
std::vector<std::pair<decltype(Translate::offset), Obj>> members(const Obj& u) {
  const auto& node = std::get<Union>(u.node());
  EXPECT_EQ(node.r, 0.0);
  // Minus zero compares equal to 0.0, so only the sign bit tells the two apart.
  EXPECT_FALSE(std::signbit(node.r));
  std::vector<std::pair<decltype(Translate::offset), Obj>> out;
  for (const auto& m : node.objs) {
    // std::get throws if a member is not wrapped in a translation, which fails the test.
    const auto& t = std::get<Translate>(m.node());
    out.emplace_back(t.offset, t.obj);
  }
  return out;
}

TEST(Pack, Objects2) {
  SymbolicObj2 a = make2(RectR{0, {1, 1}, {3, 5}});
  SymbolicObj2 b = make2(Circle{1});
  // The rectangle is 2 by 4 and the circle's box 2 by 2, so the rectangle goes first although it
  // is listed second. Its corner (1, 1) moves by (-1, -1). The circle's box starts at x = 2 + 1 =
  // 3, and its low corner is (-1, -1), hence the offset (4, 1).
  auto packed = pack2({10, 10}, 1, {b, a});
  ASSERT_TRUE(packed);
  auto ms = members<SymbolicObj2, UnionR2, Translate2>(*packed);
  ASSERT_EQ(ms.size(), 2u);
  EXPECT_EQ(ms[0].first, (R2{-1, -1}));
  // Comparing addresses shows that the packed member still shares the caller's node and was not
  // rebuilt.
  EXPECT_EQ(&ms[0].second.node(), &a.node());
  EXPECT_EQ(ms[1].first, (R2{4, 1}));
  EXPECT_EQ(&ms[1].second.node(), &b.node());

  // One item that does not fit empties the whole result: the circle would fit in 3 by 3, but the
  // rectangle is 4 high.
  EXPECT_FALSE(pack2({3, 3}, 1, {b, a}));
  EXPECT_FALSE(pack2({10, 10}, 0, {make2(Complement2{b})}));
  // An empty list is a success with an empty union, whereas an empty union given as an item
  // throws.
  auto empty = pack2({1, 1}, 0, {});
  ASSERT_TRUE(empty);
  EXPECT_TRUE((members<SymbolicObj2, UnionR2, Translate2>(*empty).empty()));
  EXPECT_THROW(pack2({1, 1}, 0, {make2(UnionR2{0, {}})}), Error);
}

TEST(Pack, Objects3UseFootprints) {
  SymbolicObj3 tall = make3(Rect3R{0, {0, 0, -50}, {2, 2, 50}});
  SymbolicObj3 ball = make3(Sphere{1});
  // Only x and y count, so the box 100 long in z takes 2 by 2. Both footprints need 2 + 0.5 + 2 =
  // 4.5 of width, which fits in 5 but not in the 4 tried below. The z offsets stay 0.
  auto packed = pack3({5, 2}, 0.5, {ball, tall});
  ASSERT_TRUE(packed);
  auto ms = members<SymbolicObj3, UnionR3, Translate3>(*packed);
  ASSERT_EQ(ms.size(), 2u);
  EXPECT_EQ(ms[0].first, (R3{1, 1, 0}));  // equal heights: list order
  EXPECT_EQ(&ms[0].second.node(), &ball.node());
  EXPECT_EQ(ms[1].first, (R3{2.5, 0, 0}));
  EXPECT_TRUE(pack3({1, 1}, 0, {}));
  EXPECT_FALSE(pack3({4, 2}, 0.5, {ball, tall}));
  try {
    pack3({1, 1}, 0, {make3(ExtrudeRotateR{0, 1, make2(Circle{1}), 1})});
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ("ExtrudeRotateR implementation incomplete!", e.what());
  }
}

}  // namespace
}  // namespace sorvane
