// The table of the built-in modules.
#include "sorvane/deravuredur/primitives.hpp"

#include "sorvane/deravuredur/modules/module_util.hpp"

namespace sorvane {

// Pairs each built-in module's script name with the function behind it, in a table built on the
// first call and returned by reference afterwards.
const std::vector<ModuleEntry>& primitives() {
  using namespace modules;
  // A vector keeps the rows in written order and, unlike a map, would keep a repeated name twice.
  static const std::vector<ModuleEntry> table = {
      {"sphere", sphereModule},
      {"cube", cubeModule},
      {"square", squareModule},
      {"cylinder", cylinderModule},
      {"circle", circleModule},
      {"polygon", polygonModule},
      {"union", unionModule},
      {"difference", differenceModule},
      {"intersection", intersectionModule},
      {"translate", translateModule},
      {"scale", scaleModule},
      {"rotate", rotateModule},
      {"linear_extrude", linearExtrudeModule},
      {"pack", packModule},
      {"shell", shellModule},
      {"rotate_extrude", rotateExtrudeModule},
      {"unit", unitModule},
  };
  return table;
}

}  // namespace sorvane
