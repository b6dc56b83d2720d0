// Hard cases for fields pruned per region: extreme magnitudes, points exactly on outlines, ties,
// blends and degenerate transforms. The pruned field must give the full field's bits (or its
// error) at every point of the box, and every value must lie in the box's bound.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "sorvane/export/render/get_contour.hpp"
#include "sorvane/export/render/get_mesh.hpp"
#include "sorvane/export/symbolic/rebound2.hpp"
#include "sorvane/export/symbolic/rebound3.hpp"
#include "sorvane/object_util/field_node.hpp"
#include "sorvane/object_util/get_box.hpp"
#include "sorvane/object_util/get_sorvane.hpp"
#include "sorvane/object_util/region_field.hpp"
#include "test_util.hpp"

namespace sorvane {
namespace {

using detail::Box2;
using detail::Box3;
using detail::Iv;
using testing::kNaN;
using testing::meshHash;

template <class P>
detail::ImplPtr<P> implOf(const FieldHandle<P>& f) {
  // The result points at the implementation but owns this copy of the handle, through shared_ptr's
  // aliasing constructor. That keeps the implementation alive after the temporary handle returned
  // by getSorvane2 or getSorvane3 is gone.
  auto keep = std::make_shared<const FieldHandle<P>>(f);
  return detail::ImplPtr<P>(keep, keep->impl());
}

template <class P>
std::string valueText(const detail::Impl<P>& f, P p) {
  // Either outcome becomes text that can be compared: the value's bits as 16 hex digits, or the
  // error's message. Zeros of different sign, NaNs with different bits and different errors thus
  // all count as differences.
  try {
    R v = f.eval(p);
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof v);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(bits));
    return buf;
  } catch (const Error& e) {
    return e.what();
  }
}

// The i-th of n + 1 points across a range, never rounded out of it.
R at(const Iv& r, int i, int n) { return std::min(r.hi, r.lo + (r.hi - r.lo) * i / n); }

// Pruned against full over box b at (n + 1)^2 points, point by point and in one batch.
::testing::AssertionResult prunesExactly(const SymbolicObj2& obj, const Box2& b, int n = 16) {
  // full is the reference. pruneField works from it for the box b alone, so the points must stay
  // inside b; at() clamps to the upper end because lo + (hi - lo) could round past it. With n = 16
  // there are 17 * 17 = 289 points, the box's borders included.
  const auto full = implOf(getSorvane2(obj));
  const detail::Pruned<R2> p = detail::pruneField<R2>(full, b);
  const detail::ImplPtr<R2> pf = detail::prunedOr(p, full);
  std::vector<R2> pts;
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) pts.push_back({at(b.x, i, n), at(b.y, j, n)});
  }
  for (R2 q : pts) {
    const std::string want = valueText(*full, q), got = valueText(*pf, q);
    if (want != got)
      return ::testing::AssertionFailure() << "at (" << q.x << ", " << q.y << "): full " << want
                                           << ", pruned " << got << " in " << show(obj);
    if (p.v.known) {
      // Where a bound is known the full field has to give a value: an error thrown by this call is
      // not caught here and fails the test.
      R v = full->eval(q);
      // Written as a negated conjunction so that a NaN value, for which both comparisons are
      // false, counts as outside the bound.
      if (!(v >= p.v.lo && v <= p.v.hi))
        return ::testing::AssertionFailure()
               << v << " not in [" << p.v.lo << ", " << p.v.hi << "] at (" << q.x << ", " << q.y
               << ") in " << show(obj);
    }
  }
  // An error ends a batch without a full set of values to compare. The loop above has already
  // matched the errors point by point, so it is dropped here.
  try {
    std::vector<R> a(pts.size()), c(pts.size());
    full->evalBatch(pts.data(), a.data(), pts.size());
    pf->evalBatch(pts.data(), c.data(), pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) {
      if (!testing::same(a[i], c[i]))
        return ::testing::AssertionFailure()
               << "batch differs at (" << pts[i].x << ", " << pts[i].y << ")";
    }
  } catch (const Error&) {
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult prunesExactly(const SymbolicObj3& obj, const Box3& b, int n = 6) {
  const auto full = implOf(getSorvane3(obj));
  const detail::Pruned<R3> p = detail::pruneField<R3>(full, b);
  const detail::ImplPtr<R3> pf = detail::prunedOr(p, full);
  // The default n = 6 gives 7^3 = 343 points. Unlike the 2D overload, this one compares no
  // batches.
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      for (int k = 0; k <= n; ++k) {
        R3 q{at(b.x, i, n), at(b.y, j, n), at(b.z, k, n)};
        const std::string want = valueText(*full, q), got = valueText(*pf, q);
        if (want != got)
          return ::testing::AssertionFailure() << "at (" << q.x << ", " << q.y << ", " << q.z
                                               << "): full " << want << ", pruned " << got;
        if (p.v.known) {
          R v = full->eval(q);
          if (!(v >= p.v.lo && v <= p.v.hi))
            return ::testing::AssertionFailure()
                   << v << " not in [" << p.v.lo << ", " << p.v.hi << "]";
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The arguments run corner by corner, while the box stores one interval per axis. Four numbers of
// one type give no compile error if y0 and x1 are swapped.
Box2 box2(R x0, R y0, R x1, R y1) { return {Iv::of(x0, x1), Iv::of(y0, y1)}; }
Box3 box3(R3 a, R3 b) { return {Iv::of(a.x, b.x), Iv::of(a.y, b.y), Iv::of(a.z, b.z)}; }

SymbolicObj2 poly(std::vector<R2> pts) { return make2(PolygonR{0, std::move(pts)}); }
SymbolicObj2 disc(R r, R2 at) { return make2(Translate2{at, make2(Circle{r})}); }
SymbolicObj3 ball(R r, R3 at) { return make3(Translate3{at, make3(Sphere{r})}); }

// Random outlines and boxes at scale s, the boxes from a tenth of the outline down to a
// millionth of it.
void randomPolygons(R s) {
  // The seed restarts on each call, so each scale draws the same numbers and gets the same shapes,
  // up to rounding.
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<R> u(-1, 1);
  for (int t = 0; t < 150; ++t) {
    std::vector<R2> pts;
    const int n = 3 + static_cast<int>(rng() % 6);
    for (int k = 0; k < n; ++k) pts.push_back({s * u(rng), s * u(rng)});
    const R w = s * std::pow(10.0, -1 - static_cast<int>(rng() % 6));
    // Centres reach 1.5 * s, beyond the outline's largest coordinate s, so a box can also lie
    // wholly outside the outline.
    const R cx = s * u(rng) * 1.5, cy = s * u(rng) * 1.5;
    // A failed ASSERT returns from this helper alone, so the caller still goes on to its next
    // scale.
    ASSERT_TRUE(prunesExactly(poly(pts), box2(cx - w, cy - w, cx + w, cy + w), 8))
        << "scale " << s << " try " << t;
  }
}

// Outlines far beyond the magnitudes of geometry: the crossing test's products overflow.
TEST(RegionBoundAdversarial, PolygonsOfExtremeSize) {
  // The edge from (1, 1e154) to (2e154, -1e154) overflows in the crossing test (to -inf, a
  // crossing on the left), though it lies far to the right of the box.
  EXPECT_TRUE(prunesExactly(poly({{1, -1e154}, {1, 1e154}, {2e154, -1e154}}),
                            box2(-1e147 - 1, -1, -1e147 + 1, 1)));
  // The whole triangle is to the right of the box, and squares of its coordinates, such as
  // (1e200)^2, overflow to infinity.
  EXPECT_TRUE(
      prunesExactly(poly({{1e200, -1e200}, {2e200, 1e200}, {2e200, -1e200}}), box2(-1, -1, 1, 1)));
  // The box is inside this triangle, whose base is 2e308 long, itself beyond the largest double of
  // about 1.8e308.
  EXPECT_TRUE(
      prunesExactly(poly({{-1e308, -1e308}, {1e308, -1e308}, {0, 1e308}}), box2(-1, -1, 1, 1)));
  // 1e154 squared is 1e308 and still finite, 1e155 squared is not, so these scales lie on both
  // sides of the overflow.
  for (R s : {1.0, 1e20, 1e150, 1e152, 1e154, 1e155, 1e160, 1e200}) randomPolygons(s);
}

// Outlines so small that the squares of their distances are subnormal, and lose digits.
TEST(RegionBoundAdversarial, PolygonsOfTinySize) {
  // 1e-155 squared is 1e-310, below the smallest normal double of about 2.2e-308, and 1e-300
  // squared is 0. At 1e-20 the squares are normal again, which gives a case to compare with.
  for (R s : {1e-300, 1e-200, 1e-162, 1e-160, 1e-155, 1e-20}) randomPolygons(s);
}

// Points exactly on edges and vertices, horizontal edges, repeated and collinear points,
// clockwise and self-crossing outlines: the inside test of the pruned outline is the full one.
TEST(RegionBoundAdversarial, PolygonsAtTheirOwnPoints) {
  const std::vector<SymbolicObj2> polys = {
      poly({{0, 0}, {4, 0}, {4, 4}, {0, 4}}),
      poly({{0, 0}, {0, 4}, {4, 4}, {4, 0}}),                          // clockwise
      poly({{0, 0}, {4, 4}, {4, 0}, {0, 4}}),                          // a bow tie
      poly({{0, 0}, {2, 0}, {2, 0}, {4, 0}, {4, 4}, {4, 4}, {0, 4}}),  // repeated points
      poly({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}}),                  // collinear run
      poly({{0, 2}, {2, 0}, {4, 2}, {2, 4}}),                          // vertices on grid lines
      poly({{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {4, 3}, {4, 4}, {0, 4}}),
      poly({{0, 0}, {4, 0}, {0, 0}, {0, 4}}),  // folded back on itself
      poly({{1, 1}, {1, 1}, {1, 1}}),          // one point
      poly({{0, 0}, {3, 1}, {1, 3}, {3, 3}, {0, 1}, {2, 0}}),
      poly({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {2, 1}, {3, 3}, {1, 3}, {2, 1}}),  // a hole
  };
  for (const SymbolicObj2& p : polys) {
    // Boxes whose grid points fall on the outline's coordinates and on their halves.
    for (R x0 = -1; x0 <= 4; x0 += 0.5) {
      for (R y0 = -1; y0 <= 4; y0 += 0.5) {
        // With 8 steps the spacings are 1/16, 1/8 and 1/4. These and the half-unit corners are
        // exact in binary, so points hit the outlines' whole coordinates without rounding.
        for (R w : {0.5, 1.0, 2.0}) {
          ASSERT_TRUE(prunesExactly(p, box2(x0, y0, x0 + w, y0 + w), 8));
        }
      }
    }
  }
}

// Ties of equal members, +0 and -0, blends that reach a third member, and differences whose
// negated members decide.
TEST(RegionBoundAdversarial, ListsWithTiesAndBlends) {
  // a and b touch at (1, 0), and c overlaps both, so a blend near that point has three candidates.
  const SymbolicObj2 a = disc(1, {0, 0}), b = disc(1, {2, 0}), c = disc(1, {1, 0});
  const SymbolicObj2 sq = make2(RectR{0, {-1, -1}, {1, 1}});
  // Two complements negate twice and give back the bits of sq through a different node, so a union
  // of sq and flip ties at each point.
  const SymbolicObj2 flip = make2(Complement2{make2(Complement2{sq})});
  // The NaN, negative, huge and tiny radii are there to make both fields agree on them, not to
  // describe a sensible shape.
  const std::vector<SymbolicObj2> objs = {
      make2(UnionR2{0, {a, b}}),
      make2(UnionR2{0, {sq, flip, sq}}),
      make2(UnionR2{0.5, {a, b, c}}),
      make2(UnionR2{2, {a, b, disc(1, {5, 0})}}),  // the blend of two reaches a far third
      make2(UnionR2{0.5, {b, b, b}}),
      make2(IntersectR2{0.5, {a, b, c}}),
      make2(IntersectR2{0, {sq, make2(Complement2{make2(Complement2{sq})})}}),
      make2(DifferenceR2{0, {sq, make2(Complement2{sq}), a}}),
      make2(DifferenceR2{0.7, {a, b, c, disc(0.2, {-3, 0})}}),
      make2(DifferenceR2{0, {a, a}}),
      make2(UnionR2{kNaN, {a, b, c}}),
      make2(UnionR2{-1, {a, b, c}}),
      make2(UnionR2{1e300, {a, b, c}}),
      make2(UnionR2{1e-300, {a, b, c}}),
      make2(Shell2{0, make2(UnionR2{0, {a, b}})}),
      make2(Shell2{-0.5, b}),
      make2(Outset2{-3, make2(UnionR2{0, {a, b}})}),
      make2(Outset2{kNaN, make2(UnionR2{0, {a, b}})}),
  };
  for (const SymbolicObj2& o : objs) {
    for (R x0 = -4; x0 < 6; x0 += 0.3) {
      // A box 0.05 wide can have a single member that decides the value, while one 3.0 wide takes
      // in several discs.
      for (R w : {0.05, 0.5, 3.0}) {
        ASSERT_TRUE(prunesExactly(o, box2(x0, -0.4, x0 + w, -0.4 + w), 10));
      }
    }
  }
}

// Transforms that flip, squash or turn the plane, and nest lists inside them.
TEST(RegionBoundAdversarial, Transforms) {
  // The three members lie apart, so which of them is nearest depends on where the transform sends
  // a point.
  const SymbolicObj2 list = make2(
      UnionR2{0, {disc(0.5, {-1, 0}), disc(0.5, {1, 0}), poly({{-2, -2}, {2, -2}, {0, -1}})}});
  // A factor of 0 divides coordinates by zero, and a NaN angle or shift gives NaN coordinates.
  // What is asked is that both fields agree bit for bit, whatever the value.
  const std::vector<SymbolicObj2> objs = {
      make2(Scale2{{-1, 1}, list}),        make2(Scale2{{-2, -0.5}, list}),
      make2(Scale2{{0, 1}, list}),         make2(Scale2{{1e-300, 1}, list}),
      make2(Scale2{{1e300, 1e300}, list}), make2(Rotate2{1e10, list}),
      make2(Rotate2{kNaN, list}),          make2(Rotate2{-0.0, list}),
      make2(Translate2{{1e300, 0}, list}), make2(Translate2{{kNaN, 0}, list}),
  };
  for (const SymbolicObj2& o : objs) {
    for (R x0 = -3; x0 < 3; x0 += 0.45) {
      for (R y0 = -3; y0 < 3; y0 += 0.9) {
        ASSERT_TRUE(prunesExactly(o, box2(x0, y0, x0 + 0.6, y0 + 0.6), 6)) << show(o);
      }
    }
  }
  const SymbolicObj3 list3 = make3(UnionR3{
      0.2,
      {ball(0.5, {-1, 0, 0}), ball(0.5, {1, 0, 0}), make3(Rect3R{0, {-2, -2, -2}, {2, -1, 2}})}});
  // The axis (0, 0, 0) has no direction to normalize, and in (1e-300, 1, 0) the square of the
  // first component underflows to 0. The extrusions of height 0 and -1 enclose no volume.
  const std::vector<SymbolicObj3> objs3 = {
      make3(Scale3{{-1, 1, -1}, list3}),
      make3(Scale3{{0, 1, 1}, list3}),
      make3(Rotate3{{1e8, -3, 0.5}, list3}),
      make3(Rotate3V{0.9, {0, 0, 0}, list3}),
      make3(Rotate3V{1e9, {1e-300, 1, 0}, list3}),
      make3(Shell3{0.1, make3(DifferenceR3{0, {list3, ball(1, {0, 0, 0})}})}),
      make3(ExtrudeR{0.3, make2(Scale2{{-1, 1}, list}), 1}),
      make3(ExtrudeR{0, poly({{0, 0}, {1, 0}, {1, 1}}), 0}),
      make3(ExtrudeR{0.5, poly({{0, 0}, {1, 0}, {1, 1}}), -1}),
      make3(ExtrudeOnEdgeOf{poly({{0, 0}, {0.3, 0}, {0, 0.3}}),
                            make2(UnionR2{0, {disc(1, {0, 0}), disc(1, {1.5, 0})}})}),
  };
  for (const SymbolicObj3& o : objs3) {
    for (R x0 = -3; x0 < 3; x0 += 0.7) {
      for (R z0 = -2; z0 < 2; z0 += 0.9) {
        ASSERT_TRUE(prunesExactly(o, box3({x0, -0.3, z0}, {x0 + 0.5, 0.2, z0 + 0.5}), 5))
            << show(o);
      }
    }
  }
}

// A random tree of every 2D kind at scale s, with radii and offsets near the members' sizes so
// that blends, ties and near misses are common.
SymbolicObj2 randomTree2(std::mt19937_64& rng, R s, int depth) {
  std::uniform_real_distribution<R> u(-1, 1);
  // At depth 0 the kinds are 0 to 2, the shapes without children, which ends the recursion.
  const int kind = static_cast<int>(rng() % (depth > 0 ? 10 : 3));
  auto sub = [&] { return randomTree2(rng, s, depth - 1); };
  auto list = [&] {
    std::vector<SymbolicObj2> ms;
    const int n = 2 + static_cast<int>(rng() % 3);
    // About one member in four repeats the one before it, which makes exact ties. The number is
    // drawn before the test for an empty list, so the first member uses one up as well.
    for (int k = 0; k < n; ++k) ms.push_back(rng() % 4 == 0 && !ms.empty() ? ms.back() : sub());
    return ms;
  };
  // About half of the lists are sharp; the others get a radius between 0 and s.
  const R r = rng() % 2 ? 0 : s * (u(rng) + 1) / 2;
  switch (kind) {
    case 0:
      // The radius runs from 0.1 * s to 1.1 * s, so it stays positive. The order in which function
      // arguments are evaluated is unspecified, so another compiler may draw different discs from
      // the same seed.
      return disc(s * (u(rng) + 1.2) / 2, {s * u(rng), s * u(rng)});
    case 1:
      // The lower corner lies between -2 * s and 0 and the upper between 0 and 2 * s, so the
      // rectangle is never inverted.
      return make2(RectR{rng() % 2 ? 0 : s * 0.1,
                         {s * u(rng) - s, s * u(rng) - s},
                         {s * u(rng) + s, s * u(rng) + s}});
    case 2: {
      std::vector<R2> pts;
      const int n = 3 + static_cast<int>(rng() % 5);
      for (int k = 0; k < n; ++k) pts.push_back({s * u(rng), s * u(rng)});
      return poly(pts);
    }
    case 3:
      return make2(UnionR2{r, list()});
    case 4:
      return make2(DifferenceR2{r, list()});
    case 5:
      return make2(IntersectR2{r, list()});
    case 6:
      return make2(Complement2{sub()});
    case 7:
      // Factors run from -2 to 2, so mirrored and strongly squashed children occur.
      return make2(Scale2{{u(rng) * 2, u(rng) * 2}, sub()});
    case 8:
      return make2(Rotate2{u(rng) * 4, sub()});
    default:
      return rng() % 2 ? make2(Shell2{s * (u(rng) + 1) / 4, sub()})
                       : make2(Outset2{s * u(rng) / 4, sub()});
  }
}

TEST(RegionBoundAdversarial, RandomTreesAtEveryScale) {
  std::mt19937_64 rng(23);
  std::uniform_real_distribution<R> u(-1, 1);
  // One generator runs through all the scales, so the trees differ from scale to scale, and adding
  // or removing a scale changes the trees of those after it.
  for (R s : {1e-300, 1e-160, 1e-5, 1.0, 1e5, 1e150, 1e200}) {
    for (int t = 0; t < 120; ++t) {
      const SymbolicObj2 o = randomTree2(rng, s, 3);
      // The half-width runs from s down to s / 1000.
      const R w = s * std::pow(10.0, -static_cast<int>(rng() % 4));
      const R cx = s * u(rng) * 1.5, cy = s * u(rng) * 1.5;
      ASSERT_TRUE(prunesExactly(o, box2(cx - w, cy - w, cx + w, cy + w), 8))
          << "scale " << s << " try " << t;
    }
  }
}

// The same for 3D trees, with extrusions of the 2D ones.
SymbolicObj3 randomTree3(std::mt19937_64& rng, R s, int depth) {
  std::uniform_real_distribution<R> u(-1, 1);
  // At depth 0 the kinds are 0 to 3. Kind 3, the extrusion, holds a 2D tree of depth 1, so even a
  // 3D leaf can contain a 2D list or transform.
  const int kind = static_cast<int>(rng() % (depth > 0 ? 12 : 4));
  auto sub = [&] { return randomTree3(rng, s, depth - 1); };
  auto list = [&] {
    std::vector<SymbolicObj3> ms;
    const int n = 2 + static_cast<int>(rng() % 3);
    for (int k = 0; k < n; ++k) ms.push_back(rng() % 4 == 0 && !ms.empty() ? ms.back() : sub());
    return ms;
  };
  const R r = rng() % 2 ? 0 : s * (u(rng) + 1) / 2;
  switch (kind) {
    case 0:
      return ball(s * (u(rng) + 1.2) / 2, {s * u(rng), s * u(rng), s * u(rng)});
    case 1:
      return make3(Rect3R{rng() % 2 ? 0 : s * 0.1,
                          {s * u(rng) - s, s * u(rng) - s, -s},
                          {s * u(rng) + s, s * u(rng) + s, s}});
    case 2:
      // The height runs from 0.5 * s to 2.5 * s and each radius from 0.1 * s to 2.1 * s, so the
      // solid may widen or narrow upwards.
      return make3(Cylinder{s * (u(rng) + 1.5), s * (u(rng) + 1.1), s * (u(rng) + 1.1)});
    case 3:
      return make3(ExtrudeR{r, randomTree2(rng, s, 1), s * (u(rng) + 1.5)});
    case 4:
      return make3(UnionR3{r, list()});
    case 5:
      return make3(DifferenceR3{r, list()});
    case 6:
      return make3(IntersectR3{r, list()});
    case 7:
      return make3(Complement3{sub()});
    case 8:
      return make3(Scale3{{u(rng) * 2, u(rng) * 2, u(rng) * 2}, sub()});
    case 9:
      return make3(Rotate3{{u(rng) * 4, u(rng) * 4, u(rng) * 4}, sub()});
    case 10:
      return make3(Rotate3V{u(rng) * 4, {u(rng), u(rng), u(rng)}, sub()});
    default:
      return rng() % 2 ? make3(Shell3{s * (u(rng) + 1) / 4, sub()})
                       : make3(Outset3{s * u(rng) / 4, sub()});
  }
}

TEST(RegionBoundAdversarial, RandomTreesAtEveryScale3) {
  std::mt19937_64 rng(29);
  std::uniform_real_distribution<R> u(-1, 1);
  for (R s : {1e-300, 1e-160, 1e-5, 1.0, 1e5, 1e150, 1e200}) {
    // 60 trees at 5^3 = 125 points each, against 120 trees at 9^2 = 81 points in the plane.
    for (int t = 0; t < 60; ++t) {
      const SymbolicObj3 o = randomTree3(rng, s, 3);
      const R w = s * std::pow(10.0, -static_cast<int>(rng() % 4));
      const R3 c{s * u(rng) * 1.5, s * u(rng) * 1.5, s * u(rng) * 1.5};
      ASSERT_TRUE(
          prunesExactly(o, box3({c.x - w, c.y - w, c.z - w}, {c.x + w, c.y + w, c.z + w}), 4))
          << "scale " << s << " try " << t;
    }
  }
}

// Whole meshes and outlines, where proven signs fill samples: grid points fall exactly on the
// outlines' vertices and edges, and blends of lists touch the cells' faces.
TEST(RegionFieldAdversarial, MeshesAndOutlinesAtGridPoints) {
  const SymbolicObj2 steps =
      poly({{0, 0}, {4, 0}, {4, 1}, {3, 1}, {3, 2}, {2, 2}, {2, 3}, {1, 3}, {1, 4}, {0, 4}});
  // The two diagonals cross at (2, 2), where the outline has no vertex of its own.
  const SymbolicObj2 bow = poly({{0, 0}, {4, 4}, {4, 0}, {0, 4}});
  const SymbolicObj2 cw = poly({{0, 0}, {0, 4}, {2, 2}, {4, 4}, {4, 0}});
  const std::vector<SymbolicObj2> flat = {
      steps,
      bow,
      cw,
      make2(DifferenceR2{0.5, {make2(RectR{0, {-1, -1}, {5, 5}}), steps, bow}}),
      make2(UnionR2{1, {disc(1, {0, 0}), disc(1, {2, 0}), disc(1, {1, 1.75})}}),
      make2(Shell2{0.25, make2(UnionR2{0, {steps, make2(Scale2{{-1, -1}, cw})}})}),
  };
  for (const SymbolicObj2& o : flat) {
    for (R res : {0.25, 0.5, 0.3}) {
      Bounds2 box = getBox2(o);
      // The field and the box come back as a pair and belong together: the reference and the
      // pruned fields are all built from this f and sampled over grown.
      auto [f, grown] = rebound2(getSorvane2(o), box.first, box.second);
      // Cells of 8 * res span several samples a side, while those of res below are as small as the
      // sampling step, which puts many more cell borders among the samples.
      const Field2 pruned = regionField2(f, grown, 8 * res, res);
      const Field2 tight = regionField2(f, grown, res, res);
      auto a = getContour(grown.first, grown.second, res, f);
      for (const Field2& g : {pruned, tight}) {
        auto b = getContour(grown.first, grown.second, res, g);
        // Sizes are asserted before the points, since the loops index both results by the sizes of
        // a.
        ASSERT_EQ(a.size(), b.size()) << show(o);
        for (std::size_t i = 0; i < a.size(); ++i) {
          ASSERT_EQ(a[i].size(), b[i].size());
          for (std::size_t k = 0; k < a[i].size(); ++k) {
            // Points are compared by position in the list, so the outlines must also come in the
            // same order with the same starting points.
            ASSERT_TRUE(testing::same(a[i][k].x, b[i][k].x));
            ASSERT_TRUE(testing::same(a[i][k].y, b[i][k].y));
          }
        }
      }
    }
  }
  const std::vector<SymbolicObj3> solids = {
      make3(ExtrudeR{0, steps, 2}),
      make3(ExtrudeR{0.5, bow, 2}),
      make3(UnionR3{0.75,
                    {ball(1, {0, 0, 0}), ball(1, {2, 0, 0}), ball(1, {1, 1.5, 0.5}),
                     make3(Rect3R{0, {-1, -1, -2}, {3, 3, -1}})}}),
      make3(DifferenceR3{0.25,
                         {make3(Rect3R{0, {0, 0, 0}, {4, 4, 2}}),
                          make3(Translate3{{0, 0, -1}, make3(ExtrudeR{0, cw, 4})})}}),
      make3(Rotate3{{0.5, 0, 0.25}, make3(ExtrudeR{0, make2(Scale2{{-1, 2}, steps}), 1})}),
      make3(Shell3{0.2,
                   make3(IntersectR3{
                       0.3, {ball(1.5, {0, 0, 0}), make3(Rect3R{0, {-1, -1, -1}, {1, 1, 1}})}})}),
  };
  for (const SymbolicObj3& o : solids) {
    for (R res : {0.25, 0.2}) {
      Bounds3 box = getBox3(o);
      auto [f, grown] = rebound3(getSorvane3(o), box.first, box.second);
      const TriangleMesh full = getMesh(grown.first, grown.second, res, f);
      // Two empty meshes would have equal hashes, so the reference must first be shown to hold
      // triangles.
      ASSERT_GT(full.size(), 10u);
      for (R cell : {4 * res, res}) {
        const Field3 g = regionField3(f, grown, cell, res);
        ASSERT_EQ(meshHash(full), meshHash(getMesh(grown.first, grown.second, res, g)))
            << show(o) << " res " << res << " cell " << cell;
      }
    }
  }
}

}  // namespace
}  // namespace sorvane
