// Feeds arbitrary bytes through the whole pipeline: parse, run, then mesh, outline and write
// every format of each object at a coarse resolution. Only sorvane::Error may come out of the
// library, and not "unclosed loop in paths given"; no mesh corner or outline point may lie
// outside the box that was sampled, and no outline file may hold a number that is not finite.
//
// The run's working directory is a scratch directory holding only the files written here at
// start-up (so a sanitizer report inside a run leaves its input there unless -artifact_prefix
// is absolute), and include/use may name nothing but a plain file name in it, so a script never
// reads devices, FIFOs or files of the machine. Output files go to a sibling directory.
//
// DRELLIX_FUZZ_TOLERATE (comma-separated) turns single checks off while their faults are open:
//   nan-resolution  a resolution that is not finite must be refused by every front end
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sorvane.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sorvane/export/symbolic/rebound2.hpp"
#include "sorvane/export/symbolic/rebound3.hpp"
#include "sorvane/parallel.hpp"

namespace {

using sorvane::R;
using sorvane::R2;
using sorvane::R3;

// Cells along the longest side of the sampled box.
constexpr R kCells = 32;
// Objects of each dimension taken from one run.
constexpr std::size_t kMaxObjects = 3;
// The pictures cost several times all other stages together (150 x 150 rays whatever the
// resolution), so one input in this many draws them, picked by a hash of its bytes.
constexpr std::uint32_t kPictureEvery = 8;
// Inputs beyond this are skipped (the command line sets -max_len well below it).
constexpr std::size_t kMaxInput = 4096;

std::filesystem::path gRoot, gIn, gOut;
int gHome = -1;  // the working directory libFuzzer was started in
bool gCheckNanResolution = true;
bool gPictures = false;  // whether the current input draws its pictures

void removeScratch() {
  std::error_code ec;
  std::filesystem::remove_all(gRoot, ec);
}

// Back in libFuzzer's directory, so that it writes the input where it was told to.
[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "\n==pipeline_fuzz== FINDING: %s\n", what.c_str());
  std::fflush(stderr);
  if (gHome >= 0 && fchdir(gHome) == 0) removeScratch();
  std::abort();
}

// Library calls: sorvane::Error is an answer, anything else is a finding. So is a mesh whose
// loops do not close: every field of a built object gives closed loops, also where it is not
// finite.
template <class F>
bool attempt(const char* what, F&& f) {
  try {
    f();
    return true;
  } catch (const sorvane::Error& e) {
    if (std::string_view(e.what()) == "unclosed loop in paths given")
      finding(std::string(what) + " failed: " + e.what());
    return false;
  } catch (const std::exception& e) {
    finding(std::string(what) + " threw a non-sorvane exception: " + e.what());
  } catch (...) {
    finding(std::string(what) + " threw something that is not an exception");
  }
}

// A plain name of a file beside the script: no directory part, nothing hidden, no "..".
bool plainName(const std::string& p) {
  if (p.empty() || p[0] == '.') return false;
  for (const char c : p) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// Whether every include and use in the statements, at any depth, names a plain file.
bool includesArePlain(const std::vector<sorvane::StatementI>& top) {
  std::vector<const std::vector<sorvane::StatementI>*> todo{&top};
  while (!todo.empty()) {
    const auto* list = todo.back();
    todo.pop_back();
    for (const auto& s : *list) {
      if (const auto* inc = s.statement.as<sorvane::Include>()) {
        if (!plainName(inc->path)) return false;
      } else if (const auto* f = s.statement.as<sorvane::For>()) {
        todo.push_back(&f->body);
      } else if (const auto* i = s.statement.as<sorvane::If>()) {
        todo.push_back(&i->thenBody);
        todo.push_back(&i->elseBody);
      } else if (const auto* m = s.statement.as<sorvane::NewModule>()) {
        todo.push_back(&m->body);
      } else if (const auto* c = s.statement.as<sorvane::ModuleCall>()) {
        todo.push_back(&c->children);
      }
    }
  }
  return true;
}

bool finite2(const sorvane::Bounds2& b) {
  return std::isfinite(b.first.x) && std::isfinite(b.first.y) && std::isfinite(b.second.x) &&
         std::isfinite(b.second.y);
}
bool finite3(const sorvane::Bounds3& b) {
  return std::isfinite(b.first.x) && std::isfinite(b.first.y) && std::isfinite(b.first.z) &&
         std::isfinite(b.second.x) && std::isfinite(b.second.y) && std::isfinite(b.second.z);
}

// The resolution that puts kCells cells along the longest side, whichever way round; a box
// of no extent gets 1.
// Without a finite box the grid is refused anyway and only the exact shortcuts run: the largest
// resolution keeps their circles at a handful of points.
R coarse(R longest, bool finite) {
  if (!finite) return std::numeric_limits<R>::max();
  const R res = longest / kCells;
  return std::isfinite(res) && res > 0 ? res : 1;
}

// An inverted box (corners given the other way round, an empty overlap) samples nothing, but
// the exact rectangles and circles are still drawn within it, so either order counts.
bool within(R v, R a, R b, R tol) {
  const R lo = std::min(a, b), hi = std::max(a, b);
  return v >= lo - tol && v <= hi + tol;
}

std::string show(R3 p) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "(%.17g, %.17g, %.17g)", p.x, p.y, p.z);
  return buf;
}
std::string show(R2 p) {
  char buf[120];
  std::snprintf(buf, sizeof buf, "(%.17g, %.17g)", p.x, p.y);
  return buf;
}

void checkCorner(R3 p, const sorvane::Bounds3& box, R tol, R res, const char* who) {
  if (!within(p.x, box.first.x, box.second.x, tol) ||
      !within(p.y, box.first.y, box.second.y, tol) ||
      !within(p.z, box.first.z, box.second.z, tol)) {
    finding(std::string(who) + " at resolution " + std::to_string(res) + ": corner " + show(p) +
            " lies outside the grid box " + show(box.first) + " .. " + show(box.second));
  }
}
void checkPoint(R2 p, const sorvane::Bounds2& box, R tol, R res, const char* who) {
  if (!within(p.x, box.first.x, box.second.x, tol) ||
      !within(p.y, box.first.y, box.second.y, tol)) {
    finding(std::string(who) + " at resolution " + std::to_string(res) + ": point " + show(p) +
            " lies outside the grid box " + show(box.first) + " .. " + show(box.second));
  }
}

bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A written outline file must not carry a number that is not finite: "NaN", "Infinity" or a
// C library's "nan" and "inf" as words of their own.
void checkFinite(const std::filesystem::path& file, const char* who) {
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  for (const char* bad : {"NaN", "Infinity", "nan", "inf"}) {
    const std::size_t n = std::string_view(bad).size();
    for (std::size_t at = text.find(bad); at != std::string::npos; at = text.find(bad, at + 1)) {
      const bool starts = at == 0 || !letter(text[at - 1]);
      const bool ends =
          at + n == text.size() || !letter(text[at + n]) || text.compare(at, 8, "Infinity") == 0;
      if (starts && ends) {
        finding(std::string(who) + " reported success but wrote \"" + bad + "\" to " +
                file.string());
      }
    }
  }
}

// Every front end refuses a resolution that is not finite.
template <class F>
void refusesNan(const char* who, F&& f) {
  if (!gCheckNanResolution) return;
  if (attempt(who, f)) finding(std::string(who) + " accepted a resolution that is not a number");
}

void object3(const sorvane::SymbolicObj3& obj) {
  sorvane::Bounds3 box;
  if (!attempt("getBox3", [&] { box = sorvane::getBox3(obj); })) return;
  const bool finite = finite3(box);
  const sorvane::Bounds3 grown = sorvane::rebound3(sorvane::Field3{}, box.first, box.second).second;
  const R3 d = grown.second - grown.first;
  const R res = coarse(std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)}), finite);

  const R nan = std::numeric_limits<R>::quiet_NaN();
  refusesNan("symbolicGetMesh", [&] { sorvane::symbolicGetMesh(nan, obj); });

  sorvane::TriangleMesh mesh;
  if (attempt("symbolicGetMesh", [&] { mesh = sorvane::symbolicGetMesh(res, obj); }) && finite) {
    for (const auto& t : mesh) {
      for (const R3& p : {t.a, t.b, t.c}) checkCorner(p, grown, res, res, "symbolicGetMesh");
    }
  }

  const auto out = [](const char* name) { return gOut / name; };
  // The mesh writers' corners are the mesh's, checked above; their normals may be NaN (a
  // triangle of no area, a corner where the gradient vanishes).
  attempt("writeSTL", [&] { sorvane::writeSTL(res, out("o.stl"), obj); });
  attempt("writeBinSTL", [&] { sorvane::writeBinSTL(res, out("o.bin.stl"), obj); });
  attempt("writeOBJ", [&] { sorvane::writeOBJ(res, out("o.obj"), obj); });
  attempt("writeTHREEJS", [&] { sorvane::writeTHREEJS(res, out("o.js"), obj); });
  if (gPictures) attempt("writePNG3", [&] { sorvane::writePNG3(res, out("o3.png"), obj); });
  attempt("writeSCAD3", [&] { sorvane::writeSCAD3(res, out("o3.scad"), obj); });
}

void object2(const sorvane::SymbolicObj2& obj) {
  sorvane::Bounds2 box;
  if (!attempt("getBox2", [&] { box = sorvane::getBox2(obj); })) return;
  const bool finite = finite2(box);
  const sorvane::Bounds2 grown = sorvane::rebound2(sorvane::Field2{}, box.first, box.second).second;
  const R2 d = grown.second - grown.first;
  const R res = coarse(std::max(std::fabs(d.x), std::fabs(d.y)), finite);

  const R nan = std::numeric_limits<R>::quiet_NaN();
  refusesNan("symbolicGetContour", [&] { sorvane::symbolicGetContour(nan, obj); });
  refusesNan("symbolicGetContourMesh", [&] { sorvane::symbolicGetContourMesh(nan, obj); });

  std::vector<sorvane::Polyline> lines;
  if (attempt("symbolicGetContour", [&] { lines = sorvane::symbolicGetContour(res, obj); }) &&
      finite) {
    for (const auto& l : lines) {
      for (const R2& p : l) checkPoint(p, grown, res, res, "symbolicGetContour");
    }
  }
  if (attempt("symbolicGetOrientedContour",
              [&] { lines = sorvane::symbolicGetOrientedContour(res, obj); }) &&
      finite) {
    for (const auto& l : lines) {
      for (const R2& p : l) checkPoint(p, grown, res, res, "symbolicGetOrientedContour");
    }
  }
  std::vector<sorvane::Triangle2> fill;
  if (attempt("symbolicGetContourMesh",
              [&] { fill = sorvane::symbolicGetContourMesh(res, obj); }) &&
      finite) {
    for (const auto& t : fill) {
      for (const R2& p : {t.a, t.b, t.c}) checkPoint(p, grown, res, res, "symbolicGetContourMesh");
    }
  }

  const auto out = [](const char* name) { return gOut / name; };
  if (attempt("writeSVG", [&] { sorvane::writeSVG(res, out("o.svg"), obj); }))
    checkFinite(out("o.svg"), "writeSVG");
  if (attempt("writeGCodeKrunelLaser",
              [&] { sorvane::writeGCodeKrunelLaser(res, out("o.gcode"), obj); }))
    checkFinite(out("o.gcode"), "writeGCodeKrunelLaser");
  if (gPictures) attempt("writePNG2", [&] { sorvane::writePNG2(res, out("o2.png"), obj); });
  attempt("writeSCAD2", [&] { sorvane::writeSCAD2(res, out("o2.scad"), obj); });
}

void writeFile(const std::filesystem::path& p, std::string_view text) {
  std::ofstream f(p, std::ios::binary);
  f << text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* t = std::getenv("DRELLIX_FUZZ_TOLERATE")) {
    gCheckNanResolution = std::string_view(t).find("nan-resolution") == std::string_view::npos;
  }
  // One thread: runs repeat exactly, and the machine is shared.
  static sorvane::SequentialScope sequential;

  std::string dir =
      (std::filesystem::temp_directory_path() / "drellix-pipeline-fuzz-XXXXXX").string();
  if (!mkdtemp(dir.data())) {
    std::perror("pipeline_fuzz: mkdtemp");
    std::exit(1);
  }
  gRoot = dir;
  gIn = gRoot / "in";
  gOut = gRoot / "out";
  std::filesystem::create_directory(gIn);
  std::filesystem::create_directory(gOut);
  // What scripts may include or use.
  writeFile(gIn / "lib.scad",
            "module ring(r = 5, w = 1) { difference() { circle(r + w); circle(r); } }\n"
            "function twice(x) = 2 * x;\n"
            "k = 3;\n"
            "cube(k);\n");
  writeFile(gIn / "self.scad", "include <self.scad>\n");
  writeFile(gIn / "bad.scad", "x = ;\n");
  writeFile(gIn / "flat.scad", "square([4, 2], center = true);\ncircle(1);\n");
  gHome = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (gHome < 0) {
    std::perror("pipeline_fuzz: the working directory");
    std::exit(1);
  }
  std::atexit(removeScratch);

  // Echo lines go nowhere; libFuzzer reports on standard error.
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return -1;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (const char c : text) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
  gPictures = hash % kPictureEvery == 0;
  std::variant<sorvane::ParseError, sorvane::ScriptRun> parsed = sorvane::ParseError{};
  if (!attempt("runOpenscad", [&] { parsed = sorvane::runOpenscad(text); })) return 0;
  const auto* run = std::get_if<sorvane::ScriptRun>(&parsed);
  if (!run) return 0;
  if (!includesArePlain(run->statements())) return -1;

  // The run takes its directory from the working directory; libFuzzer's own relative paths
  // need the old one back at once.
  sorvane::ScriptResult result;
  if (chdir(gIn.c_str()) != 0) finding("cannot enter the scratch directory");
  const bool ran = attempt("the script run", [&] { result = (*run)(); });
  if (fchdir(gHome) != 0) finding("cannot return to the working directory");
  if (!ran) return 0;
  for (std::size_t i = 0; i < result.objs3.size() && i < kMaxObjects; ++i) {
    object3(result.objs3[i]);
  }
  for (std::size_t i = 0; i < result.objs2.size() && i < kMaxObjects; ++i) {
    object2(result.objs2[i]);
  }
  return 0;
}
