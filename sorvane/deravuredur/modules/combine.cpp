// The combining and transforming modules: union, difference, intersection, translate,
// scale, rotate and shell.
#include "sorvane/deravuredur/modules/module_util.hpp"

namespace sorvane::modules {

namespace {

// One rounded Boolean per dimension: the 3D result first, then the 2D one, then the other
// child values in source order.
template <class Node3T, class Node2T>
Grammar roundedBoolean(const Children& children, const char* docText) {
  // The children are copied into the closures because the action runs after this function has
  // returned, when the reference parameter can no longer be relied on. The radius has a default of
  // 0, so the plain form of each Boolean needs no argument.
  return sorvane::bind(documented(rArg(), R{0}, docText), [children](const R& r) {
    return acting([children, r] {
      // The split is done afresh in each run from the captured list. The three groups are locals,
      // so moving out of them below leaves the captured children intact for another run.
      auto [objs2, objs3, rest] = divideObjs(children);
      // Negative radii become 0, and so does NaN, because the comparison is false for it: -2 gives
      // 0, NaN gives 0, 1.5 stays 1.5.
      const R radius = r > 0 ? r : 0;
      std::vector<OVal> out;
      out.reserve(2 + rest.size());
      // An empty group adds no node, so the result holds at most one object per dimension. Three
      // circles and one sphere give two objects: a 3D node holding the sphere, then a 2D node
      // holding the circles. A lone object is still wrapped.
      if (!objs3.empty()) out.push_back(oObj3(make3(Node3T{radius, std::move(objs3)})));
      if (!objs2.empty()) out.push_back(oObj2(make2(Node2T{radius, std::move(objs2)})));
      for (OVal& v : rest) out.push_back(std::move(v));
      return out;
    });
  });
}

// The 2D and 3D wrappers of one transformation applied to every child object.
template <class F2, class F3>
Grammar mapping(const Children& children, F2 f2, F3 f3) {
  // Here the number and order of the children survive, unlike in roundedBoolean, which regroups
  // them. The two functions move into the action and are applied only when it runs, so they must
  // own whatever they use.
  return acting(
      [children, f2 = std::move(f2), f3 = std::move(f3)] { return objMap(f2, f3, children); });
}

Grammar translateBy(const Children& children, R3 d) {
  return mapping(
      children,
      [d](const SymbolicObj2& o) {
        // A 2D object takes only the x and y parts. With [5,6,7] a circle moves by (5, 6) and a
        // sphere by (5, 6, 7).
        return make2(Translate2{R2{d.x, d.y}, o});
      },
      [d](const SymbolicObj3& o) {
        return make3(Translate3{d, o});
      });
}

ArgParser<R3> translateByComponents() {
  // Only z has a default, so x and y must both be given in this form; x=1, y=2 yields (1, 2, 0).
  return sorvane::bind(documented(argument<R>("x"), "x amount to translate"), [](const R& x) {
    return sorvane::bind(documented(argument<R>("y"), "y amount to translate"), [x](const R& y) {
      return sorvane::bind(documented(argument<R>("z"), R{0}, "z amount to translate"),
                           [x, y](const R& z) {
                             return pure(R3{x, y, z});
                           });
    });
  });
}

// A number x is (x, 0, 0); [x, y] is (x, y, 0).
ArgParser<R3> translateByVector() {
  return sorvane::bind(documented(argument<VectorArg>("v"), "vector to translate by"),
                       [](const VectorArg& v) {
                         if (const R* x = std::get_if<R>(&v)) return pure(R3{*x, 0, 0});
                         // The list forms sit in a nested variant at index 1. Reading it cannot
                         // throw here, since the number case has already returned.
                         const auto& w = std::get<1>(v);
                         if (const R2* p = std::get_if<R2>(&w)) return pure(R3{p->x, p->y, 0});
                         return pure(std::get<R3>(w));
                       });
}

}  // namespace

Grammar unionModule(const Children& children) {
  // The 3D node type is the first template argument, and both node types must be buildable from a
  // radius followed by a list of objects. The same holds for the two calls below.
  return roundedBoolean<UnionR3, UnionR2>(children, "Radius of rounding for the union interface");
}

Grammar differenceModule(const Children& children) {
  return roundedBoolean<DifferenceR3, DifferenceR2>(
      children, "Radius of rounding for the difference interface");
}

Grammar intersectionModule(const Children& children) {
  return roundedBoolean<IntersectR3, IntersectR2>(
      children, "Radius of rounding for the intersection interface");
}

Grammar translateModule(const Children& children) {
  return withExamples({"translate ([2,3]) circle (4);", "translate ([5,6,7]) sphere(5);"},
                      sorvane::bind(choice(translateByComponents(), translateByVector()),
                                    [children](const R3& d) { return translateBy(children, d); }));
}

// A single number scales along x only.
Grammar scaleModule(const Children& children) {
  return withExamples(
      {"scale(2) square(5);", "scale([2,3]) square(5);", "scale([2,3,4]) cube(5);"},
      sorvane::bind(documented(argument<VectorArg>("v"), "vector or scalar to scale by"),
                    [children](const VectorArg& v) {
                      // Children may mix dimensions, so every branch sets both factors. An axis
                      // without a number gets 1, which leaves it unchanged: [2,3] gives (2, 3) and
                      // (2, 3, 1), while [2,3,4] gives 2D objects (2, 3) and leaves out the 4.
                      R2 f2;
                      R3 f3;
                      if (const R* s = std::get_if<R>(&v)) {
                        f2 = {*s, 1};
                        f3 = {*s, 1, 1};
                      } else if (const R2* p = std::get_if<R2>(&std::get<1>(v))) {
                        f2 = *p;
                        f3 = {p->x, p->y, 1};
                      } else {
                        f3 = std::get<R3>(std::get<1>(v));
                        f2 = {f3.x, f3.y};
                      }
                      return mapping(
                          children,
                          [f2](const SymbolicObj2& o) {
                            return make2(Scale2{f2, o});
                          },
                          [f3](const SymbolicObj3& o) {
                            return make3(Scale3{f3, o});
                          });
                    }));
}

// The angle value is examined only when the action runs: a number turns about v, three
// numbers about the axes, two numbers about x and y (2D objects unchanged); any other
// value drops every child.
Grammar rotateModule(const Children& children) {
  // The angle is taken as a raw OVal, so its type plays no part in matching the arguments; the
  // action does the conversions itself. The axis v is read in every case but used only for a
  // single angle.
  return sorvane::bind(documented(rotateAngleArg(), "value to rotate by; angle or list of angles"),
                       [children](const OVal& a) {
                         return sorvane::bind(
                             documented(argument<R3>("v"), R3{0, 0, 1},
                                        "Vector to rotate around if a is a single angle"),
                             [children, a](const R3& v) {
                               // The return type is written out because the final empty braces
                               // give the compiler nothing to deduce it from.
                               return acting([children, a, v]() -> std::vector<OVal> {
                                 if (std::optional<R> angle = fromOObj<R>(a)) {
                                   // Script angles are in degrees and the nodes are given radians:
                                   // 90 becomes 90 / 180 · π, about 1.5708. 2D objects use this
                                   // angle and ignore v.
                                   const R t = degreesToRadians(*angle);
                                   return objMap(
                                       [t](const SymbolicObj2& o) {
                                         return make2(Rotate2{t, o});
                                       },
                                       [t, v](const SymbolicObj3& o) {
                                         return make3(Rotate3V{t, v, o});
                                       },
                                       children);
                                 }
                                 if (std::optional<R3> xyz = fromOObj<R3>(a)) {
                                   const R3 t{degreesToRadians(xyz->x), degreesToRadians(xyz->y),
                                              degreesToRadians(xyz->z)};
                                   return objMap(
                                       [t](const SymbolicObj2& o) {
                                         // Only the turn about z keeps a 2D object in its plane,
                                         // so the x and y angles are left out: [10,20,90] turns a
                                         // square by a quarter turn.
                                         return make2(Rotate2{t.z, o});
                                       },
                                       [t](const SymbolicObj3& o) {
                                         return make3(Rotate3{t, o});
                                       },
                                       children);
                                 }
                                 if (std::optional<R2> xy = fromOObj<R2>(a)) {
                                   // The missing z angle is 0, which is why 2D objects can be
                                   // returned as they are instead of being wrapped in a turn by
                                   // nothing.
                                   const R3 t{degreesToRadians(xy->x), degreesToRadians(xy->y), 0};
                                   return objMap([](const SymbolicObj2& o) { return o; },
                                                 [t](const SymbolicObj3& o) {
                                                   return make3(Rotate3{t, o});
                                                 },
                                                 children);
                                 }
                                 return {};
                               });
                             });
                       });
}

Grammar shellModule(const Children& children) {
  return sorvane::bind(documented(widthArg(), "width of the shell..."), [children](const R& w) {
    // The width reaches both node types unchanged, with no check of its sign or size. It has no
    // default, so a call has to supply it.
    return mapping(
        children,
        [w](const SymbolicObj2& o) {
          return make2(Shell2{w, o});
        },
        [w](const SymbolicObj3& o) {
          return make3(Shell3{w, o});
        });
  });
}

}  // namespace sorvane::modules
