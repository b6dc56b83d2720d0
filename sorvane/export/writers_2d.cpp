// The public outline writers: symbolicGetContour bound onto the text road.
#include "sorvane/export/writers_2d.hpp"

#include "sorvane/export/gcode.hpp"
#include "sorvane/export/svg.hpp"
#include "sorvane/export/symbolic_obj2.hpp"

namespace sorvane {

void writeSVG(R res, const std::string& path, const SymbolicObj2& obj) {
  Export::writeSVG(symbolicGetContour, res, path, obj);
}

void writeGCodeKrunelLaser(R res, const std::string& path, const SymbolicObj2& obj) {
  Export::writeGCodeKrunelLaser(symbolicGetContour, res, path, obj);
}

}  // namespace sorvane
