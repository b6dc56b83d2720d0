// The shape modules: sphere, cube, square, cylinder, circle and polygon.
#include <array>

#include "sorvane/deravuredur/modules/module_util.hpp"

namespace sorvane::modules {

namespace {

// The intervals a rectangle or box spans, per axis.
struct Intervals2 {
  // Each pair is (low end, high end) as produced by intervalOf or toInterval, with nothing to
  // guarantee that the first is the smaller.
  Interval x, y;
};
struct Intervals3 {
  Interval x, y, z;
};

// Centring affects numbers only. With center set, 10 becomes (-5, 5), but the interval (2, 8)
// stays (2, 8).
Interval intervalOf(bool center, const NumOrInterval& v) {
  if (const R* n = std::get_if<R>(&v)) return toInterval(center, *n);
  return std::get<Interval>(v);
}

// The vertex count of a regular polygon from a whole number; the table's bound applies.
std::int64_t sidesOf(Integer n) {
  // A count that does not fit 64 bits is replaced by one more than the bound, so regularPolygon
  // refuses it with its usual Error. The callers send negative counts to a true circle, so a
  // misfit here is a count that is too large.
  std::optional<std::int64_t> k = n.toInt64();
  return k ? *k : kMaxPolygonSides + 1;
}

// The polygon's own rounding is 0. This can throw for a large count and may build many points, so
// both callers reach it from inside an action.
SymbolicObj2 regularPolygonObj(R r, Integer n) {
  return make2(PolygonR{0, regularPolygon(r, sidesOf(n))});
}

Grammar buildSphere() {
  return withExamples({"sphere(3);", "sphere(r=5);"},
                      sorvane::bind(documented(rArg(), "radius of the sphere"), [](const R& r) {
                        // The radius goes into the node unchecked. Nothing here can depend on the
                        // run, so the value is built at once and yielded.
                        return yielding({oObj3(make3(Sphere{r}))});
                      }));
}

// x, y, z and center, each number centred when asked.
ArgParser<Intervals3> cubeBySides() {
  // The three sides have no defaults, so this form needs all of them.
  return sorvane::bind(documented(intervalArg("x"), "x or x-interval"), [](const NumOrInterval& x) {
    return sorvane::bind(
        documented(intervalArg("y"), "y or y-interval"), [x](const NumOrInterval& y) {
          return sorvane::bind(
              documented(intervalArg("z"), "z or z-interval"), [x, y](const NumOrInterval& z) {
                return sorvane::bind(
                    documented(centerArg(), false, "should center? (non-intervals)"),
                    [x, y, z](const bool& c) {
                      // One flag serves every axis, yet each decides for itself: x = 10, y = (0,
                      // 4), z = 2 with center set gives (-5, 5), (0, 4) and (-1, 1).
                      return pure(Intervals3{intervalOf(c, x), intervalOf(c, y), intervalOf(c, z)});
                    });
              });
        });
  });
}

ArgParser<Intervals3> cubeBySize() {
  return sorvane::bind(documented(argument<NumOrR3>("size"), "cube size"), [](const NumOrR3& size) {
    return sorvane::bind(documented(centerArg(), false, "should center?"), [size](const bool& c) {
      R3 s;
      // A list here means three sizes, not intervals, so centring applies to each of its numbers.
      // A single 4 becomes (4, 4, 4) and spans (0, 4) on every axis.
      if (const R* w = std::get_if<R>(&size)) {
        s = {*w, *w, *w};
      } else {
        s = std::get<R3>(size);
      }
      return pure(Intervals3{toInterval(c, s.x), toInterval(c, s.y), toInterval(c, s.z)});
    });
  });
}

Grammar buildCube() {
  return withExamples(
      {"cube(size = [2,3,4], center = true, r = 0.5);", "cube(4);"},
      sorvane::bind(choice(cubeBySides(), cubeBySize()), [](const Intervals3& xyz) {
        return sorvane::bind(documented(rArg(), R{0}, "radius of rounding"), [xyz](const R& r) {
          // The first ends form one corner and the second ends the opposite one. Size [2,3,4]
          // centred gives the corners (-1, -1.5, -2) and (1, 1.5, 2).
          const auto& [x, y, z] = xyz;
          return withTests({{"cube(4);", 2}, {"cube(size=[2,3,4]);", 2}},
                           yielding({oObj3(make3(Rect3R{r, R3{x.first, y.first, z.first},
                                                        R3{x.second, y.second, z.second}}))}));
        });
      }));
}

ArgParser<Intervals2> squareBySides() {
  return sorvane::bind(documented(intervalArg("x"), "x or x-interval"), [](const NumOrInterval& x) {
    return sorvane::bind(
        documented(intervalArg("y"), "y or y-interval"), [x](const NumOrInterval& y) {
          return sorvane::bind(documented(centerArg(), false, "should center? (non-intervals)"),
                               [x, y](const bool& c) {
                                 // As with the cube, an interval ignores the flag while a number
                                 // follows it.
                                 return pure(Intervals2{intervalOf(c, x), intervalOf(c, y)});
                               });
        });
  });
}

// A number w stands for the sizes (w, w); a pair gives the two sizes.
ArgParser<Intervals2> squareBySize() {
  return sorvane::bind(
      documented(intervalArg("size"), "square size"), [](const NumOrInterval& size) {
        return sorvane::bind(
            documented(centerArg(), false, "should center?"), [size](const bool& c) {
              // The Interval type is borrowed here for a pair of sizes: (3, 4) means width 3 and
              // height 4. It spans (0, 3) by (0, 4), or (-1.5, 1.5) by (-2, 2) when centred.
              // Passing it through intervalOf would wrongly treat it as a range.
              Interval s;
              if (const R* w = std::get_if<R>(&size)) {
                s = {*w, *w};
              } else {
                s = std::get<Interval>(size);
              }
              return pure(Intervals2{toInterval(c, s.first), toInterval(c, s.second)});
            });
      });
}

Grammar buildSquare() {
  return withExamples(
      {"square(x=[-2,2], y=[-1,5]);", "square(size = [3,4], center = true, r = 0.5);",
       "square(4);"},
      sorvane::bind(choice(squareBySides(), squareBySize()), [](const Intervals2& xy) {
        return sorvane::bind(documented(rArg(), R{0}, "radius of rounding"), [xy](const R& r) {
          const auto& [x, y] = xy;
          return withTests(
              {{"square(2);", 0}, {"square(size=[2,3]);", 0}},
              yielding({oObj2(make2(RectR{r, R2{x.first, y.first}, R2{x.second, y.second}}))}));
        });
      }));
}

// The arguments as read, before any choice between them is made; cylinderOf makes that choice. A
// negative fn means that no polygon was asked for.
struct CylinderArgs {
  R r;
  NumOrInterval h;
  R r1, r2;
  Integer fn;
  bool center;
};

SymbolicObj3 cylinderOf(const CylinderArgs& a) {
  // A height of 30 with center set gives z from -15 to 15; an interval such as (5, 12) is taken as
  // given, with height 7.
  const auto [z1, z2] = intervalOf(a.center, a.h);
  const R height = z2 - z1;
  SymbolicObj3 shape;
  // Both end radii equal to 1, their default, select the form that uses r, and writing two 1s in
  // the script is the same case. Any other value selects the Cylinder node, which uses neither r
  // nor fn: r1=4, r2=6, h=10 goes there.
  if (a.r1 == 1 && a.r2 == 1) {
    // The default of -1 gives a true circle as the base, and 6 gives a hexagon, hence a prism.
    SymbolicObj2 base = a.fn.value < 0 ? make2(Circle{a.r}) : regularPolygonObj(a.r, a.fn);
    shape = make3(ExtrudeR{0, std::move(base), height});
  } else {
    shape = make3(Cylinder{height, a.r1, a.r2});
  }
  // The shape is placed by its height alone, so the lower end is applied as a shift afterwards. An
  // uncentred number starts at 0 and needs no extra node.
  if (z1 == 0) return shape;
  return make3(Translate3{R3{0, 0, z1}, std::move(shape)});
}

Grammar buildCylinder() {
  using A = CylinderArgs;
  return withExamples(
      {"cylinder(r=10, h=30, center=true);", "cylinder(r1=4, r2=6, h=10);",
       "cylinder(r=5, h=10, $fn = 6);"},
      sorvane::bind(documented(rArg(), R{1}, "radius of cylinder"), [](const R& r) {
        return sorvane::bind(
            documented(intervalArg("h"), R{1}, "height of cylinder"), [r](const NumOrInterval& h) {
              return sorvane::bind(
                  documented(bottomRadiusArg(), R{1}, "bottom radius; overrides r"),
                  [r, h](const R& r1) {
                    return sorvane::bind(
                        documented(topRadiusArg(), R{1}, "top radius; overrides r"),
                        [r, h, r1](const R& r2) {
                          return sorvane::bind(
                              documented(fnArg(), Integer{-1},
                                         "number of sides, for making prisms"),
                              [r, h, r1, r2](const Integer& fn) {
                                return sorvane::bind(
                                    documented(centerArg(), false,
                                               "center cylinder with respect to z?"),
                                    [a = A{r, h, r1, r2, fn, false}](const bool& c) {
                                      // The record was captured with a placeholder for center and
                                      // is const here, so a copy takes the real value.
                                      A args = a;
                                      args.center = c;
                                      return withTests(
                                          {{"cylinder(r=10, h=30, center=true);", 0},
                                           {"cylinder(r=5, h=10, $fn = 6);", 0}},
                                          acting([args] {
                                            return std::vector<OVal>{oObj3(cylinderOf(args))};
                                          }));
                                    });
                              });
                        });
                  });
            });
      }));
}

Grammar buildCircle() {
  return withExamples(
      {"circle(r=10); // circle", "circle(r=5, $fn=6); //hexagon"},
      sorvane::bind(documented(rArg(), "radius of the circle"), [](const R& r) {
        return sorvane::bind(
            documented(fnArg(), Integer{-1},
                       "if defined, makes a regular polygon with n sides instead of a circle"),
            [r](const Integer& fn) {
              return withTests({{"circle(r=10);", 0}}, acting([r, fn] {
                                 SymbolicObj2 o =
                                     fn.value < 3 ? make2(Circle{r}) : regularPolygonObj(r, fn);
                                 return std::vector<OVal>{oObj2(std::move(o))};
                               }));
            });
      }));
}

Grammar buildPolygon() {
  return withExamples(
      {"polygon ([(0,0), (0,10), (10,0)]);"},
      sorvane::bind(
          documented(argument<std::vector<R2>>("points"), "vertices of the polygon"),
          [](const std::vector<R2>& points) {
            return sorvane::bind(
                documented(argument<std::vector<Integer>>("paths"), std::vector<Integer>{},
                           "order to go through vertices; ignored for now"),
                [points](const std::vector<Integer>& paths) {
                  return sorvane::bind(
                      documented(rArg(), R{0}, "rounding of the polygon corners; ignored for now"),
                      [points, empty = paths.empty()](const R& r) {
                        if (!empty) return yielding({});
                        // The vertices keep the order of the script and go into the node with the
                        // radius, with no check of their number or of crossing edges.
                        return yielding({oObj2(make2(PolygonR{r, points}))});
                      });
                });
          }));
}

}  // namespace

// The shape grammars are constants: built on first use and shared by every call and run.
Grammar sphereModule(const Children&) {
  // A local static is initialised once even when first calls run concurrently, and a build that
  // throws is tried again at the next call.
  static const Grammar g = buildSphere();
  return g;
}
Grammar cubeModule(const Children&) {
  static const Grammar g = buildCube();
  return g;
}
Grammar squareModule(const Children&) {
  static const Grammar g = buildSquare();
  return g;
}
Grammar cylinderModule(const Children&) {
  static const Grammar g = buildCylinder();
  return g;
}
Grammar circleModule(const Children&) {
  static const Grammar g = buildCircle();
  return g;
}
Grammar polygonModule(const Children&) {
  // Sharing one constant is possible only because the children are ignored and the builder takes
  // no arguments. A shape that used its children would have to build its grammar per call, as the
  // combining modules do.
  static const Grammar g = buildPolygon();
  return g;
}

}  // namespace sorvane::modules
