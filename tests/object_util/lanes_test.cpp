// Tests of batch evaluation on each vector width the CPU has: every value the same bits as the
// field's point by point evaluation.
#include "sorvane/object_util/lanes.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "sorvane/object_util/get_sorvane.hpp"
#include "sorvane/object_util/polygon_field.hpp"
#include "sorvane/object_util/region_field.hpp"
#include "test_util.hpp"

namespace sorvane {
namespace {

using detail::Width;
using testing::kInf;
using testing::kNaN;

// The widths this CPU has, narrowest first.
std::vector<Width> widths() {
  std::vector<Width> ws;
  for (Width w : {Width::kGeneric, Width::kAvx2, Width::kAvx512})
    if (w <= detail::widestWidth()) ws.push_back(w);
  return ws;
}

// Puts the widest width back when a test ends.
struct WidthScope {
  explicit WidthScope(Width w) { EXPECT_EQ(w, detail::forceBatchWidth(w)); }
  ~WidthScope() { detail::forceBatchWidth(detail::widestWidth()); }
};

// Coordinates that meet the kernels' edge cases: zeros of both signs, NaN with payloads and
// signs, infinities, subnormals, huge values, and values at the shapes' faces and blend edges.
const R kOdd[] = {0.0,
                  -0.0,
                  kNaN,
                  -kNaN,
                  std::bit_cast<R>(std::uint64_t{0x7ff0000000000123}),  // signalling NaN
                  std::bit_cast<R>(std::uint64_t{0xfff8000000000456}),
                  kInf,
                  -kInf,
                  5e-324,
                  -2.2e-308,
                  1e300,
                  -1e300,
                  1,
                  -1,
                  0.5,
                  1.25,
                  0.3,
                  2};

// Points along rows as the grid samplers give them, random points, and points with odd
// coordinates, in one list.
template <class P>
std::vector<P> points() {
  std::vector<P> ps;
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<R> u(-3, 3);
  auto add = [&](R x, R y, R z) {
    if constexpr (std::is_same_v<P, R2>)
      ps.push_back({x, y});
    else
      ps.push_back({x, y, z});
  };
  for (int j = 0; j < 9; ++j)
    for (int i = 0; i < 70; ++i) add(-3 + i * (6.0 / 69), -2 + j * 0.5, 0.25 * j - 1);
  for (int i = 0; i < 1500; ++i) add(u(rng), u(rng), u(rng));
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kOdd) - 1);
  for (int i = 0; i < 1500; ++i) {
    R c[3] = {u(rng), u(rng), u(rng)};
    c[i % 3] = kOdd[pick(rng)];
    if (i % 5 == 0) c[(i + 1) % 3] = kOdd[pick(rng)];
    add(c[0], c[1], c[2]);
  }
  return ps;
}

// The same bits, or both NaN: where two NaNs meet in a sum or a product, which one comes out
// depends on the order of the operands the compiler chose, in scalar code as well.
bool sameValue(R a, R b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// Compares f's rows, in runs of varied length, with f point by point.
template <class P>
void expectRowsMatchPoints(const FieldHandle<P>& f, const std::vector<P>& ps) {
  std::vector<R> rows(ps.size());
  const std::size_t runs[] = {1, 2, 3, 7, 8, 9, 15, 63, 64, 65, 130, 256};
  std::size_t r = 0;
  for (std::size_t off = 0; off < ps.size(); ++r) {
    const std::size_t n = std::min(runs[r % std::size(runs)], ps.size() - off);
    f.evalBatch(ps.data() + off, rows.data() + off, n);
    off += n;
  }
  int shown = 0;
  for (std::size_t i = 0; i < ps.size(); ++i) {
    const R one = f(ps[i]);
    if (!sameValue(one, rows[i]) && shown++ < 5)
      ADD_FAILURE() << "point " << i << ": " << one << " point by point, " << rows[i]
                    << " in a row";
  }
}

const SymbolicObj2 kCircle = make2(Circle{1});
const SymbolicObj2 kRect = make2(RectR{0, {-1, -0.5}, {1, 0.5}});
const SymbolicObj2 kRoundRect = make2(RectR{0.4, {-1, -0.5}, {1, 0.5}});
// A notched outline with a repeated vertex (an edge of zero length) and a horizontal edge.
const SymbolicObj2 kNotch =
    make2(PolygonR{0, {{-2, -1}, {2, -1}, {2, 1.5}, {0, 0.5}, {0, 0.5}, {-2, 1.5}}});

std::vector<std::pair<std::string, SymbolicObj2>> shapes2() {
  return {
      {"circle", kCircle},
      {"rect", kRect},
      {"rounded rect", kRoundRect},
      {"notch", kNotch},
      {"triangle", make2(PolygonR{0, {{0, 0}, {1, 0}, {0, 1}}})},
      {"one vertex", make2(PolygonR{0, {{1, 1}}})},
      {"union", make2(UnionR2{0, {kCircle, kRect, kNotch}})},
      {"rounded union of four",
       make2(UnionR2{0.5, {kCircle, kRect, kNotch, make2(Translate2{{0.5, 0}, kCircle})}})},
      {"rounded difference", make2(DifferenceR2{0.3, {kRoundRect, kCircle}})},
      {"rounded intersection", make2(IntersectR2{0.3, {kNotch, kCircle, kRect}})},
      {"equal members", make2(UnionR2{0.2, {kRect, kRect}})},
      {"transforms",
       make2(Rotate2{0.7, make2(Scale2{{-2, 0.5}, make2(Translate2{{0.3, -0.2}, kNotch})})})},
      {"complement, outset, shell",
       make2(Shell2{0.2, make2(Outset2{0.1, make2(Complement2{kRoundRect})})})},
      {"caller's field",
       make2(UnionR2{0.3,
                     {kCircle, make2(EmbedBoxedObj2{{Field2([](R2 p) { return p.x - 0.5; }),
                                                     Bounds2{{0, 0}, {1, 1}}}})}})},
  };
}

// The benchmark scene: a rounded union of a box and a ball, less a cylinder, turned.
SymbolicObj3 scene() {
  SymbolicObj3 box = make3(Rect3R{0, {-1, -1, -1}, {1, 1, 1}});
  SymbolicObj3 blob = make3(UnionR3{0.3, {box, make3(Sphere{1.25})}});
  SymbolicObj3 hole = make3(Translate3{{0, 0, -2}, make3(Cylinder{4, 0.5, 0.5})});
  return make3(Rotate3{{0.3, 0.4, 0.5}, make3(DifferenceR3{0, {blob, hole}})});
}

std::vector<std::pair<std::string, SymbolicObj3>> shapes3() {
  const SymbolicObj3 ball = make3(Sphere{1.25});
  const SymbolicObj3 box = make3(Rect3R{0, {-1, -1, -1}, {1, 1, 1}});
  const SymbolicObj3 roundBox = make3(Rect3R{0.4, {-1, -1, -1}, {1, 1, 1}});
  SymbolicObj3 deep = ball;
  for (int i = 0; i < 60; ++i) deep = make3(Translate3{{0.01, 0, 0}, deep});
  return {
      {"scene", scene()},
      {"rounded box", roundBox},
      {"cone", make3(Cylinder{2, 1, 0.25})},
      {"rounded union of three", make3(UnionR3{0.5, {box, ball, make3(Cylinder{3, 0.5, 0.5})}})},
      {"rounded intersection", make3(IntersectR3{0.2, {roundBox, ball}})},
      {"difference of three", make3(DifferenceR3{0, {roundBox, ball, make3(Sphere{0.5})}})},
      {"equal members", make3(UnionR3{0.3, {box, box, box}})},
      {"transforms",
       make3(Rotate3V{0.9,
                      {1, 2, 3},
                      make3(Scale3{{1.5, -0.5, 2}, make3(Translate3{{0.1, 0.2, 0.3}, box})})})},
      {"zero scale", make3(Scale3{{0, 1, 1}, ball})},
      {"complement, outset, shell",
       make3(Shell3{0.2, make3(Outset3{0.1, make3(Complement3{roundBox})})})},
      {"extrusion", make3(ExtrudeR{0, kNotch, 1})},
      {"rounded extrusion", make3(ExtrudeR{0.3, kRoundRect, 1})},
      {"edge sweep", make3(ExtrudeOnEdgeOf{make2(Circle{0.3}), kNotch})},
      {"sweep in a list",
       make3(UnionR3{0.2,
                     {box, make3(RotateExtrude{270, 0.1, R2{0, 0}, R{0},
                                               make2(Translate2{{1.5, 0}, kCircle})})}})},
      {"deep", deep},
  };
}

TEST(Lanes, WidthsAreCappedAtTheCpus) {
  WidthScope scope(Width::kGeneric);
  EXPECT_EQ(Width::kGeneric, detail::batchWidth());
  EXPECT_EQ(detail::widestWidth(), detail::forceBatchWidth(Width::kAvx512));
  EXPECT_EQ(detail::widestWidth(), detail::batchWidth());
}

TEST(Lanes, EveryWidthGivesThePointValues2) {
  const std::vector<R2> ps = points<R2>();
  for (Width w : widths()) {
    WidthScope scope(w);
    for (const auto& [name, obj] : shapes2()) {
      SCOPED_TRACE(std::string(detail::widthName(w)) + ": " + name);
      expectRowsMatchPoints(getSorvane2(obj), ps);
    }
  }
}

TEST(Lanes, EveryWidthGivesThePointValues3) {
  const std::vector<R3> ps = points<R3>();
  for (Width w : widths()) {
    WidthScope scope(w);
    for (const auto& [name, obj] : shapes3()) {
      SCOPED_TRACE(std::string(detail::widthName(w)) + ": " + name);
      expectRowsMatchPoints(getSorvane3(obj), ps);
    }
  }
}

// Region fields evaluate pruned trees, of lists reordered and cut short, in runs per cell.
TEST(Lanes, EveryWidthGivesThePointValuesOfPrunedFields) {
  const std::vector<R3> ps = points<R3>();
  for (Width w : widths()) {
    WidthScope scope(w);
    for (const auto& [name, obj] : shapes3()) {
      SCOPED_TRACE(std::string(detail::widthName(w)) + ": " + name);
      expectRowsMatchPoints(regionField3(getSorvane3(obj), {{-3, -3, -3}, {3, 3, 3}}, 0.5), ps);
    }
  }
}

// A polygon's value the plain way: its nearest edges one at a time, in their order.
R nearestOneAtATime(const detail::PolygonField& f, R2 p) {
  R d = INFINITY;
  bool first = true;
  f.near.each([&](std::size_t, const detail::Seg& s) {
    d = first ? s.dist2(p) : detail::plainMin(d, s.dist2(p));
    first = false;
  });
  d = std::sqrt(d);
  return f.inside(p) ? -d : d;
}

// Point values take several nearest edges per step at every width; whole and pruned polygons
// give the bits of the edges taken one at a time, at sizes either side of where that stops.
TEST(Lanes, EveryWidthGivesTheNearestEdgesOneAtATime) {
  std::vector<R2> gon;
  for (int k = 0; k < 32; ++k)
    gon.push_back({3 * std::cos(k * 0.19634954084936207), 3 * std::sin(k * 0.19634954084936207)});
  const std::vector<R2> notch = {{-2, -1}, {2, -1}, {2, 1.5}, {0, 0.5}, {0, 0.5}, {-2, 1.5}};
  struct Case {
    const char* name;
    std::vector<R2> pts;
    R scale;  // of the points
  };
  std::vector<Case> cases = {
      {"32 sides", gon, 1},
      {"zero-length edge", notch, 1},
      {"subnormal edge", {{0, 0}, {1e-310, 0}, {1, 1}}, 1},
      {"one vertex", {{1, 1}}, 1},
  };
  for (R big : {1e149, 1e151, 1e200, 5e307}) {
    std::vector<R2> far;
    for (R2 q : gon) far.push_back({q.x * big, q.y * big});
    cases.push_back({"large", far, big});
  }
  const std::vector<R2> ps = points<R2>();
  for (const Case& c : cases) {
    const auto whole = std::make_shared<const detail::PolygonField>(c.pts);
    std::vector<detail::ImplPtr<R2>> fields = {whole};
    for (const R2 m : {R2{0, 0}, R2{2.5, 1}, R2{-1, -2.9}}) {
      const R h = 0.7 * c.scale;
      const detail::Box2 b{detail::Iv::of(m.x * c.scale - h, m.x * c.scale + h),
                           detail::Iv::of(m.y * c.scale - h, m.y * c.scale + h)};
      if (auto pruned = whole->prune(b).f) fields.push_back(pruned);
    }
    for (Width w : widths()) {
      WidthScope scope(w);
      SCOPED_TRACE(std::string(detail::widthName(w)) + ": " + c.name);
      int shown = 0;
      for (const auto& f : fields) {
        const auto& polygon = dynamic_cast<const detail::PolygonField&>(*f);
        for (R2 p : ps) {
          p = {p.x * c.scale, p.y * c.scale};
          const R want = nearestOneAtATime(polygon, p), got = f->eval(p);
          if (!sameValue(want, got) && shown++ < 5)
            ADD_FAILURE() << p.x << ", " << p.y << ": " << got << " for " << want;
        }
      }
    }
  }
}

}  // namespace
}  // namespace sorvane
