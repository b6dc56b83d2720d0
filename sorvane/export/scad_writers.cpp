// The public OpenSCAD writers.
#include "sorvane/export/scad_writers.hpp"

#include "sorvane/export/scad2.hpp"
#include "sorvane/export/scad3.hpp"

namespace sorvane {

void writeSCAD2(R res, const std::string& path, const SymbolicObj2& obj) {
  Export::writeSCAD2(res, path, obj);
}

void writeSCAD3(R res, const std::string& path, const SymbolicObj3& obj) {
  Export::writeSCAD3(res, path, obj);
}

}  // namespace sorvane
