// Runs a DerAvurEdur script (examples/bracket.scad unless another is named) and writes its
// 3D objects to out/ as binary STL (ASCII STL with --ascii, Wavefront OBJ with --obj) and its
// 2D objects as SVG, at the resolution given after the script's path (0.5 unless one is given;
// outlines at half of it). The script runs from its own directory, so that include and use
// find the files beside it; out/ lies in the directory the program was started from. The
// script's echo lines and diagnostics go to standard output as it runs; the program's own
// warnings and errors go to standard error.
//
// Exit status: 0 when every object was written (also when one of them came out empty, which
// is warned about), 1 when the script cannot be read, does not parse, fails, or yields no
// objects, 2 for a wrong command line.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sorvane.hpp>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace {

namespace fs = std::filesystem;
using sorvane::R;

enum class Format { kBinaryStl, kAsciiStl, kObj };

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

std::string show(R x) {
  std::ostringstream s;
  s << x;
  return s.str();
}

// The largest of 1, 2 and 5 times a power of ten that is not above x (x > 0 and finite).
R roundDown(R x) {
  const R p = std::pow(10.0, std::floor(std::log10(x)));
  for (R m : {5.0, 2.0, 1.0}) {
    if (m * p <= x * (1 + 1e-9)) return m * p;
  }
  return p / 2;
}

// A resolution a quarter of the object's smallest side or finer, which puts a few grid cells
// across it; nothing when the box has no finite extent.
std::optional<R> finerResolution(R smallest) {
  if (!std::isfinite(smallest) || !(smallest > 0)) return std::nullopt;
  return roundDown(smallest / 4);
}

// Ends a warning about an empty object (already begun on standard error) with a resolution
// that would show it, from the sides of the object's box. The suggestion is tried when its grid
// is small, so that the word given is checked; otherwise the grid it takes is named, as a fine
// resolution on a large box costs time and memory, or may be refused. The grid step is `step`
// times the resolution.
template <class NonEmptyAt>
void suggestFiner(R res, const std::vector<R>& sides, R step, const NonEmptyAt& nonEmptyAt) {
  const R smallest = *std::min_element(sides.begin(), sides.end());
  const R largest = *std::max_element(sides.begin(), sides.end());
  const std::optional<R> finer = finerResolution(smallest);
  if (!finer || !(*finer < res)) {
    std::cerr << "; its box suggests no finer one, it may be empty\n";
    return;
  }
  const bool small = largest / *finer <= 200;
  if (small && !nonEmptyAt(*finer)) {
    std::cerr << " nor at " << show(*finer) << "; it may be empty\n";
    return;
  }
  std::cerr << "; its smallest side is " << show(smallest) << ", try a resolution of "
            << show(*finer) << " or finer";
  if (!small) {
    // The meshers grow the box by a tenth on every side.
    std::string cells;
    for (R side : sides) {
      if (!cells.empty()) cells += " x ";
      cells += show(std::ceil(side * 1.2 / (*finer * step)));
    }
    std::cerr << " (a grid of " << cells << " cells)";
  }
  std::cerr << "\n";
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

// One 3D object meshed once and written from that mesh in the chosen format.
void write3(Format format, R res, const std::string& name, std::size_t k, std::size_t count,
            const sorvane::SymbolicObj3& obj) {
  using namespace sorvane;
  std::size_t triangles = 0;
  std::string path;
  if (format == Format::kObj) {
    // The OBJ normals are sampled from the field; the list keeps what it computed, so counting
    // it first does not mesh twice.
    const LazyList<NormedTriangle> normed = objNormedMesh(res, obj);
    triangles = normed.size();
    path = outPath(name, k, count, ".obj");
    Export::writeOBJ([&normed](R, const SymbolicObj3&) { return normed; }, res, path, obj);
  } else {
    const LazyList<Triangle> mesh = symbolicGetMesh(res, obj);
    triangles = mesh.size();
    path = outPath(name, k, count, ".stl");
    auto held = [&mesh](R, const SymbolicObj3&) { return mesh; };
    if (format == Format::kAsciiStl) {
      Export::writeSTL(held, res, path, obj);
    } else {
      Export::writeBinSTL(held, res, path, obj);
    }
  }
  reportFile(path, std::to_string(triangles) + " triangles");
  if (triangles == 0) {
    const Bounds3 box = getBox(obj);
    const R3 d = box.second - box.first;
    std::cerr << "warning: " << path << ": the object meshes to no triangles at resolution "
              << show(res);
    suggestFiner(res, {d.x, d.y, d.z}, 1, [&obj](R r) { return !symbolicGetMesh(r, obj).empty(); });
  }
}

// One 2D object outlined once, at half the resolution `res` the program was given; the file is
// written from those outlines. An SVG document needs a point, so an object without outlines
// gets no file, only a warning.
void write2(R res, const std::string& name, std::size_t k, std::size_t count,
            const sorvane::SymbolicObj2& obj) {
  using namespace sorvane;
  const std::vector<Polyline> outlines = symbolicGetContour(res / 2, obj);
  const std::string path = outPath(name, k, count, ".svg");
  if (outlines.empty()) {
    const Bounds2 box = getBox(obj);
    const R2 d = box.second - box.first;
    std::cerr << "warning: " << path << " not written: the object has no outline at resolution "
              << show(res);
    suggestFiner(res, {d.x, d.y}, 0.5,
                 [&obj](R r) { return !symbolicGetContour(r / 2, obj).empty(); });
    return;
  }
  auto held = [&outlines](R, const SymbolicObj2&) { return outlines; };
  Export::writeSVG(held, res / 2, path, obj);
  reportFile(path, std::to_string(outlines.size()) + " outlines");
}

int usage(const char* program) {
  std::cerr << "usage: " << program << " [--ascii | --obj] [script.scad [resolution]]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace sorvane;
  Format format = Format::kBinaryStl;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--ascii" || arg == "--obj") {
      if (format != Format::kBinaryStl) return usage(argv[0]);
      format = arg == "--ascii" ? Format::kAsciiStl : Format::kObj;
    } else if (arg.rfind("--", 0) == 0) {
      return usage(argv[0]);
    } else {
      args.push_back(arg);
    }
  }
  if (args.size() > 2) return usage(argv[0]);
  const fs::path script = !args.empty() ? args[0] : "examples/bracket.scad";
  R res = 0.5;
  if (args.size() > 1) {
    std::optional<R> r = parseResolution(args[1].c_str());
    if (!r) {
      std::cerr << "the resolution must be a positive number, not " << args[1] << "\n";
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
    if (result.objs3.empty() && result.objs2.empty()) {
      std::cerr << script.string()
                << " yields no objects, so nothing was written (see the script's messages "
                   "above)\n";
      return 1;
    }
    // The run lists objects newest first; the files follow the script's order.
    std::vector<SymbolicObj3> objs3(result.objs3.rbegin(), result.objs3.rend());
    std::vector<SymbolicObj2> objs2(result.objs2.rbegin(), result.objs2.rend());
    const std::string name = script.stem().string();
    fs::create_directories("out");
    for (std::size_t k = 0; k < objs3.size(); ++k) {
      write3(format, res, name, k, objs3.size(), objs3[k]);
    }
    for (std::size_t k = 0; k < objs2.size(); ++k) {
      write2(res, name, k, objs2.size(), objs2[k]);
    }
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 1;
  }
}
