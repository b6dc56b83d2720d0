// Tests of region bounds and fields pruned per region: every value sampled in a box lies in the
// box's bound, and the pruned field gives the full field's value bit for bit.
#include "sorvane/object_util/region_field.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "sorvane/export/render/get_contour.hpp"
#include "sorvane/export/render/get_mesh.hpp"
#include "sorvane/export/symbolic/rebound2.hpp"
#include "sorvane/export/symbolic/rebound3.hpp"
#include "sorvane/export/symbolic_mesh.hpp"
#include "sorvane/export/symbolic_obj2.hpp"
#include "sorvane/object_util/field_node.hpp"
#include "sorvane/object_util/get_box.hpp"
#include "sorvane/object_util/get_sorvane.hpp"
#include "sorvane/object_util/polygon_field.hpp"
#include "test_util.hpp"

namespace sorvane {
namespace {

using detail::Box2;
using detail::Box3;
using detail::Iv;
using testing::kNaN;
using testing::meshHash;
using testing::same;

// Checks the pruning of fields per region in two layers. The RegionBound tests prune one field for
// one box at a time and compare it with the unpruned field point by point, over a table of objects
// whose case names also decide whether a bound is expected. The RegionField tests wrap a field
// once for a whole grown box, then compare meshes, outlines and grid rows made from it with those
// of the plain field. Both sides must use the same grown box and resolution, since the comparisons
// are of bits and not within a tolerance.
template <class P>
detail::ImplPtr<P> implOf(const FieldHandle<P>& f) {
  // The returned pointer shares ownership of this copy of the handle, so the impl stays alive
  // after f is gone; the callers pass a temporary.
  auto keep = std::make_shared<const FieldHandle<P>>(f);
  return detail::ImplPtr<P>(keep, keep->impl());
}

// A hole pattern in the style of scripts: a polygon of n sides.
SymbolicObj2 ngon(R r, int n) {
  // Vertices start at angle 0 and run counterclockwise at radius r, so ngon(1, 4) has its corners
  // near (1, 0), (0, 1), (-1, 0) and (0, -1). The radius reaches the corners, not the sides.
  std::vector<R2> pts;
  for (int k = 0; k < n; ++k) {
    R a = 6.283185307179586 * k / n;
    pts.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return make2(PolygonR{0, pts});
}

// A rectangle of 2 by 1.4 about the origin, not a square; r goes in as its rounding.
SymbolicObj2 square2(R r) { return make2(RectR{r, {-1, -0.7}, {1, 0.7}}); }
SymbolicObj2 disc(R r, R2 at) { return make2(Translate2{at, make2(Circle{r})}); }

// The name is more than a label: the 2D bound test looks for "embedded", "NaN" and "failing" in it
// to expect no known bound, so renaming a case can change what is asked of it.
struct Case2 {
  const char* name;
  SymbolicObj2 obj;
};

// One object of every 2D kind, and lists of every form.
std::vector<Case2> cases2() {
  // The discs a and b overlap, with centres about 1.32 apart and radii that add up to 1.5, and
  // both overlap c, so the lists below have regions where several members matter.
  const SymbolicObj2 a = disc(0.8, {-0.6, 0}), b = disc(0.7, {0.7, 0.2}), c = square2(0);
  return {
      {"rect", c},
      {"rounded rect", square2(0.3)},
      {"circle", make2(Circle{1})},
      {"polygon", ngon(1.2, 7)},
      {"concave polygon", make2(PolygonR{0, {{0, 0}, {2, 0}, {2, 2}, {1, 0.5}, {0, 2}}})},
      {"complement", make2(Complement2{a})},
      {"union", make2(UnionR2{0, {a, b, c}})},
      {"rounded union", make2(UnionR2{0.4, {a, b, c}})},
      {"rounded pair", make2(UnionR2{0.4, {a, b}})},
      {"difference", make2(DifferenceR2{0, {c, a, b}})},
      {"rounded difference", make2(DifferenceR2{0.3, {c, a, b}})},
      {"intersection", make2(IntersectR2{0, {a, b, c}})},
      {"rounded intersection", make2(IntersectR2{0.2, {a, b, c}})},
      {"translate", make2(Translate2{{0.3, -0.2}, ngon(1, 5)})},
      {"scale", make2(Scale2{{1.5, -0.7}, ngon(1, 6)})},
      {"rotate", make2(Rotate2{0.7, c})},
      {"outset", make2(Outset2{0.2, ngon(1, 4)})},
      {"shell", make2(Shell2{0.1, a})},
      {"embedded", make2(EmbedBoxedObj2{{Field2([](R2 p) { return p.x; }), {{-1, -1}, {1, 1}}}})},
      {"union with NaN", make2(UnionR2{0, {a, make2(Circle{kNaN}), b}})},
      {"union with a failing member", make2(UnionR2{0, {a, make2(UnionR2{0, {}}), b}})},
      {"equal members", make2(UnionR2{0, {a, a, make2(Complement2{make2(Complement2{a})})}})},
  };
}

// As in 2D, the name steers the expectation; here "embedded", "sweep" and names containing "NaN"
// or "twist" mean that no bound is known.
struct Case3 {
  const char* name;
  SymbolicObj3 obj;
};

SymbolicObj3 ball(R r, R3 at) { return make3(Translate3{at, make3(Sphere{r})}); }

std::vector<Case3> cases3() {
  // The z offset of 0.1 on b keeps the two balls from being mirror images in the plane z = 0.
  const SymbolicObj3 a = ball(0.8, {-0.6, 0, 0}), b = ball(0.7, {0.7, 0.2, 0.1});
  const SymbolicObj3 c = make3(Rect3R{0, {-1, -0.7, -0.5}, {1, 0.7, 0.5}});
  return {
      {"box", c},
      {"rounded box", make3(Rect3R{0.3, {-1, -0.7, -0.5}, {1, 0.7, 0.5}})},
      {"sphere", make3(Sphere{1})},
      {"cylinder", make3(Cylinder{2, 1, 0.5})},
      {"complement", make3(Complement3{a})},
      {"union", make3(UnionR3{0, {a, b, c}})},
      {"rounded union", make3(UnionR3{0.4, {a, b, c}})},
      {"difference", make3(DifferenceR3{0, {c, a, b}})},
      {"rounded difference", make3(DifferenceR3{0.3, {c, a, b}})},
      {"intersection", make3(IntersectR3{0, {a, b, c}})},
      {"rounded intersection", make3(IntersectR3{0.2, {a, b, c}})},
      {"translate", make3(Translate3{{0.3, -0.2, 0.1}, c})},
      {"scale", make3(Scale3{{1.5, -0.7, 1.1}, c})},
      {"rotate", make3(Rotate3{{0.3, 0.4, 0.5}, c})},
      {"rotate about an axis", make3(Rotate3V{0.9, {0.2, -0.5, 1}, c})},
      {"outset", make3(Outset3{0.2, c})},
      {"shell", make3(Shell3{0.1, a})},
      {"extrude", make3(ExtrudeR{0, ngon(1, 9), 1.5})},
      {"rounded extrude", make3(ExtrudeR{0.3, ngon(1, 9), 1.5})},
      {"extrude with a twist",
       make3(ExtrudeRM{0, FnRR([](R z) { return 30 * z; }), std::nullopt, std::nullopt, square2(0),
                       Either<R, FnR2R>(std::in_place_index<0>, 1.0)})},
      {"sweep",
       make3(RotateExtrude{270, 0.1, Either<R2, FnRR2>(std::in_place_index<0>, R2{0, 0}),
                           Either<R, FnRR>(std::in_place_index<0>, 0.0), disc(0.4, {1.2, 0})})},
      {"on edge of", make3(ExtrudeOnEdgeOf{disc(0.2, {0, 0}), make2(Circle{1})})},
      {"embedded",
       make3(EmbedBoxedObj3{{Field3([](R3 p) { return p.z; }), {{-1, -1, -1}, {1, 1, 1}}}})},
      {"difference with NaN", make3(DifferenceR3{0, {c, make3(Sphere{kNaN}), a}})},
  };
}

// The value, or the error's message.
template <class P>
std::string valueText(const detail::Impl<P>& f, P p) {
  // Returning text lets one comparison cover values and failures alike. Two values match only when
  // their bits do: 0.0 gives 0000000000000000 and -0.0 gives 8000000000000000, which == would call
  // equal, while a NaN matches a NaN of the same bits.
  try {
    R v = f.eval(p);
    char buf[64];
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof v);
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(bits));
    return buf;
  } catch (const Error& e) {
    return e.what();
  }
}

// Each call advances rng, so adding, dropping or reordering a call changes every box drawn after
// it in that case.
R u(std::mt19937_64& rng, R a, R b) { return std::uniform_real_distribution<R>(a, b)(rng); }

// The i-th of n + 1 points across a range, never rounded out of it.
R at(const Iv& r, int i, int n) { return std::min(r.hi, r.lo + (r.hi - r.lo) * i / n); }

TEST(RegionBound, HoldsEverySampleAndPrunesExactly2) {
  for (const Case2& c : cases2()) {
    SCOPED_TRACE(c.name);
    const auto full = implOf(getSorvane2(c.obj));
    // Seeded afresh for each case, so all objects are tried on the same 60 boxes.
    std::mt19937_64 rng(7);
    int known = 0;
    for (int t = 0; t < 60; ++t) {
      R cx = u(rng, -2.5, 2.5), cy = u(rng, -2.5, 2.5);
      // Every third box is small, with a half-width of at most 0.1, and the others reach 1.5. With
      // centres up to 2.5 from the origin on each axis, boxes fall inside, across and clear of the
      // objects.
      R w = t % 3 == 0 ? u(rng, 0.01, 0.1) : u(rng, 0.1, 1.5);
      Box2 b{Iv::of(cx - w, cx + w), Iv::of(cy - w, cy + w)};
      detail::Pruned<R2> p = detail::pruneField<R2>(full, b);
      // The full field is the fallback here, so pf can be evaluated for every box, whatever the
      // pruning came to.
      const detail::ImplPtr<R2> pf = detail::prunedOr(p, full);
      known += p.v.known;
      for (int i = 0; i <= 12; ++i) {
        for (int j = 0; j <= 12; ++j) {
          R2 q{at(b.x, i, 12), at(b.y, j, 12)};
          ASSERT_EQ(valueText(*full, q), valueText(*pf, q)) << q.x << ", " << q.y;
          // The eval below stands outside any try, so a box with a known bound must also have a
          // value at each sample: an Error here fails the test.
          if (p.v.known) {
            R v = full->eval(q);
            // Both comparisons are false for NaN, so a known bound also rules out NaN in the box.
            ASSERT_TRUE(v >= p.v.lo && v <= p.v.hi)
                << v << " not in [" << p.v.lo << ", " << p.v.hi << "] at " << q.x << ", " << q.y;
          }
          // Evaluates the same point through the batch call. An Error skips only this check, as
          // the messages from eval were compared above.
          try {
            R one;
            pf->evalBatch(&q, &one, 1);
            ASSERT_TRUE(same(full->eval(q), one));
          } catch (const Error&) {
          }
        }
      }
    }
    const std::string name = c.name;
    const bool unbounded = name == "embedded" || name.find("NaN") != std::string::npos ||
                           name.find("failing") != std::string::npos;
    if (unbounded) {
      // All or nothing: a single known bound among these 60 boxes fails the case, just as a single
      // unknown one fails the others.
      EXPECT_EQ(known, 0);
    } else {
      EXPECT_EQ(known, 60);
    }
  }
}

TEST(RegionBound, HoldsEverySampleAndPrunesExactly3) {
  for (const Case3& c : cases3()) {
    SCOPED_TRACE(c.name);
    const auto full = implOf(getSorvane3(c.obj));
    std::mt19937_64 rng(11);
    int known = 0;
    for (int t = 0; t < 40; ++t) {
      R cx = u(rng, -2.5, 2.5), cy = u(rng, -2.5, 2.5), cz = u(rng, -2.5, 2.5);
      R w = t % 3 == 0 ? u(rng, 0.01, 0.1) : u(rng, 0.1, 1.5);
      Box3 b{Iv::of(cx - w, cx + w), Iv::of(cy - w, cy + w), Iv::of(cz - w, cz + w)};
      detail::Pruned<R3> p = detail::pruneField<R3>(full, b);
      const detail::ImplPtr<R3> pf = detail::prunedOr(p, full);
      known += p.v.known;
      // Gathers the 7 * 7 * 7 = 343 samples of the box, z running fastest, for one batch call
      // after the loops.
      std::vector<R3> row;
      for (int i = 0; i <= 6; ++i) {
        for (int j = 0; j <= 6; ++j) {
          for (int k = 0; k <= 6; ++k) {
            R3 q{at(b.x, i, 6), at(b.y, j, 6), at(b.z, k, 6)};
            ASSERT_EQ(valueText(*full, q), valueText(*pf, q)) << q.x << ", " << q.y << ", " << q.z;
            if (p.v.known) {
              R v = full->eval(q);
              ASSERT_TRUE(v >= p.v.lo && v <= p.v.hi)
                  << v << " not in [" << p.v.lo << ", " << p.v.hi << "]";
            }
            row.push_back(q);
          }
        }
      }
      std::vector<R> a(row.size()), bv(row.size());
      // The full field goes first; if either batch throws, the comparison for this box is skipped,
      // the points having been compared one by one already.
      try {
        full->evalBatch(row.data(), a.data(), row.size());
        pf->evalBatch(row.data(), bv.data(), row.size());
        for (std::size_t i = 0; i < row.size(); ++i) ASSERT_TRUE(same(a[i], bv[i]));
      } catch (const Error&) {
      }
    }
    const std::string name = c.name;
    const bool unbounded = name == "embedded" || name.find("NaN") != std::string::npos ||
                           name.find("twist") != std::string::npos || name == "sweep";
    if (unbounded) {
      EXPECT_EQ(known, 0);
    } else {
      EXPECT_EQ(known, 40);
    }
  }
}

// Lists that reduce over a region keep the order their ties and blends depend on.
TEST(RegionBound, PrunedListsKeepTiesAndBlends) {
  // Discs of radius 0.5 with gaps of 2 between them, so a box 0.4 wide touches at most one. The
  // lists below repeat and reorder them to bring about equal values and blends between members.
  const SymbolicObj2 a = disc(0.5, {-3, 0}), b = disc(0.5, {0, 0}), c = disc(0.5, {3, 0});
  const SymbolicObj2 objs[] = {
      make2(UnionR2{0.3, {a, b, c}}),      make2(UnionR2{0.3, {c, b, a, b}}),
      make2(DifferenceR2{0.2, {b, a, c}}), make2(DifferenceR2{0, {a, b, c}}),
      make2(IntersectR2{0.4, {a, a, b}}),  make2(UnionR2{0, {b, b, a}}),
  };
  for (const SymbolicObj2& o : objs) {
    const auto full = implOf(getSorvane2(o));
    // Steps of 0.37 with boxes 0.4 wide make neighbours overlap by 0.03, so the 22 boxes leave no
    // gap between x = -4 and x = 4.
    for (R x0 = -4; x0 < 4; x0 += 0.37) {
      Box2 box{Iv::of(x0, x0 + 0.4), Iv::of(-0.3, 0.3)};
      detail::Pruned<R2> p = detail::pruneField<R2>(full, box);
      const detail::ImplPtr<R2> pf = detail::prunedOr(p, full);
      for (int i = 0; i <= 20; ++i) {
        // Samples run along the box's diagonal, 21 in all, from its lower left to its upper right
        // corner.
        R2 q{x0 + 0.02 * i, -0.3 + 0.03 * i};
        ASSERT_TRUE(same(full->eval(q), pf->eval(q))) << show(o) << " at " << q.x;
      }
    }
  }
}

// Long lists with repeated, equal and nested members, rounded or not, over boxes of every size:
// what is kept gives the full field's values.
TEST(RegionBound, LongListsPruneExactly) {
  std::mt19937_64 rng(5);
  for (int t = 0; t < 24; ++t) {
    std::vector<SymbolicObj2> ms;
    const int n = 3 + t * 3;
    for (int i = 0; i < n; ++i) {
      if (i > 0 && i % 5 == 0) {
        ms.push_back(ms[static_cast<std::size_t>(i) / 2]);  // a repeat
      } else {
        const R x = t % 2 ? std::floor(u(rng, -3, 3)) : u(rng, -3, 3);
        ms.push_back(disc(t % 3 == 0 ? 0.5 : u(rng, 0.1, 1.5), {x, u(rng, -0.5, 0.5)}));
      }
    }
    const R r = t % 4 == 0 ? 0 : u(rng, 0.05, 0.6);
    const SymbolicObj2 objs[] = {make2(UnionR2{r, ms}), make2(IntersectR2{r, ms}),
                                 make2(DifferenceR2{r, ms})};
    for (const SymbolicObj2& o : objs) {
      const auto full = implOf(getSorvane2(o));
      for (int k = 0; k < 12; ++k) {
        const R cx = u(rng, -3.5, 3.5), w = k % 3 == 0 ? 2.5 : u(rng, 0.02, 0.6);
        Box2 box{Iv::of(cx - w, cx + w), Iv::of(-w, w)};
        detail::Pruned<R2> p = detail::pruneField<R2>(full, box);
        const detail::ImplPtr<R2> pf = detail::prunedOr(p, full);
        for (int i = 0; i <= 10; ++i) {
          for (int j = 0; j <= 10; ++j) {
            const R2 q{at(box.x, i, 10), at(box.y, j, 10)};
            ASSERT_EQ(valueText(*full, q), valueText(*pf, q)) << show(o) << " at " << q.x;
          }
        }
      }
    }
  }
}

// A dense outline pruned over small boxes keeps what it needs as a few runs of the outline's own
// edges, never a copy of them: its memory per region does not grow with its edge count.
// Outlines pruned over a box, then over its quarters from that, and so on, as regions prune
// their parent's tree: the arcs beside a box that chords stand for are pruned again, and every
// level gives the full field's values, also at the outline's own heights and columns.
TEST(RegionBound, NestedBoxesPruneTheirParentsExactly) {
  // A comb of teeth 1 wide and 4 deep, whose rows cross many arcs on either side of a box; a
  // star; a square with a square hole.
  std::vector<R2> comb{{0, 0}, {12, 0}, {12, 5}};
  for (int k = 5; k >= 0; --k) {
    comb.push_back({2.0 * k + 1.5, 5});
    comb.push_back({2.0 * k + 1.5, 1});
    comb.push_back({2.0 * k + 0.5, 1});
    comb.push_back({2.0 * k + 0.5, 5});
  }
  comb.push_back({0, 5});
  std::vector<R2> star;
  for (int k = 0; k < 24; ++k) {
    const R a = 6.283185307179586 * k / 24, r = k % 2 == 0 ? 6 : 2;
    star.push_back({6 + r * std::cos(a), 2.5 + r * std::sin(a)});
  }
  const std::vector<R2> framed{{0, 0}, {12, 0}, {12, 5}, {0, 5}, {0, 0},
                               {3, 1}, {9, 1},  {9, 4},  {3, 4}, {3, 1}};
  for (const auto& pts : {comb, star, framed}) {
    const auto full = implOf(getSorvane2(make2(PolygonR{0, pts})));
    // Depth-first over the quarters, three levels below the first box.
    struct Level {
      Box2 box;
      detail::ImplPtr<R2> f;
      int depth;
    };
    std::vector<Level> todo{{{Iv::of(-1, 13), Iv::of(-1, 6)}, full, 0}};
    while (!todo.empty()) {
      const Level l = todo.back();
      todo.pop_back();
      const detail::ImplPtr<R2> pf = detail::prunedOr(detail::pruneField<R2>(l.f, l.box), l.f);
      // The grid's lines fall on the outline's coordinates (halves of a unit) at every level.
      for (int i = 0; i <= 8; ++i) {
        for (int j = 0; j <= 8; ++j) {
          const R2 q{at(l.box.x, i, 8), at(l.box.y, j, 8)};
          ASSERT_EQ(valueText(*full, q), valueText(*pf, q))
              << q.x << ", " << q.y << " at depth " << l.depth;
        }
      }
      if (l.depth == 3) continue;
      const R mx = (l.box.x.lo + l.box.x.hi) / 2, my = (l.box.y.lo + l.box.y.hi) / 2;
      for (const Box2 b : {Box2{Iv::of(l.box.x.lo, mx), Iv::of(l.box.y.lo, my)},
                           Box2{Iv::of(mx, l.box.x.hi), Iv::of(l.box.y.lo, my)},
                           Box2{Iv::of(l.box.x.lo, mx), Iv::of(my, l.box.y.hi)},
                           Box2{Iv::of(mx, l.box.x.hi), Iv::of(my, l.box.y.hi)}})
        todo.push_back({b, pf, l.depth + 1});
    }
  }
}

TEST(RegionBound, DenseOutlinesKeepRunsOfTheirOwnEdges) {
  std::vector<R2> pts(100000);
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const R a = 6.283185307179586 * static_cast<R>(i) / static_cast<R>(pts.size());
    pts[i] = {10 * std::cos(a), 10 * std::sin(a)};
  }
  const auto full = implOf(getSorvane2(make2(PolygonR{0, pts})));
  const auto* whole = dynamic_cast<const detail::PolygonField*>(full.get());
  ASSERT_NE(whole, nullptr);
  // Near the outline, inside it, and outside it.
  int pruned = 0;
  for (const R2 c : {R2{9.8, 0.3}, R2{-0.7, -9.9}, R2{2, 1}, R2{11, 11}}) {
    SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
    Box2 box{Iv::of(c.x - 0.6, c.x + 0.6), Iv::of(c.y - 0.6, c.y + 0.6)};
    detail::Pruned<R2> p = detail::pruneField<R2>(full, box);
    if (p.f) {
      ++pruned;
      const auto* part = dynamic_cast<const detail::PolygonField*>(p.f.get());
      ASSERT_NE(part, nullptr);
      EXPECT_EQ(part->near.all, whole->near.all);
      EXPECT_LE(part->near.runs->size(), 4u);
      // Many crossing edges stay runs of the outline's; a few, with the chords of the arcs
      // beside the box, are a list of their own.
      if (part->cross.all == whole->near.all) {
        EXPECT_GT(part->cross.size(), detail::PolygonField::kCompactCrossing);
      } else {
        EXPECT_LE(part->cross.size(), detail::PolygonField::kCompactCrossing);
      }
      EXPECT_LE(part->cross.runs->size(), 4u);
    }
    const detail::ImplPtr<R2> pf = detail::prunedOr(p, full);
    for (int i = 0; i <= 8; ++i) {
      for (int j = 0; j <= 8; ++j) {
        const R2 q{at(box.x, i, 8), at(box.y, j, 8)};
        ASSERT_EQ(valueText(*full, q), valueText(*pf, q)) << q.x << ", " << q.y;
      }
    }
  }
  EXPECT_EQ(pruned, 4);
}

// Edges that a neighbour is nearer than throughout a small box are dropped, down to about those
// nearest somewhere in it, and the values stay the full field's bit for bit, also where two
// edges are equally near (a square's diagonals, a star's axes) and along the outline.
TEST(RegionBound, EdgesFartherThanANeighbourThroughoutAreDropped) {
  std::vector<R2> star;
  for (int k = 0; k < 16; ++k) {
    const R a = 6.283185307179586 * k / 16, r = k % 2 == 0 ? 3 : 1.5;
    star.push_back({r * std::cos(a), r * std::sin(a)});
  }
  struct Case {
    const char* name;
    SymbolicObj2 obj;
    R cell;
    std::size_t most;  // edges kept over any cell clear of the middle, as many as it keeps now
  } cases[] = {
      {"32 sides", ngon(3, 32), 2, 6},
      {"32 sides, fine cells", ngon(3, 32), 0.5, 3},
      {"square", make2(PolygonR{0, {{-3, -3}, {3, -3}, {3, 3}, {-3, 3}}}), 1.5, 2},
      {"star", make2(PolygonR{0, star}), 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto full = implOf(getSorvane2(c.obj));
    // Cells on the middle, and cells off it, some with the outline's vertices on their sides.
    for (const R off : {0.0, 0.37}) {
      for (R x0 = -5 + off; x0 < 5; x0 += c.cell) {
        for (R y0 = -5 + off; y0 < 5; y0 += c.cell) {
          const Box2 box{Iv::of(x0, x0 + c.cell), Iv::of(y0, y0 + c.cell)};
          const detail::Pruned<R2> p = detail::pruneField<R2>(full, box);
          // Clear of the disc of radius 1.5 about the middle, where many edges are about as near.
          const R gx = std::max({0.0, x0, -x0 - c.cell}), gy = std::max({0.0, y0, -y0 - c.cell});
          if (p.f && gx * gx + gy * gy > 2.25) {
            const auto& part = dynamic_cast<const detail::PolygonField&>(*p.f);
            EXPECT_LE(part.near.size(), c.most) << x0 << ", " << y0;
          }
          const detail::ImplPtr<R2> pf = detail::prunedOr(p, full);
          for (int i = 0; i <= 16; ++i) {
            for (int j = 0; j <= 16; ++j) {
              const R2 q{at(box.x, i, 16), at(box.y, j, 16)};
              ASSERT_EQ(valueText(*full, q), valueText(*pf, q)) << q.x << ", " << q.y;
            }
          }
        }
      }
    }
  }
}

// A box about the whole outline keeps it whole, with the bound the long way gives; so too boxes
// on the outline's least height, below which the quick way does not go.
TEST(RegionBound, BoxesAboutTheWholeOutlineKeepItWithTheSameBound) {
  const std::vector<R2> notch = {{-2, -1}, {2, -1}, {2, 1.5}, {0, 0.5}, {0, 0.5}, {-2, 1.5}};
  std::vector<R2> gon;
  for (int k = 0; k < 32; ++k)
    gon.push_back({3 * std::cos(k * 0.19634954084936207), 3 * std::sin(k * 0.19634954084936207)});
  for (const auto& pts : {gon, notch, std::vector<R2>{{1, 1}}}) {
    const detail::PolygonField whole(pts);
    // Planes that hold no box, which keep every box on the long way.
    detail::EdgePlanes boundless = *whole.planes;
    boundless.lowest = {-INFINITY, -INFINITY};
    boundless.highest = {INFINITY, INFINITY};
    const detail::PolygonField same(whole.near, whole.cross, 0, 0, whole.size, &boundless);
    R lx = INFINITY, ly = INFINITY, hx = -INFINITY, hy = -INFINITY;
    for (const R2 q : pts)
      lx = std::min(lx, q.x), ly = std::min(ly, q.y), hx = std::max(hx, q.x),
      hy = std::max(hy, q.y);
    for (const R grow : {0.0, 0.01, 1.0, 40.0}) {
      for (const R below : {0.0, 0.5}) {
        const Box2 box{Iv::of(lx - grow, hx + grow), Iv::of(ly - grow * below, hy + grow)};
        const detail::Pruned<R2> a = whole.pruneOver(box), b = same.pruneOver(box);
        EXPECT_EQ(a.f == nullptr, b.f == nullptr) << grow << ", " << below;
        if (box.y.lo < ly) {
          EXPECT_EQ(a.f, nullptr);
        }
        EXPECT_EQ(std::bit_cast<std::uint64_t>(a.v.lo), std::bit_cast<std::uint64_t>(b.v.lo))
            << grow << ", " << below;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(a.v.hi), std::bit_cast<std::uint64_t>(b.v.hi))
            << grow << ", " << below;
      }
    }
  }
}

// The mesh front end meshes with the pruned field; the mesher on the full field gives the same
// triangles, bit for bit.
TEST(RegionField, PrunedAndFullMeshesAreTheSame) {
  std::vector<SymbolicObj3> holes;
  // Centres at 2, 5, 8 and 11 on both axes with radius 1 leave 1 of material between neighbouring
  // holes and at the edges of the 13 by 13 plate.
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      holes.push_back(
          make3(Translate3{{2.0 + 3 * i, 2.0 + 3 * j, -1}, make3(ExtrudeR{0, ngon(1, 16), 4})}));
    }
  }
  const SymbolicObj3 plate =
      make3(DifferenceR3{0, {make3(Rect3R{0, {0, 0, 0}, {13, 13, 2}}), make3(UnionR3{0, holes})}});
  const SymbolicObj3 blob = make3(
      Rotate3{{0.3, 0.4, 0.5},
              make3(DifferenceR3{0.2,
                                 {make3(UnionR3{0.3,
                                                {make3(Rect3R{0, {-1, -1, -1}, {1, 1, 1}}),
                                                 make3(Sphere{1.25}), ball(0.5, {1.5, 0, 0})}}),
                                  make3(Translate3{{0, 0, -2}, make3(Cylinder{4, 0.5, 0.5})})}})});
  struct Case {
    SymbolicObj3 obj;
    R res;
  } cases[] = {
      {plate, 0.25},
      {blob, 0.1},
      // Without a list nothing is pruned, but the proven cells still skip their samples.
      {make3(Sphere{1}), 0.04},
      {make3(Rotate3{{0.3, 0.2, 0.1}, make3(Cylinder{2, 0.5, 0.8})}), 0.05},
  };
  for (const Case& c : cases) {
    Bounds3 box = getBox3(c.obj);
    // The grown box is used for the region field and for both direct getMesh calls, which puts
    // their grids on the same points.
    auto [f, grown] = rebound3(getSorvane3(c.obj), box.first, box.second);
    const Field3 pruned = regionField3(f, grown, 4 * c.res, c.res);
    // A different impl shows that regionField3 did not hand f back; otherwise the last check would
    // compare a mesh with itself.
    EXPECT_NE(pruned.impl(), f.impl());
    const TriangleMesh full = getMesh(grown.first, grown.second, c.res, f);
    const TriangleMesh viaFrontEnd = symbolicGetMesh(c.res, c.obj);
    // Keeps two empty or tiny meshes from passing as equal.
    EXPECT_GT(full.size(), 100u);
    EXPECT_EQ(full.size(), viaFrontEnd.size());
    EXPECT_EQ(meshHash(full), meshHash(viaFrontEnd));
    // Meshing the region field directly tells a fault in the field from one in the front end.
    EXPECT_EQ(meshHash(full), meshHash(getMesh(grown.first, grown.second, c.res, pruned)));
  }
}

// The outline front end outlines with the pruned field, as the full field does.
void outlinesMatch(const SymbolicObj2& obj) {
  Bounds2 box = getBox2(obj);
  auto [f, grown] = rebound2(getSorvane2(obj), box.first, box.second);
  const Field2 pruned = regionField2(f, grown, 0.4, 0.1);
  EXPECT_NE(pruned.impl(), f.impl());
  // Ends each polyline with a NaN so that a different split shows: one line of two points gives 5
  // numbers, two lines of one point give 6. The comparison below relies on same() taking two NaNs
  // as equal.
  auto flat = [](const std::vector<Polyline>& ls) {
    std::vector<R> v;
    for (const Polyline& l : ls) {
      for (R2 p : l) v.push_back(p.x), v.push_back(p.y);
      v.push_back(kNaN);
    }
    return v;
  };
  auto a = flat(getContour(grown.first, grown.second, 0.1, f));
  auto b = flat(getContour(grown.first, grown.second, 0.1, pruned));
  auto c = flat(symbolicGetContour(0.1, obj));
  ASSERT_GT(a.size(), 100u);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_EQ(a.size(), c.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    ASSERT_TRUE(same(a[i], b[i])) << i;
    ASSERT_TRUE(same(a[i], c[i])) << i;
  }
}

TEST(RegionField, PrunedAndFullOutlinesAreTheSame) {
  std::vector<SymbolicObj2> holes;
  for (int i = 0; i < 5; ++i) holes.push_back(make2(Translate2{{2.0 + 2.5 * i, 2}, ngon(0.8, 12)}));
  const SymbolicObj2 plate =
      make2(DifferenceR2{0.2, {make2(RectR{0, {0, 0}, {14, 4}}), make2(UnionR2{0, holes})}});
  // The second object has no list, yet outlinesMatch still expects a field other than f for it. A
  // fatal failure returns from outlinesMatch only, so the next object is still tried.
  for (const SymbolicObj2& obj : {plate, make2(Rotate2{0.4, make2(RectR{0.5, {-3, -1}, {3, 1}})})})
    outlinesMatch(obj);
}

// The deepest trees the builders take are pruned on worker threads too.
TEST(RegionField, DeepTreesArePruned) {
  SymbolicObj3 o = make3(UnionR3{0, {ball(1, {-1.5, 0, 0}), ball(1, {1.5, 0, 0})}});
  // Each pass adds one level to the tree. The shifts of -0.001 and 0.001 alternate and their
  // number is even, so they cancel up to rounding and the balls stay in place.
  for (int i = 0; i < 1990; ++i) o = make3(Translate3{{i % 2 ? 0.001 : -0.001, 0, 0}, o});
  Bounds3 box = getBox3(o);
  auto [f, grown] = rebound3(getSorvane3(o), box.first, box.second);
  const TriangleMesh full = getMesh(grown.first, grown.second, 0.25, f);
  EXPECT_GT(full.size(), 100u);
  EXPECT_EQ(meshHash(full), meshHash(symbolicGetMesh(0.25, o)));
}

// The row call splits rows as the batch call does: every point outside a proven run gets the full
// field's value, and every point in one has the proven sign class, also in rows that leave the
// box, rows that start and end inside it, rows sparser than the cells, and rows that miss it;
// unproven counts the points it evaluates.
TEST(RegionField, GridRowsGiveTheFullValuesOrProvenSigns) {
  std::vector<SymbolicObj3> holes;
  for (int i = 0; i < 3; ++i) {
    holes.push_back(make3(Translate3{{3.0 + 3 * i, 4, -1}, make3(ExtrudeR{0, ngon(1, 16), 8})}));
  }
  const SymbolicObj3 obj =
      make3(DifferenceR3{0, {make3(Rect3R{0, {0, 0, 0}, {12, 8, 6}}), make3(UnionR3{0, holes})}});
  Bounds3 box = getBox3(obj);
  auto [f, grown] = rebound3(getSorvane3(obj), box.first, box.second);
  const R res = 0.25;
  const Field3 g = regionField3(f, grown, 4 * res, res);
  ASSERT_NE(g.impl(), f.impl());
  struct Case {
    R x0, x1, step;  // the row's x span and step
  } cases[] = {{grown.first.x, grown.second.x, res},
               {grown.first.x - 3, grown.second.x + 2, res},
               {grown.first.x + 2.1, grown.second.x - 1.3, res},
               {grown.first.x - 0.4, grown.second.x, 6.5 * res}};
  std::size_t proven = 0, evaluated = 0;
  for (const Case& c : cases) {
    std::vector<R> xs;
    for (R x = c.x0; x <= c.x1; x += c.step) xs.push_back(x);
    const GridSampler<R3> cells(g, xs.data(), xs.size());
    const GridSampler<R3> plain(f, xs.data(), xs.size());
    for (R y = grown.first.y - 1; y <= grown.second.y + 1; y += 0.3) {
      for (R z = grown.first.z; z <= grown.second.z; z += 0.35) {
        std::vector<R3> ps(xs.size());
        for (std::size_t i = 0; i < xs.size(); ++i) ps[i].x = xs[i];
        std::vector<R> out(xs.size(), kNaN);
        std::vector<SignRun> runs;
        const bool met = cells.sampleRow(ps.data(), y, z, out.data(), runs);
        EXPECT_FALSE(plain.sampleRow(ps.data(), y, z, out.data(), runs));
        const bool inBox = y >= grown.first.y && y <= grown.second.y;
        if (!met) {
          EXPECT_FALSE(inBox) << y;
          EXPECT_TRUE(runs.empty());
          continue;
        }
        std::vector<int> sign(xs.size(), -1);
        std::size_t last = 0;
        for (const SignRun& r : runs) {
          ASSERT_LE(last, r.begin);
          ASSERT_LT(r.begin, r.end);
          ASSERT_LE(r.end, xs.size());
          for (std::size_t i = r.begin; i < r.end; ++i) sign[i] = r.inside;
          last = r.end;
        }
        EXPECT_EQ(cells.unproven(y, z),
                  static_cast<std::size_t>(std::count(sign.begin(), sign.end(), -1)));
        for (std::size_t i = 0; i < xs.size(); ++i) {
          const R want = f(R3{xs[i], y, z});
          if (sign[i] < 0) {
            ++evaluated;
            ASSERT_TRUE(same(out[i], want)) << i;
            ASSERT_EQ(ps[i].y, y);
            ASSERT_EQ(ps[i].z, z);
          } else {
            ++proven;
            ASSERT_EQ(sign[i] == 1, want <= 0) << i;
            ASSERT_TRUE(std::isnan(out[i])) << i;
          }
        }
      }
    }
  }
  EXPECT_GT(proven, 1000u);
  EXPECT_GT(evaluated, 1000u);
}

// A row point a few ulps past a cell's far side can round back into that cell: its run then
// continues the cell's, and the cell before it keeps its own points. The row holds every
// cell's far side and the doubles just past it; the solid's face lies inside a cell, so proven
// cells adjoin evaluated ones.
TEST(RegionField, RowPointsRoundedBackIntoACellStayInIt) {
  const R l = -2.9247867509767573, h = 40.632709241906568, cell = 1.1612019399690885;
  // The cells' sides as the region field places them.
  const R m = cell * 0.01 + detail::slack(std::fabs(l) + std::fabs(h));
  const R lo = l - m;
  const std::size_t nx = static_cast<std::size_t>(std::ceil(((h + m) - (l - m)) / cell));
  const R size = ((h + m) - (l - m)) / static_cast<R>(nx), inv = 1 / size;
  std::vector<R> xs;
  std::vector<std::size_t> roundedBack;  // cells with such a point
  for (std::size_t i = 0; i + 1 < nx; ++i) {
    for (R x = lo + static_cast<R>(i) * size + 0.05; x < lo + static_cast<R>(i + 1) * size;
         x += 0.3)
      xs.push_back(x);
    R x = lo + static_cast<R>(i + 1) * size;
    bool back = false;
    for (int k = 0; k < 4; ++k, x = std::nextafter(x, INFINITY)) {
      xs.push_back(x);
      back = back || (x - lo) * inv < static_cast<R>(i + 1);
    }
    if (back && i > 4) roundedBack.push_back(i);
  }
  ASSERT_TRUE(std::is_sorted(xs.begin(), xs.end()));
  ASSERT_FALSE(roundedBack.empty());
  for (std::size_t c = 0; c < roundedBack.size() && c < 3; ++c) {
    // The solid's face 0.3 into the cell, so that the cell before it is proven inside.
    const R face = lo + static_cast<R>(roundedBack[c]) * size + 0.3;
    SCOPED_TRACE(face);
    const Field3 f = getSorvane3(make3(Rect3R{0, {-5, 0, 0}, {face, 8, 6}}));
    const Field3 g = regionField3(f, {{l, -1, -1}, {h, 9, 7}}, cell, 0.25);
    ASSERT_NE(g.impl(), f.impl());
    const GridSampler<R3> cells(g, xs.data(), xs.size());
    std::vector<R3> ps(xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i) ps[i].x = xs[i];
    std::vector<R> out(xs.size(), kNaN);
    std::vector<SignRun> runs;
    ASSERT_TRUE(cells.sampleRow(ps.data(), 4, 3, out.data(), runs));
    std::vector<int> sign(xs.size(), -1);
    for (const SignRun& r : runs) {
      for (std::size_t i = r.begin; i < r.end; ++i) sign[i] = r.inside;
    }
    for (std::size_t i = 0; i < xs.size(); ++i) {
      const R want = f(R3{xs[i], 4, 3});
      if (sign[i] < 0) {
        ASSERT_TRUE(same(out[i], want)) << xs[i];
      } else {
        ASSERT_EQ(sign[i] == 1, want <= 0) << xs[i];
      }
    }
  }
}

// A batch of points scattered over many cells, in and out of the box, gives each point's own
// value: batches of every size around the grouping's thresholds, in shuffled order and in grid
// order, with repeats, cell faces and NaN.
TEST(RegionField, ScatteredBatchesGiveThePointValues) {
  std::vector<SymbolicObj3> holes;
  for (int i = 0; i < 4; ++i) {
    holes.push_back(make3(Translate3{{2.0 + 3 * i, 3, -1}, make3(ExtrudeR{0, ngon(1, 16), 6})}));
  }
  const SymbolicObj3 obj =
      make3(DifferenceR3{0, {make3(Rect3R{0, {0, 0, 0}, {13, 6, 4}}), make3(UnionR3{0, holes})}});
  Bounds3 box = getBox3(obj);
  auto [f, grown] = rebound3(getSorvane3(obj), box.first, box.second);
  const Field3 g = regionField3(f, grown, 0.5, 0.125);
  ASSERT_NE(g.impl(), f.impl());
  std::mt19937_64 rng(5);
  std::vector<R3> pool;
  for (int i = 0; i < 4000; ++i) {
    R3 p{u(rng, grown.first.x - 1, grown.second.x + 1), u(rng, grown.first.y - 1, grown.second.y),
         u(rng, grown.first.z, grown.second.z + 0.5)};
    // Grid points, which lie on the faces of cells.
    if (i % 3 == 0) p = R3{std::round(p.x * 4) / 4, std::round(p.y * 4) / 4, 1.5};
    if (i % 97 == 0) p.y = kNaN;
    if (i % 89 == 0 && !pool.empty()) p = pool.back();
    pool.push_back(p);
  }
  for (std::size_t n : {0, 1, 15, 16, 17, 200, 1023, 1024, 1025, 4000}) {
    for (bool sorted : {false, true}) {
      std::vector<R3> ps(pool.begin(), pool.begin() + static_cast<std::ptrdiff_t>(n));
      if (sorted) {
        // NaN last, so that the order is strict.
        auto key = [](R3 p) {
          auto k = [](R v) { return std::isnan(v) ? std::numeric_limits<R>::infinity() : v; };
          return std::tuple{k(p.z), k(p.y), k(p.x)};
        };
        std::stable_sort(ps.begin(), ps.end(), [&](R3 a, R3 b) { return key(a) < key(b); });
      }
      std::vector<R> out(n, -7);
      g.evalBatch(ps.data(), out.data(), n);
      for (std::size_t i = 0; i < n; ++i) {
        ASSERT_TRUE(same(f(ps[i]), out[i])) << n << " " << i;
        ASSERT_TRUE(same(g(ps[i]), out[i])) << n << " " << i;
      }
    }
  }
}

// Built nodes are told from callers' fields, and from region fields, whatever the order of the
// types asked about, as prunes ask of every node.
TEST(RegionField, NodesAreToldFromOtherFields) {
  const Field3 sphere = getSorvane3(make3(Sphere{1}));
  const Field3 both = getSorvane3(make3(UnionR3{0, {ball(1, {-2, 0, 0}), ball(1, {2, 0, 0})}}));
  const Field3 caller = [](R3 p) { return p.x; };
  const Field3 region = regionField3(both, {{-3, -1, -1}, {3, 1, 1}}, 0.5);
  const Field2 flat = getSorvane2(ngon(1, 5));
  ASSERT_NE(region.impl(), both.impl());
  struct Case {
    const FieldHandle<R3>::Impl* f;
    bool node;
  } cases[] = {{sphere.impl(), true},
               {both.impl(), true},
               {caller.impl(), false},
               {region.impl(), false},
               {nullptr, false}};
  for (int round = 0; round < 3; ++round) {
    for (const Case& c : cases) {
      EXPECT_EQ(detail::asNode<R3>(c.f) != nullptr, c.node);
      if (c.node) {
        EXPECT_EQ(detail::asNode<R3>(c.f), dynamic_cast<const detail::FieldNode<R3>*>(c.f));
      }
    }
    EXPECT_NE(detail::asNode<R2>(flat.impl()), nullptr);
  }
  // A type with a second, plain Impl base: its node lies elsewhere than a plain cast puts it.
  struct Plain : FieldHandle<R2>::Impl {
    R eval(R2) const override { return 1; }
  };
  struct Node : detail::FieldNode<R2> {
    R eval(R2) const override { return 2; }
  };
  struct Both : Plain, Node {
    R eval(R2) const override { return 3; }
  };
  const Both twice;
  const FieldHandle<R2>::Impl* viaPlain = static_cast<const Plain*>(&twice);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(detail::asNode<R2>(viaPlain), static_cast<const detail::FieldNode<R2>*>(&twice));
  }
}

// Outside its box, and at NaN, a region field is the full field.
TEST(RegionField, OutsideTheBoxIsTheFullField) {
  const SymbolicObj3 obj = make3(UnionR3{0, {ball(1, {-2, 0, 0}), ball(1, {2, 0, 0})}});
  const Field3 f = getSorvane3(obj);
  const Field3 g = regionField3(f, {{-3, -1, -1}, {3, 1, 1}}, 0.5);
  ASSERT_NE(g.impl(), f.impl());
  // Beyond the box in x, a NaN coordinate, a y far too large for any integer cell index, and the
  // two extreme corners, which lie on the box's own boundary.
  for (R3 p : {R3{10, 0, 0}, R3{kNaN, 0, 0}, R3{0, 1e300, 0}, R3{-3, -1, -1}, R3{3, 1, 1}}) {
    EXPECT_TRUE(same(f(p), g(p)));
  }
  // Nothing to prune: the field itself.
  const Field3 s = getSorvane3(make3(Sphere{1}));
  // Called without the resolution as a last argument. With it, as in
  // PrunedAndFullMeshesAreTheSame, a lone sphere does get a field of its own.
  EXPECT_EQ(regionField3(s, {{-1, -1, -1}, {1, 1, 1}}, 0.1).impl(), s.impl());
}

// A region field holds the tree it pruned while it lives, whatever else lets it go, and takes
// no lasting share of it: a caller's field inside the tree is held as before once it goes.
TEST(RegionField, HoldsThePrunedTreeAndLetsItGo) {
  struct Plane final : Field3::Impl {
    R eval(R3 p) const override { return p.z - 1.5; }
  };
  for (R reach : {0.0, 0.1}) {
    const auto plane = std::make_shared<const Plane>();
    std::vector<SymbolicObj3> parts;
    for (int i = 0; i < 6; ++i) {
      parts.push_back(make3(Translate3{{2.5 * i, 0, 0}, make3(ExtrudeR{0, ngon(1, 24), 2})}));
    }
    parts.push_back(make3(EmbedBoxedObj3{{Field3(plane), {{-2, -2, -1}, {16, 2, 2}}}}));
    const SymbolicObj3 obj = make3(UnionR3{0, parts});
    const long base = plane.use_count();
    std::vector<R3> ps;
    for (int k = 0; k < 500; ++k)
      ps.push_back({-1.5 + 0.035 * k, 0.3 - 0.001 * k, 0.7 + 0.002 * k});
    std::vector<R> want;
    Field3 pruned;
    {
      const Field3 f = getSorvane3(obj);
      for (R3 p : ps) want.push_back(f(p));
      pruned = regionField3(f, {{-2, -2, -1}, {16, 2, 2}}, 0.5, reach);
      ASSERT_NE(pruned.impl(), f.impl()) << reach;
    }
    EXPECT_GT(plane.use_count(), base) << reach;
    for (std::size_t k = 0; k < ps.size(); ++k) EXPECT_TRUE(same(pruned(ps[k]), want[k])) << reach;
    pruned = Field3{};
    EXPECT_EQ(plane.use_count(), base) << reach;
  }
}

}  // namespace
}  // namespace sorvane
