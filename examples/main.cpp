// Runs a DerAvurEdur script (examples/bracket.scad unless another is named) and writes its
// 3D objects to out/ as STL and OBJ and its 2D objects as SVG. The script's echo lines and
// diagnostics go to standard output as it runs.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sorvane.hpp>
#include <sstream>
#include <string>
#include <variant>

namespace {

// out/NAME.EXT for a script's only object of a kind, out/NAME-K.EXT for the K-th of several.
std::string outPath(const std::string& name, std::size_t k, std::size_t count,
                    const std::string& ext) {
  std::string path = "out/";
  path += name;
  if (count > 1) {
    path += '-';
    path += std::to_string(k + 1);
  }
  path += ext;
  return path;
}

void reportFile(const std::string& path, const std::string& what) {
  std::cout << "wrote " << path << ": " << what << ", " << std::filesystem::file_size(path)
            << " bytes\n";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace sorvane;
  const std::filesystem::path script = argc > 1 ? argv[1] : "examples/bracket.scad";
  std::ifstream in(script, std::ios::binary);
  if (!in) {
    std::cerr << "cannot read " << script << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();

  auto parsed = runOpenscad(text.str());
  if (const auto* e = std::get_if<ParseError>(&parsed)) {
    std::cerr << script.string() << " " << e->text() << "\n";
    return 1;
  }
  try {
    ScriptResult result = std::get<ScriptRun>(parsed)();
    // The run lists objects newest first; the files follow the script's order.
    std::vector<SymbolicObj3> objs3(result.objs3.rbegin(), result.objs3.rend());
    std::vector<SymbolicObj2> objs2(result.objs2.rbegin(), result.objs2.rend());
    const std::string name = script.stem().string();
    const R res = 0.5;
    std::filesystem::create_directories("out");
    for (std::size_t k = 0; k < objs3.size(); ++k) {
      const std::string triangles =
          std::to_string(symbolicGetMesh(res, objs3[k]).size()) + " triangles";
      const std::string stl = outPath(name, k, objs3.size(), ".stl");
      const std::string obj = outPath(name, k, objs3.size(), ".obj");
      writeSTL(res, stl, objs3[k]);
      writeOBJ(res, obj, objs3[k]);
      reportFile(stl, triangles);
      reportFile(obj, triangles);
    }
    for (std::size_t k = 0; k < objs2.size(); ++k) {
      const std::string svg = outPath(name, k, objs2.size(), ".svg");
      writeSVG(res / 2, svg, objs2[k]);
      reportFile(svg, std::to_string(symbolicGetContour(res / 2, objs2[k]).size()) + " outlines");
    }
  } catch (const Error& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 1;
  }
}
