// The public OpenSCAD writers.
#include "sorvane/export/scad_writers.hpp"

#include "sorvane/export/scad2.hpp"
#include "sorvane/export/scad3.hpp"
#include "sorvane/out_of_memory.hpp"

namespace sorvane {

// Both writers forward to their Export namesakes; the function-level try blocks hand whatever
// those throw to rethrowOutOfMemoryAs together with the path.
void writeSCAD2(R res, const std::string& path, const SymbolicObj2& obj) try {
  Export::writeSCAD2(res, path, obj);
} catch (...) {
  rethrowOutOfMemoryAs("writing", path);
}

void writeSCAD3(R res, const std::string& path, const SymbolicObj3& obj) try {
  Export::writeSCAD3(res, path, obj);
} catch (...) {
  rethrowOutOfMemoryAs("writing", path);
}

}  // namespace sorvane
