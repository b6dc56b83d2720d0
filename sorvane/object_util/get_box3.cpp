// Bounding boxes of 3D objects, from the tree alone; extrusions sample their functions.
#include <cmath>
#include <limits>

#include "sorvane/object_util/box_util.hpp"
#include "sorvane/object_util/get_box.hpp"

namespace sorvane {
namespace detail {
namespace {

// Computes axis-aligned boxes of 3D objects by walking the object tree. getBox3 enters box3 at
// level 1; box3 checks the level and visits the node with Box3, which calls box3 for solid
// sub-objects and box2 for flat profiles and paths, one level deeper. Extrusions whose height,
// scale or offset is a function call it at evenly spaced samples, and some of these ranges are
// then widened by a margin. Such boxes therefore depend on what the samples happen to hit.
constexpr R kInf = std::numeric_limits<R>::infinity();

// One side pair of exactly equal values is enough, so a plate without thickness is flat even when
// it is wide.
bool flat(const Bounds3& b) {
  return b.first.x == b.second.x || b.first.y == b.second.y || b.first.z == b.second.z;
}

// The eleven sample fractions k/10.
R fraction(int k) { return static_cast<R>(k) / 10; }

// Being flat, this result is skipped by a union above it.
Bounds3 zeroBox() { return {{0, 0, 0}, {0, 0, 0}}; }

// Moves every side outward by d; a negative d moves them inward.
Bounds3 grow(const Bounds3& b, R d) {
  return {{b.first.x - d, b.first.y - d, b.first.z - d},
          {b.second.x + d, b.second.y + d, b.second.z + d}};
}

// The reach of a profile turned about its origin: the farthest corner of its box.
R turnedReach(const Bounds2& b) {
  // The larger absolute value per axis gives the farthest corner: x in -3..1 and y in 0..4 give mx
  // = 3, my = 4 and a reach of 5.
  R mx = plainMax(std::fabs(b.first.x), std::fabs(b.second.x));
  R my = plainMax(std::fabs(b.first.y), std::fabs(b.second.y));
  return std::sqrt(mx * mx + my * my);
}

Bounds3 extrudeRMBox(const ExtrudeRM& o, int depth) {
  auto [p1, p2] = box2(o.profile, depth + 1);
  R h;
  // Alternative 0 is a constant height. The function is sampled on an 11 by 11 grid over the
  // profile's box, so it may be called at points outside the profile itself.
  if (o.height.index() == 0) {
    h = std::get<0>(o.height);
  } else {
    const FnR2R& g = std::get<1>(o.height);
    std::optional<Extent> hs;
    for (int i = 0; i <= 10; ++i) {
      for (int j = 0; j <= 10; ++j) {
        R v = g({p1.x + fraction(i) * (p2.x - p1.x), p1.y + fraction(j) * (p2.y - p1.y)});
        if (hs) {
          hs->add(v);
        } else {
          hs.emplace(v);
        }
      }
    }
    // The top is raised by a fifth of the sampled range: heights from 3 to 5 give 5 + 0.2 * 2 =
    // 5.4. A height that samples as constant gets no margin.
    h = hs->hi + 0.2 * (hs->hi - hs->lo);
  }
  R zs[11];
  // These heights feed both scale and translate, so h must be settled first.
  for (int k = 0; k <= 10; ++k) zs[k] = h * fraction(k);
  R s = 1.0;
  if (o.scale) {
    // The sign is dropped, as a negative scale mirrors the profile but reaches equally far. The
    // largest sampled size is used for the whole height.
    s = std::fabs((*o.scale)(zs[0]));
    for (int k = 1; k <= 10; ++k) s = plainMax(s, std::fabs((*o.scale)(zs[k])));
  }
  R x1, y1, x2, y2;
  if (o.twist) {
    // The twist itself is not evaluated: a square around the circle of the farthest profile
    // distance holds the scaled profile at any angle.
    R r = s * getDist2({0, 0}, o.profile);
    x1 = -r, y1 = -r, x2 = r, y2 = r;
  } else {
    // Both the plain and the scaled side are considered, so the box always includes the unscaled
    // profile. With s = 3, sides 1 and 2 become 1 and 6.
    x1 = plainMin(p1.x, s * p1.x);
    y1 = plainMin(p1.y, s * p1.y);
    x2 = plainMax(p2.x, s * p2.x);
    y2 = plainMax(p2.y, s * p2.y);
  }
  Extent tx(0), ty(0);
  if (o.translate) {
    R2 t = (*o.translate)(zs[0]);
    // The samples replace the initial zero rather than extend it, so an offset that stays between
    // 2 and 3 shifts the box instead of stretching it back.
    tx = Extent(t.x), ty = Extent(t.y);
    for (int k = 1; k <= 10; ++k) {
      t = (*o.translate)(zs[k]);
      tx.add(t.x), ty.add(t.y);
    }
  }
  return {{x1 + tx.lo, y1 + ty.lo, 0}, {x2 + tx.hi, y2 + ty.hi, h}};
}

// A profile that turns in its own plane may reach anywhere within its farthest
// corner of the sweep's offset, so a turning profile widens the box to hold
// that disc.
Bounds3 rotateExtrudeBox(const RotateExtrude& o, int depth) {
  Bounds2 pb = box2(o.profile, depth + 1);
  auto [p1, p2] = pb;
  // Just a constant rotate equal to 0 counts as unturned. A function is taken as turning without
  // being called.
  const bool turned = !(o.rotate.index() == 0 && std::get<0>(o.rotate) == 0);
  const R reach = turned ? turnedReach(pb) : 0;
  if (o.translate.index() == 0) {
    R2 t = std::get<0>(o.translate);
    // Covers the profile both in place and moved by the full t, whichever sign t has: p2.x = 3
    // gives r = 5 for t.x = 2 and r = 3 for t.x = -2.
    R r = plainMax(p2.x, p2.x + t.x);
    R z1 = plainMin(p1.y, p1.y + t.y);
    R z2 = plainMax(p2.y, p2.y + t.y);
    if (turned) {
      r = plainMax(r, plainMax(reach, reach + t.x));
      z1 = plainMin(z1, plainMin(-reach, -reach + t.y));
      z2 = plainMax(z2, plainMax(reach, reach + t.y));
    }
    return {{-r, -r, z1}, {r, r, z2}};
  }
  const FnRR2& f = std::get<1>(o.translate);
  // Sample angles k * T / 10 in degrees.
  auto sample = [&](int k) { return f((static_cast<R>(k) * o.totalAngle) / 10); };
  R2 t = sample(0);
  Extent tx(t.x), ty(t.y);
  for (int k = 1; k <= 10; ++k) {
    t = sample(k);
    tx.add(t.x), ty.add(t.y);
  }
  R m = tx.hi;
  // A positive largest offset gets a tenth more: 2 becomes 2.2. Otherwise, with p1.x = 2, an m of
  // -1 is used as it is and shrinks the radius, while -3 would carry the inner side past the axis
  // and counts as 0.
  R e = m > 0 ? 1.1 * m : (m < -p1.x ? 0 : m);
  R spread = ty.hi - ty.lo;
  // The height range is widened by a tenth of its spread at both ends: offsets from 1 to 3 become
  // 0.8 to 3.2.
  R lowShift = ty.lo - 0.1 * spread;
  R highShift = ty.hi + 0.1 * spread;
  if (!turned)
    return {{-(p2.x + e), -(p2.x + e), p1.y + lowShift}, {p2.x + e, p2.x + e, p2.y + highShift}};
  R r = plainMax(plainMax(std::fabs(p2.x), std::fabs(p1.y)), std::fabs(p2.y)) + e;
  r = plainMax(r, reach + e);
  // The turned profile may reach as far down as up, so reach is applied in both directions before
  // the shifts.
  R z1 = plainMin(p1.y + lowShift, -reach + lowShift);
  R z2 = plainMax(p2.y + highShift, reach + highShift);
  return {{-r, -r, z1}, {r, r, z2}};
}

// Visitor for the box of one solid; depth is the level of that solid, and the extrusion helpers
// receive it unchanged and add 1 themselves.
struct Box3 {
  int depth;

  Bounds3 operator()(const Rect3R& o) const { return {o.lo, o.hi}; }
  Bounds3 operator()(const Sphere& o) const { return {{-o.r, -o.r, -o.r}, {o.r, o.r, o.r}}; }
  Bounds3 operator()(const Cylinder& o) const {
    // The wider end decides both x and y; the solid stands on z = 0.
    R r = plainMax(o.r1, o.r2);
    return {{-r, -r, 0}, {r, r, o.h}};
  }
  Bounds3 operator()(const Complement3&) const {
    return {{-kInf, -kInf, -kInf}, {kInf, kInf, kInf}};
  }
  Bounds3 operator()(const UnionR3& o) const {
    std::optional<Extent> x1, y1, z1, x2, y2, z2;
    for (const auto& m : o.objs) {
      Bounds3 b = box3(m, depth + 1);
      // As in 2D, flat members do not count, and a union with no others throws.
      if (flat(b)) continue;
      if (!x1) {
        x1.emplace(b.first.x), y1.emplace(b.first.y), z1.emplace(b.first.z);
        x2.emplace(b.second.x), y2.emplace(b.second.y), z2.emplace(b.second.z);
      } else {
        x1->add(b.first.x), y1->add(b.first.y), z1->add(b.first.z);
        x2->add(b.second.x), y2->add(b.second.y), z2->add(b.second.z);
      }
    }
    if (!x1) throwEmptyBoxList();
    return {{x1->lo - o.r, y1->lo - o.r, z1->lo - o.r}, {x2->hi + o.r, y2->hi + o.r, z2->hi + o.r}};
  }
  Bounds3 operator()(const DifferenceR3& o) const {
    if (o.objs.empty()) throwNoFirstMember();
    return box3(o.objs[0], depth + 1);
  }
  Bounds3 operator()(const IntersectR3& o) const {
    if (o.objs.empty()) throwEmptyBoxList();
    Bounds3 b = box3(o.objs[0], depth + 1);
    Extent x1(b.first.x), y1(b.first.y), z1(b.first.z);
    Extent x2(b.second.x), y2(b.second.y), z2(b.second.z);
    for (std::size_t i = 1; i < o.objs.size(); ++i) {
      b = box3(o.objs[i], depth + 1);
      x1.add(b.first.x), y1.add(b.first.y), z1.add(b.first.z);
      x2.add(b.second.x), y2.add(b.second.y), z2.add(b.second.z);
    }
    // Members that merely touch count as disjoint: x ranges 0..1 and 1..2 give 1 < 1, which is
    // false. The negated form also sends a NaN side to the zero box.
    if (!(y1.hi < y2.lo) || !(x1.hi < x2.lo) || !(z1.hi < z2.lo)) return zeroBox();
    return {{x1.hi, y1.hi, z1.hi}, {x2.lo, y2.lo, z2.lo}};
  }
  Bounds3 operator()(const Translate3& o) const {
    Bounds3 b = box3(o.obj, depth + 1);
    return {b.first + o.offset, b.second + o.offset};
  }
  Bounds3 operator()(const Scale3& o) const {
    auto [a, b] = box3(o.obj, depth + 1);
    R3 s = o.factors;
    // The products are sorted per axis because a negative factor exchanges low and high.
    return {{plainMin(s.x * a.x, s.x * b.x), plainMin(s.y * a.y, s.y * b.y),
             plainMin(s.z * a.z, s.z * b.z)},
            {plainMax(s.x * a.x, s.x * b.x), plainMax(s.y * a.y, s.y * b.y),
             plainMax(s.z * a.z, s.z * b.z)}};
  }
  // A cube about the origin that holds the object in every orientation.
  Bounds3 turnedCube(const SymbolicObj3& obj) const {
    auto [a, b] = box3(obj, depth + 1);
    R m = std::fabs(a.x);
    for (R v : {b.x, a.y, b.y, a.z, b.z}) m = plainMax(m, std::fabs(v));
    // The box fits in a cube of half side m, whose corners lie sqrt(3) * m from the origin. No
    // rotation moves a point farther out, so the angles are not needed; m = 2 gives d of about
    // 3.46.
    R d = std::sqrt(3.0) * m;
    return {{-d, -d, -d}, {d, d, d}};
  }
  Bounds3 operator()(const Rotate3& o) const { return turnedCube(o.obj); }
  Bounds3 operator()(const Rotate3V& o) const { return turnedCube(o.obj); }
  Bounds3 operator()(const Outset3& o) const { return grow(box3(o.obj, depth + 1), o.d); }
  Bounds3 operator()(const Shell3& o) const { return grow(box3(o.obj, depth + 1), o.w / 2); }
  Bounds3 operator()(const EmbedBoxedObj3& o) const { return o.boxed.second; }
  Bounds3 operator()(const ExtrudeR& o) const {
    auto [a, b] = box2(o.profile, depth + 1);
    return {{a.x, a.y, 0}, {b.x, b.y, o.h}};
  }
  Bounds3 operator()(const ExtrudeRotateR&) const {
    throw Error("ExtrudeRotateR implementation incomplete!");
  }
  Bounds3 operator()(const ExtrudeRM& o) const { return extrudeRMBox(o, depth); }
  Bounds3 operator()(const RotateExtrude& o) const { return rotateExtrudeBox(o, depth); }
  // The profile's largest u is how far outside the path's outline the solid
  // reaches, whatever the profile's shape: every x and y side grows by it.
  Bounds3 operator()(const ExtrudeOnEdgeOf& o) const {
    auto [a1, a2] = box2(o.profile, depth + 1);
    auto [p1, p2] = box2(o.path, depth + 1);
    // The profile's y range becomes the z range. A profile lying wholly at negative x gives e = 0,
    // so the path's box is not shrunk; a largest x of 2 turns a path side range 0..10 into -2..12.
    R e = plainMax(a2.x, 0);
    return {{p1.x - e, p1.y - e, a1.y}, {p2.x + e, p2.y + e, a2.y}};
  }
};

}  // namespace

// Recursion into solids comes back through here, so the depth check runs before each visit. Level
// 2000 still passes and 2001 throws.
Bounds3 box3(const SymbolicObj3& obj, int depth) {
  checkBoxDepth(depth);
  return visit(Box3{depth}, obj);
}

}  // namespace detail

Bounds3 getBox3(const SymbolicObj3& obj) { return detail::box3(obj, 1); }

}  // namespace sorvane
