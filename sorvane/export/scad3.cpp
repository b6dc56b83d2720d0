// OpenSCAD text of 3D object trees.
#include "sorvane/export/scad3.hpp"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "sorvane/export/export.hpp"
#include "sorvane/export/scad2.hpp"
#include "sorvane/number_styles.hpp"

namespace sorvane {
namespace {

std::vector<ScadProducer> childrenOf(const std::vector<SymbolicObj3>& objs) {
  std::vector<ScadProducer> out;
  out.reserve(objs.size());
  for (const SymbolicObj3& o : objs) out.push_back(buildS3(o));
  return out;
}

TextBuilder zero() { return TextBuilder("0"); }

// The slice boundaries of an ExtrudeRM of height h: 0, res, 2 res, ... while
// at most h + res / 2, the last of them replaced by h so that the slices end
// exactly at the top; a positive height below res / 2 still gets one slice.
std::vector<R> sliceBoundaries(R res, R h) {
  if (!(res > 0) || !std::isfinite(res))
    throw Error("cannot slice ExtrudeRM for openscad at resolution " + showDouble(res) +
                ": it must be a positive finite number");
  R bound = h + res / 2;
  if (!(0 <= bound))
    throw Error("cannot slice ExtrudeRM for openscad: height " + showDouble(h) +
                " leaves no slice bottom at resolution " + showDouble(res));
  if (!(bound / res < kMaxScadSlices))
    throw Error("cannot slice ExtrudeRM for openscad: height " + showDouble(h) + " at resolution " +
                showDouble(res) + " needs too many slices");
  if (!(h > 0)) return {};
  std::vector<R> z;
  for (std::int64_t k = 0; static_cast<R>(k) * res <= bound; ++k)
    z.push_back(static_cast<R>(k) * res);
  if (z.size() == 1) {
    z.push_back(h);
  } else {
    z.back() = h;
  }
  return z;
}

// One slice from z0 to z1 of the profile turned by twist. The library turns
// the profile at height z clockwise by twist(z) degrees, as OpenSCAD's
// linear_extrude does with its twist over the height, so the slice starts
// turned by -twist(z0) (0 - t keeps a zero turn unsigned) and twists by the
// difference to the top.
ScadProducer slice(const FnRR& twist, const SymbolicObj2& profile, R z0, R z1) {
  return [twist, profile, z0, z1](R res) {
    R top = twist(z1);
    R bottom = twist(z0);
    ScadProducer extrusion = buildCall(
        emptyBrackets, linearExtrudeBuilder,
        {TextBuilder("height = ") + bf(z1 - z0), TextBuilder("twist = ") + bf(top - bottom)},
        {buildS2(profile)});
    ScadProducer turned = buildCall(vectorBrackets, rotateBuilder,
                                    {zero(), zero(), bf(0.0 - bottom)}, {std::move(extrusion)});
    return buildCall(vectorBrackets, translateBuilder, {zero(), zero(), bf(z0)},
                     {std::move(turned)})(res);
  };
}

struct Scad3 {
  R res;

  TextBuilder operator()(const Rect3R& o) const {
    requireScadZero(o.r);
    ScadProducer box =
        buildCall(vectorBrackets, cubeBuilder,
                  {bf(o.hi.x - o.lo.x), bf(o.hi.y - o.lo.y), bf(o.hi.z - o.lo.z)}, {});
    return buildCall(vectorBrackets, translateBuilder, {bf(o.lo.x), bf(o.lo.y), bf(o.lo.z)},
                     {std::move(box)})(res);
  }
  TextBuilder operator()(const Sphere& o) const {
    return buildCall(emptyBrackets, sphereBuilder, {TextBuilder("r = ") + bf(o.r)}, {})(res);
  }
  TextBuilder operator()(const Cylinder& o) const {
    return buildCall(emptyBrackets, cylinderBuilder,
                     {TextBuilder("r1 = ") + bf(o.r1), TextBuilder("r2 = ") + bf(o.r2), bf(o.h)},
                     {})(res);
  }
  TextBuilder operator()(const Complement3& o) const {
    return buildCall(vectorBrackets, complementBuilder, {}, {buildS3(o.obj)})(res);
  }
  TextBuilder operator()(const UnionR3& o) const { return boolean(unionBuilder, o.r, o.objs); }
  TextBuilder operator()(const DifferenceR3& o) const {
    return boolean(differenceBuilder, o.r, o.objs);
  }
  TextBuilder operator()(const IntersectR3& o) const {
    return boolean(intersectionBuilder, o.r, o.objs);
  }
  TextBuilder operator()(const Translate3& o) const {
    return buildCall(vectorBrackets, translateBuilder,
                     {bf(o.offset.x), bf(o.offset.y), bf(o.offset.z)}, {buildS3(o.obj)})(res);
  }
  TextBuilder operator()(const Scale3& o) const {
    return buildCall(vectorBrackets, scaleBuilder,
                     {bf(o.factors.x), bf(o.factors.y), bf(o.factors.z)}, {buildS3(o.obj)})(res);
  }
  TextBuilder operator()(const Rotate3& o) const {
    // The library turns by c about z first, then b about y, then a about x;
    // OpenSCAD's rotate([a,b,c]) turns about x first. One turn per call,
    // innermost first, keeps the library's order.
    R da = o.angles.x * kDegreesPerRadian;
    R db = o.angles.y * kDegreesPerRadian;
    R dc = o.angles.z * kDegreesPerRadian;
    ScadProducer aboutZ =
        buildCall(vectorBrackets, rotateBuilder, {zero(), zero(), bf(dc)}, {buildS3(o.obj)});
    ScadProducer aboutY =
        buildCall(vectorBrackets, rotateBuilder, {zero(), bf(db), zero()}, {std::move(aboutZ)});
    return buildCall(vectorBrackets, rotateBuilder, {bf(da), zero(), zero()},
                     {std::move(aboutY)})(res);
  }
  TextBuilder operator()(const Rotate3V&) const { throw Error("Rotate3V not implemented."); }
  TextBuilder operator()(const Outset3& o) const {
    requireScadZero(o.d);
    return buildCall(vectorBrackets, outsetBuilder, {}, {buildS3(o.obj)})(res);
  }
  TextBuilder operator()(const Shell3& o) const {
    requireScadZero(o.w);
    return buildCall(vectorBrackets, shellBuilder, {}, {buildS3(o.obj)})(res);
  }
  TextBuilder operator()(const EmbedBoxedObj3&) const { scadUnsupported(); }
  TextBuilder operator()(const ExtrudeR& o) const {
    requireScadZero(o.r);
    return buildCall(emptyBrackets, linearExtrudeBuilder, {TextBuilder("height = ") + bf(o.h)},
                     {buildS2(o.profile)})(res);
  }
  TextBuilder operator()(const ExtrudeRotateR& o) const {
    requireScadZero(o.r);
    return buildCall(emptyBrackets, linearExtrudeBuilder,
                     {TextBuilder("height = ") + bf(o.h), TextBuilder("twist = ") + bf(o.twist)},
                     {buildS2(o.profile)})(res);
  }
  TextBuilder operator()(const ExtrudeRM& o) const {
    if (!o.twist || o.scale || o.translate || o.height.index() != 0) scadUnsupported();
    requireScadZero(o.r);
    std::vector<R> z = sliceBoundaries(res, std::get<0>(o.height));
    std::vector<ScadProducer> slices;
    slices.reserve(z.empty() ? 0 : z.size() - 1);
    for (std::size_t i = 1; i < z.size(); ++i)
      slices.push_back(slice(*o.twist, o.profile, z[i - 1], z[i]));
    return buildCall(vectorBrackets, unionBuilder, {}, std::move(slices))(res);
  }
  TextBuilder operator()(const RotateExtrude&) const { scadUnsupported(); }
  TextBuilder operator()(const ExtrudeOnEdgeOf&) const { scadUnsupported(); }

  TextBuilder boolean(const TextBuilder& name, R r, const std::vector<SymbolicObj3>& objs) const {
    requireScadZero(r);
    return buildCall(vectorBrackets, name, {}, childrenOf(objs))(res);
  }
};

}  // namespace

ScadProducer buildS3(const SymbolicObj3& obj) {
  return [obj](R res) { return visit(Scad3{res}, obj); };
}

ChunkedText scad3(R res, const SymbolicObj3& obj) {
  return toLazyText(lazyScad(buildS3(obj), res));
}

namespace Export {
void writeSCAD3(R res, const std::string& path, const SymbolicObj3& obj) {
  writeTextFile(path, scad3(res, obj));
}
}  // namespace Export

}  // namespace sorvane
