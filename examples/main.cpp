// Runs a DerAvurEdur script (examples/bracket.scad unless another is named) and writes its
// 3D objects to out/ as STL and OBJ and its 2D objects as SVG, at the resolution given after
// the script's path (0.5 unless one is given; outlines at half of it). The script runs from
// its own directory, so that include and use find the files beside it; out/ lies in the
// directory the program was started from. The script's echo lines and diagnostics go to
// standard output as it runs.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sorvane.hpp>
#include <sstream>
#include <string>
#include <variant>

#include "sorvane/export/export.hpp"
#include "sorvane/export/mesh_util.hpp"
#include "sorvane/export/normed_mesh.hpp"
#include "sorvane/export/obj.hpp"
#include "sorvane/export/stl.hpp"
#include "sorvane/export/svg.hpp"
#include "sorvane/export/symbolic_mesh.hpp"
#include "sorvane/export/symbolic_obj2.hpp"
#include "sorvane/object_util/get_sorvane.hpp"

namespace {

namespace fs = std::filesystem;
using sorvane::R;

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
  std::cout << "wrote " << path << ": " << what << ", " << fs::file_size(path) << " bytes\n";
}

// A positive finite resolution, or nothing.
std::optional<R> parseResolution(const char* text) {
  char* end = nullptr;
  errno = 0;
  const R r = std::strtod(text, &end);
  if (end == text || *end != '\0' || errno != 0 || !std::isfinite(r) || !(r > 0)) {
    return std::nullopt;
  }
  return r;
}

// Runs the script from the directory `dir` and comes back, also when the run fails.
sorvane::ScriptResult runFrom(const fs::path& dir, const sorvane::ScriptRun& run) {
  const fs::path home = fs::current_path();
  struct Back {
    const fs::path& home;
    ~Back() {
      std::error_code ec;
      fs::current_path(home, ec);
    }
  } back{home};
  if (!dir.empty()) fs::current_path(dir);
  return run();
}

// One 3D object meshed once; both files are written from that mesh.
void write3(R res, const std::string& name, std::size_t k, std::size_t count,
            const sorvane::SymbolicObj3& obj) {
  using namespace sorvane;
  const TriangleMesh mesh = symbolicGetMesh(res, obj);
  const std::string triangles = std::to_string(mesh.size()) + " triangles";
  // The held mesh stands in for the mesher; the OBJ normals are sampled from the field as
  // writeOBJ does.
  auto held = [&mesh](R, const SymbolicObj3&) { return LazyList<Triangle>(mesh); };
  auto normed = [&mesh](R r, const SymbolicObj3& o) {
    return normedMesh(
        r, [&mesh] { return LazyList<Triangle>(mesh); }, [o] { return getSorvane3(o); },
        [](R r2, const Field3& f, const Triangle& t) { return normTriangle(r2, f, t); },
        NormedPositions::kMesherCorners);
  };
  const std::string stlPath = outPath(name, k, count, ".stl");
  const std::string objPath = outPath(name, k, count, ".obj");
  Export::writeObject(held, res, stl, stlPath, obj);
  Export::writeObject(normed, res, sorvane::obj, objPath, obj);
  reportFile(stlPath, triangles);
  reportFile(objPath, triangles);
}

// One 2D object outlined once; the file is written from those outlines.
void write2(R res, const std::string& name, std::size_t k, std::size_t count,
            const sorvane::SymbolicObj2& obj) {
  using namespace sorvane;
  const std::vector<Polyline> outlines = symbolicGetContour(res, obj);
  auto held = [&outlines](R, const SymbolicObj2&) { return outlines; };
  const std::string path = outPath(name, k, count, ".svg");
  Export::writeObject(held, res, svg, path, obj);
  reportFile(path, std::to_string(outlines.size()) + " outlines");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace sorvane;
  if (argc > 3) {
    std::cerr << "usage: " << argv[0] << " [script.scad [resolution]]\n";
    return 2;
  }
  const fs::path script = argc > 1 ? argv[1] : "examples/bracket.scad";
  R res = 0.5;
  if (argc > 2) {
    std::optional<R> r = parseResolution(argv[2]);
    if (!r) {
      std::cerr << "the resolution must be a positive number, not " << argv[2] << "\n";
      return 2;
    }
    res = *r;
  }
  std::ifstream in(script, std::ios::binary);
  if (!in) {
    std::cerr << "cannot read " << script.string() << "\n";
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
    ScriptResult result = runFrom(script.parent_path(), std::get<ScriptRun>(parsed));
    // The run lists objects newest first; the files follow the script's order.
    std::vector<SymbolicObj3> objs3(result.objs3.rbegin(), result.objs3.rend());
    std::vector<SymbolicObj2> objs2(result.objs2.rbegin(), result.objs2.rend());
    const std::string name = script.stem().string();
    fs::create_directories("out");
    for (std::size_t k = 0; k < objs3.size(); ++k) write3(res, name, k, objs3.size(), objs3[k]);
    for (std::size_t k = 0; k < objs2.size(); ++k) {
      write2(res / 2, name, k, objs2.size(), objs2[k]);
    }
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 1;
  }
}
