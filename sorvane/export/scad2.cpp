// OpenSCAD text of 2D object trees.
#include "sorvane/export/scad2.hpp"

#include <utility>

#include "sorvane/export/export.hpp"

namespace sorvane {
namespace {

// Makes one producer per child in list order. No child is visited here, because buildS2 only wraps
// the tree in a function that waits for a resolution.
std::vector<ScadProducer> childrenOf(const std::vector<SymbolicObj2>& objs) {
  std::vector<ScadProducer> out;
  out.reserve(objs.size());
  for (const SymbolicObj2& o : objs) out.push_back(buildS2(o));
  return out;
}

// Each alternative's text; the node's tests come before any of its text.
struct Scad2 {
  // No 2D node computes with it; each hands it on to the producer that buildCall returns.
  R res;

  TextBuilder operator()(const RectR& o) const {
    requireScadZero(o.r);
    // OpenSCAD's 2D rectangle is "square"; "cube" would make a solid.
    ScadProducer box =
        buildCall(vectorBrackets, squareBuilder, {bf(o.hi.x - o.lo.x), bf(o.hi.y - o.lo.y)}, {});
    // OpenSCAD's square starts at the origin, so the size goes into the square and the low corner
    // into the translation: corners (1, 2) and (4, 6) give a 3 by 4 square moved by (1, 2).
    return buildCall(vectorBrackets, translateBuilder, {bf(o.lo.x), bf(o.lo.y)},
                     {std::move(box)})(res);
  }
  TextBuilder operator()(const Circle& o) const {
    // A plain number: OpenSCAD takes a vector here for a radius of 1.
    return buildCall(emptyBrackets, circleBuilder, {bf(o.r)}, {})(res);
  }
  TextBuilder operator()(const PolygonR& o) const {
    requireScadZero(o.r);
    return buildCall(vectorBrackets, polygonBuilder, buildPoints(o.points), {})(res);
  }
  TextBuilder operator()(const Complement2& o) const {
    return buildCall(vectorBrackets, complementBuilder, {}, {buildS2(o.obj)})(res);
  }
  TextBuilder operator()(const UnionR2& o) const { return boolean(unionBuilder, o.r, o.objs); }
  TextBuilder operator()(const DifferenceR2& o) const {
    return boolean(differenceBuilder, o.r, o.objs);
  }
  TextBuilder operator()(const IntersectR2& o) const {
    return boolean(intersectionBuilder, o.r, o.objs);
  }
  TextBuilder operator()(const Translate2& o) const {
    return buildCall(vectorBrackets, translateBuilder, {bf(o.offset.x), bf(o.offset.y)},
                     {buildS2(o.obj)})(res);
  }
  TextBuilder operator()(const Scale2& o) const {
    return buildCall(vectorBrackets, scaleBuilder, {bf(o.factors.x), bf(o.factors.y)},
                     {buildS2(o.obj)})(res);
  }
  // The angle is held in radians and written in degrees, so pi / 2 becomes 90.
  TextBuilder operator()(const Rotate2& o) const {
    // A turn about z; a one-element vector would turn about x.
    return buildCall(vectorBrackets, rotateBuilder,
                     {TextBuilder("0"), TextBuilder("0"), bf(o.angle * kDegreesPerRadian)},
                     {buildS2(o.obj)})(res);
  }
  // Past the test the distance is zero, so the call needs only the child and no number.
  TextBuilder operator()(const Outset2& o) const {
    requireScadZero(o.d);
    return buildCall(vectorBrackets, outsetBuilder, {}, {buildS2(o.obj)})(res);
  }
  TextBuilder operator()(const Shell2& o) const {
    requireScadZero(o.w);
    return buildCall(vectorBrackets, shellBuilder, {}, {buildS2(o.obj)})(res);
  }
  TextBuilder operator()(const EmbedBoxedObj2&) const {
    throw Error("EmbedBoxedObj2 not implemented.");
  }

  // The radius is tested before childrenOf runs, so a rounded node fails without building its
  // children. Their order must be kept: OpenSCAD's difference subtracts the later children from
  // the first. An empty list gives a call without children.
  TextBuilder boolean(const TextBuilder& name, R r, const std::vector<SymbolicObj2>& objs) const {
    requireScadZero(r);
    return buildCall(vectorBrackets, name, {}, childrenOf(objs))(res);
  }
};

}  // namespace

std::vector<TextBuilder> buildPoints(const std::vector<R2>& points) {
  std::vector<TextBuilder> out;
  out.reserve(points.size());
  for (R2 p : points)
    out.push_back(character('[') + bf(p.x) + commaBuilder + bf(p.y) + character(']'));
  return out;
}

// The lambda holds its own copy of obj, so the producer may outlive the caller's reference.
// Calling it visits one node, whose Scad2 method calls buildS2 again for the children; that
// recursion walks the tree.
ScadProducer buildS2(const SymbolicObj2& obj) {
  return [obj](R res) { return visit(Scad2{res}, obj); };
}

ChunkedText scad2(R res, const SymbolicObj2& obj) {
  return toLazyText(lazyScad(buildS2(obj), res));
}

namespace Export {
// An unsupported node raises its error inside writeTextFile, as the chunks are pulled, not while
// scad2 makes the argument.
void writeSCAD2(R res, const std::string& path, const SymbolicObj2& obj) {
  writeTextFile(path, scad2(res, obj));
}
}  // namespace Export

}  // namespace sorvane
