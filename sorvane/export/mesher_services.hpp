// What the writers use of the mesher and the outliner: the declarations their
// own modules make, repeated here until those modules are part of the build.
#pragma once

#include <vector>

#include "sorvane/definitions.hpp"

namespace sorvane {

TriangleMesh symbolicGetMesh(R res, const SymbolicObj3& obj);
std::vector<Polyline> symbolicGetContour(R res, const SymbolicObj2& obj);

}  // namespace sorvane
