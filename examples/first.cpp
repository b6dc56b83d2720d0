// A first program: a rounded box with a hole through it, written as binary STL; a plate's
// outline written as SVG; and a small script run, its object written as binary STL. Lengths
// are in the model's units (millimetres for a printer's slicer); the resolution is the grid
// step used to sample each object, in the same units. Files go to out/ of the directory the
// program is started from.
#include <filesystem>
#include <iostream>
#include <sorvane.hpp>
#include <string>
#include <variant>

namespace {

void report(const std::string& path) {
  std::cout << "wrote " << path << ", " << std::filesystem::file_size(path) << " bytes\n";
}

}  // namespace

int main() {
  using namespace sorvane;
  std::filesystem::create_directories("out");
  try {
    // A 30 x 20 x 10 box with edges rounded by 2, less a cylinder of radius 4 standing
    // through its middle (from z = -1 to 11, so that it cuts both faces).
    const SymbolicObj3 box = rect3R(2, R3{0, 0, 0}, R3{30, 20, 10});
    const SymbolicObj3 hole = translate(R3{15, 10, -1}, cylinder(4, 12));
    const SymbolicObj3 part = difference({box, hole});
    writeBinSTL(0.5, "out/first-box.stl", part);
    report("out/first-box.stl");

    // A flat plate with rounded corners and a round hole, as a drawing.
    const SymbolicObj2 plate =
        difference({rectR(1, R2{0, 0}, R2{30, 20}), translate(R2{15, 10}, circle(4))});
    writeSVG(0.25, "out/first-plate.svg", plate);
    report("out/first-plate.svg");

    // The same kind of part from a script; its echo line goes to standard output.
    auto parsed = runOpenscad(
        "size = 10;\n"
        "echo(\"a cube of side \", size);\n"
        "cube([size, size, size], r = 1);\n");
    if (const auto* error = std::get_if<ParseError>(&parsed)) {
      std::cerr << "the script does not parse: " << error->text() << "\n";
      return 1;
    }
    const ScriptResult result = std::get<ScriptRun>(parsed)();
    if (result.objs3.size() != 1) {
      std::cerr << "the script yields " << result.objs3.size() << " 3D objects, not 1\n";
      return 1;
    }
    writeBinSTL(0.5, "out/first-script.stl", result.objs3.front());
    report("out/first-script.stl");
  } catch (const Error& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 1;
  }
}
