// The modules that rearrange or rescale whole groups of children: pack and unit.
#include "sorvane/deravuredur/modules/module_util.hpp"
#include "sorvane/deravuredur/utf8.hpp"
#include "sorvane/deravuredur/util/state.hpp"
#include "sorvane/pack.hpp"

namespace sorvane::modules {

namespace {

// Both packing attempts print this same text when they fail.
constexpr const char* kCantPack = "Can't pack given objects in given box with present algorithm";

// 3D objects take precedence: with any among the children only they are packed, and the 2D
// objects pass through unmoved.
std::vector<OVal> packChildren(R2 size, R sep, const Children& children) {
  auto [objs2, objs3, rest] = divideObjs(children);
  std::vector<OVal> out;
  if (!objs3.empty()) {
    // All the 3D objects become one packed object. The list is passed without being moved from,
    // and the result is tested before use, as an empty one means failure.
    std::optional<SymbolicObj3> packed = pack3(size, sep, objs3);
    if (!packed) {
      writeLine(kCantPack);
      // A failed packing is not an error: the message is written and the untouched children are
      // returned in their original order.
      return children;
    }
    out.push_back(oObj3(std::move(*packed)));
    // On success the order is the packed object, then the 2D objects, then the other values,
    // whatever their order in the script.
    for (SymbolicObj2& o : objs2) out.push_back(oObj2(std::move(o)));
  } else {
    // This branch also runs when there are no objects at all, so pack2 may be given an empty list.
    std::optional<SymbolicObj2> packed = pack2(size, sep, objs2);
    if (!packed) {
      writeLine(kCantPack);
      return children;
    }
    out.push_back(oObj2(std::move(*packed)));
  }
  for (OVal& v : rest) out.push_back(std::move(v));
  return out;
}

}  // namespace

Grammar packModule(const Children& children) {
  return withExamples({"pack ([45,45], sep=2) { circle(10); circle(10); circle(10); circle(10); }"},
                      sorvane::bind(documented(sizeArg(), "size of 2D box to pack objects within"),
                                    [children](const R2& size) {
                                      // Neither the size nor the separation has a default, and
                                      // both go to the packing unchecked.
                                      return sorvane::bind(
                                          documented(sepArg(), "mandetory space between objects"),
                                          [children, size](const R& sep) {
                                            return acting([children, size, sep] {
                                              return packChildren(size, sep, children);
                                            });
                                          });
                                    }));
}

// Every child object scaled uniformly from the named unit into millimetres.
Grammar unitModule(const Children& children) {
  return withExamples(
      {"unit(\"inch\") {..}"},
      sorvane::bind(documented(argument<std::u32string>("unit"), "the unit you wish to work in"),
                    [children](const std::u32string& unit) {
                      return acting([children, unit] {
                        // The lookup happens when the action runs, so the message for an unknown
                        // unit appears then, and not while arguments are matched.
                        std::optional<R> k = mmRatio(unit);
                        if (!k) {
                          writeLine("unrecognized unit " + toUtf8(unit));
                          // An unknown unit leaves the children unscaled and lets the run go on.
                          return children;
                        }
                        // The same factor applies to every axis: "inch" gives 25.4, so a cube of
                        // side 2 becomes 50.8 wide.
                        const R s = *k;
                        return objMap(
                            [s](const SymbolicObj2& o) {
                              return make2(Scale2{R2{s, s}, o});
                            },
                            [s](const SymbolicObj3& o) {
                              return make3(Scale3{R3{s, s, s}, o});
                            },
                            children);
                      });
                    }));
}

}  // namespace sorvane::modules
