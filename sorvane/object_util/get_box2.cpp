// Bounding boxes and distance bounds of 2D objects, from the tree alone.
#include <cmath>
#include <limits>

#include "sorvane/object_util/box_util.hpp"
#include "sorvane/object_util/get_box.hpp"

namespace sorvane {
namespace detail {
namespace {

// Computes axis-aligned boxes and farthest-distance bounds of 2D objects by walking the object
// tree, without evaluating a field. getBox2 and getDist2 start at level 1; box2 and dist2 check
// the level, then visit the node with Box2 or Dist2, whose operators call back into box2 or dist2
// for sub-objects one level deeper. Dist2 has direct rules for some shapes and falls back to the
// node's box for the rest.
constexpr R kInf = std::numeric_limits<R>::infinity();

// Equality on either axis is exact, so a very thin box still counts as solid. An infinite box is
// not flat, since -kInf and kInf differ.
bool flat(const Bounds2& b) { return b.first.x == b.second.x || b.first.y == b.second.y; }

// Visitor for the box of one node. depth is that node's own level, so sub-objects are asked for at
// depth + 1.
struct Box2 {
  int depth;

  Bounds2 operator()(const RectR& o) const { return {o.lo, o.hi}; }
  Bounds2 operator()(const Circle& o) const { return {{-o.r, -o.r}, {o.r, o.r}}; }
  Bounds2 operator()(const PolygonR& o) const {
    if (o.points.empty()) throwEmptyBoxList();
    Extent x(o.points[0].x), y(o.points[0].y);
    for (std::size_t i = 1; i < o.points.size(); ++i) {
      x.add(o.points[i].x);
      y.add(o.points[i].y);
    }
    return {{x.lo, y.lo}, {x.hi, y.hi}};
  }
  // Infinite sides drop out of an intersection, where the finite sides of the other members win.
  Bounds2 operator()(const Complement2&) const { return {{-kInf, -kInf}, {kInf, kInf}}; }
  Bounds2 operator()(const UnionR2& o) const {
    std::optional<Extent> x1, y1, x2, y2;
    for (const auto& m : o.objs) {
      Bounds2 b = box2(m, depth + 1);
      // Flat members are skipped so that a zero box cannot stretch the union to the origin. If
      // only flat ones exist, x1 stays unset and the union throws as an empty one does.
      if (flat(b)) continue;
      if (!x1) {
        x1.emplace(b.first.x), y1.emplace(b.first.y);
        x2.emplace(b.second.x), y2.emplace(b.second.y);
      } else {
        x1->add(b.first.x), y1->add(b.first.y);
        x2->add(b.second.x), y2->add(b.second.y);
      }
    }
    if (!x1) throwEmptyBoxList();
    return {{x1->lo - o.r, y1->lo - o.r}, {x2->hi + o.r, y2->hi + o.r}};
  }
  Bounds2 operator()(const DifferenceR2& o) const {
    if (o.objs.empty()) throwNoFirstMember();
    // Cutting the other members away cannot reach past the first, so they are not visited.
    return box2(o.objs[0], depth + 1);
  }
  Bounds2 operator()(const IntersectR2& o) const {
    if (o.objs.empty()) throwEmptyBoxList();
    Bounds2 b = box2(o.objs[0], depth + 1);
    Extent x1(b.first.x), y1(b.first.y), x2(b.second.x), y2(b.second.y);
    for (std::size_t i = 1; i < o.objs.size(); ++i) {
      b = box2(o.objs[i], depth + 1);
      x1.add(b.first.x), y1.add(b.first.y), x2.add(b.second.x), y2.add(b.second.y);
    }
    // x1 and y1 hold the low sides, x2 and y2 the high ones; the overlap runs from the largest low
    // to the smallest high. With r = 0, x ranges 0..4 and 1..6 give 1..4.
    return {{x1.hi - o.r, y1.hi - o.r}, {x2.lo + o.r, y2.lo + o.r}};
  }
  Bounds2 operator()(const Translate2& o) const {
    Bounds2 b = box2(o.obj, depth + 1);
    // The result stays flat, so a union above still skips it.
    if (flat(b)) return {{0, 0}, {0, 0}};
    return {b.first + o.offset, b.second + o.offset};
  }
  Bounds2 operator()(const Scale2& o) const {
    auto [a, b] = box2(o.obj, depth + 1);
    R sx = o.factors.x, sy = o.factors.y;
    // A negative factor swaps the sides: 1..3 scaled by -2 gives -2 and -6, which are reordered to
    // -6..-2.
    return {{plainMin(sx * a.x, sx * b.x), plainMin(sy * a.y, sy * b.y)},
            {plainMax(sx * a.x, sx * b.x), plainMax(sy * a.y, sy * b.y)}};
  }
  Bounds2 operator()(const Rotate2& o) const {
    auto [a, b] = box2(o.obj, depth + 1);
    R s = std::sin(o.angle), c = std::cos(o.angle);
    // A turn can make any corner the extreme one, so all four are turned and measured again.
    const R2 corners[4] = {{a.x, a.y}, {a.x, b.y}, {b.x, a.y}, {b.x, b.y}};
    auto turn = [&](R2 p) { return R2{p.x * c - p.y * s, p.x * s + p.y * c}; };
    R2 t = turn(corners[0]);
    Extent x(t.x), y(t.y);
    for (int i = 1; i < 4; ++i) {
      t = turn(corners[i]);
      x.add(t.x), y.add(t.y);
    }
    return {{x.lo, y.lo}, {x.hi, y.hi}};
  }
  static Bounds2 grow(Bounds2 b, R d) {
    return {{b.first.x - d, b.first.y - d}, {b.second.x + d, b.second.y + d}};
  }
  Bounds2 operator()(const Outset2& o) const { return grow(box2(o.obj, depth + 1), o.d); }
  Bounds2 operator()(const Shell2& o) const { return grow(box2(o.obj, depth + 1), o.w / 2); }
  Bounds2 operator()(const EmbedBoxedObj2& o) const { return o.boxed.second; }
};

R dist2(R2 p, const SymbolicObj2& obj, int depth);

// The distance from p to the corner of the object's box farthest from it.
R farthestCorner(R2 p, const SymbolicObj2& obj, int depth) {
  auto [a, b] = box2(obj, depth);
  // The farther side on each axis is picked separately; together they name the farthest corner.
  R dx = plainMax(std::fabs(a.x - p.x), std::fabs(b.x - p.x));
  R dy = plainMax(std::fabs(a.y - p.y), std::fabs(b.y - p.y));
  return std::sqrt(dx * dx + dy * dy);
}

// Visitor for the distance bound of one node. self is the same node as the visited alternative,
// kept so that the fallback can ask for its box.
struct Dist2 {
  R2 p;
  const SymbolicObj2& self;
  int depth;

  R operator()(const Circle& o) const { return norm(p) + o.r; }
  R operator()(const PolygonR& o) const {
    if (o.points.empty()) throwEmptyBoxList();
    R m = norm(p - o.points[0]);
    for (std::size_t i = 1; i < o.points.size(); ++i) m = plainMax(m, norm(p - o.points[i]));
    return m + o.r;
  }
  R operator()(const Complement2&) const { return kInf; }
  // Shared by unions and intersections. One infinite member bound, as from Complement2, makes the
  // result infinite in both.
  R largest(R r, const std::vector<SymbolicObj2>& objs) const {
    if (objs.empty()) throwEmptyBoxList();
    R m = dist2(p, objs[0], depth + 1);
    for (std::size_t i = 1; i < objs.size(); ++i) m = plainMax(m, dist2(p, objs[i], depth + 1));
    return m + r;
  }
  R operator()(const UnionR2& o) const { return largest(o.r, o.objs); }
  R operator()(const IntersectR2& o) const { return largest(o.r, o.objs); }
  R operator()(const DifferenceR2& o) const {
    if (o.objs.empty()) throwNoFirstMember();
    return dist2(p, o.objs[0], depth + 1) + o.r;
  }
  // Shifting p back replaces shifting the object: a circle with r = 1 moved by (3, 0) is at most 3
  // + 1 = 4 from the origin.
  R operator()(const Translate2& o) const { return dist2(p - o.offset, o.obj, depth + 1); }
  template <class Other>
  R operator()(const Other&) const {
    // Passes depth, not depth + 1, because the box is that of this same node.
    return farthestCorner(p, self, depth);
  }
};

R dist2(R2 p, const SymbolicObj2& obj, int depth) {
  checkBoxDepth(depth);
  return visit(Dist2{p, obj, depth}, obj);
}

}  // namespace

Bounds2 box2(const SymbolicObj2& obj, int depth) {
  checkBoxDepth(depth);
  return visit(Box2{depth}, obj);
}

}  // namespace detail

Bounds2 getBox2(const SymbolicObj2& obj) { return detail::box2(obj, 1); }

R getDist2(R2 p, const SymbolicObj2& obj) { return detail::dist2(p, obj, 1); }

}  // namespace sorvane
