// The catalogue of shapes whose meshes the mesh tests check and the output hashes compare.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sorvane/definitions.hpp"

namespace sorvane::testing {

// Builds a fixed list of named solids, each paired with a resolution, from nested symbolic objects
// and two short makers for a ball and a rounded box. The list is built anew on each call, so a
// caller owns its copy.
inline SymbolicObj3 ball(R r, R3 at = {0, 0, 0}) { return make3(Translate3{at, make3(Sphere{r})}); }
inline SymbolicObj3 box(R r, R3 lo, R3 hi) { return make3(Rect3R{r, lo, hi}); }

struct Shape {
  std::string name;
  SymbolicObj3 obj;
  // Matters most for the last two shapes: the difference leaves a wall of 1 - 0.85 = 0.15, under
  // two steps of 0.08, and the two balls lie 2 * (0.63 - 0.6) = 0.06 apart, under one step.
  R res;
};

inline std::vector<Shape> catalogue() {
  SymbolicObj2 square = make2(RectR{0, {-0.5, -0.5}, {0.5, 0.5}});
  // Spans x from 0.7 to 1.7, so the swept profile stays clear of x = 0.
  SymbolicObj2 disc = make2(Translate2{{1.2, 0}, make2(Circle{0.5})});
  return {
      {"sphere", ball(1), 0.1},
      {"rounded box", box(0.3, {-1, -0.8, -0.6}, {1, 0.8, 0.6}), 0.1},
      {"cylinder", make3(Cylinder{2, 1, 1}), 0.1},
      {"cone", make3(Cylinder{2, 1, 0}), 0.1},
      {"rotated box", make3(Rotate3{{0.3, 0.5, 0.7}, box(0, {-1, -0.7, -0.5}, {1, 0.7, 0.5})}),
       0.1},
      {"twisted extrusion",
       make3(ExtrudeRM{0, FnRR([](R z) { return 45 * z; }), std::nullopt, std::nullopt, square,
                       Either<R, FnR2R>(std::in_place_index<0>, 2.0)}),
       0.07},
      {"rotational sweep",
       make3(RotateExtrude{360, std::nullopt, Either<R2, FnRR2>(std::in_place_index<0>, R2{0, 0}),
                           Either<R, FnRR>(std::in_place_index<0>, 0.0), disc}),
       0.1},
      {"thin-walled difference", make3(DifferenceR3{0, {ball(1), ball(0.85)}}), 0.08},
      {"nearly touching union",
       make3(UnionR3{0.2, {ball(0.6, {-0.63, 0, 0}), ball(0.6, {0.63, 0, 0})}}), 0.08},
  };
}

}  // namespace sorvane::testing
