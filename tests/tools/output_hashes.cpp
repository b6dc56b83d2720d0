// Prints one hash per output of a fixed set of meshes, outlines, fills, pictures and script
// runs, so that two builds can be compared bit for bit (scripts/compare-outputs).
//
// output_hashes [--seq] [--big] [--random N] [--width W]
//   --seq       everything on one thread
//   --big       adds the 512^3 benchmark grids and the slow script parts
//   --random N  the number of random trees of each dimension (default 200)
//   --width W   batch evaluation on vector width W (generic, avx2, avx512) rather than the
//               widest the CPU has; exits 2 when the CPU lacks it
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "bench/bench_util.hpp"
#include "export/mesh_catalogue.hpp"
#include "sorvane/definitions.hpp"
#include "sorvane/deravuredur.hpp"
#include "sorvane/export/marching_squares.hpp"
#include "sorvane/export/marching_squares_fill.hpp"
#include "sorvane/export/picture_writers.hpp"
#include "sorvane/export/render/get_contour.hpp"
#include "sorvane/export/render/get_mesh.hpp"
#include "sorvane/export/symbolic/rebound2.hpp"
#include "sorvane/export/symbolic/rebound3.hpp"
#include "sorvane/export/symbolic_mesh.hpp"
#include "sorvane/export/symbolic_obj2.hpp"
#include "sorvane/export/writers.hpp"
#include "sorvane/export/writers_2d.hpp"
#include "sorvane/object_util/get_box.hpp"
#include "sorvane/object_util/get_sorvane.hpp"
#include "sorvane/object_util/lanes.hpp"
#include "sorvane/parallel.hpp"

namespace {

using namespace sorvane;
using bench::resolutionFor;

// FNV-1a over raw bytes.
struct Hash {
  // Start value and multiplier match meshHash in the test helpers, so hashMesh on a fresh Hash
  // gives the same number for the same mesh.
  std::uint64_t h = 1469598103934665603ull;
  // The state carries over between calls, so feeding "ab" at once or "a" then "b" gives the same
  // hash. A caller for whom the split matters has to hash the lengths too.
  void bytes(const void* p, std::size_t n) {
    const auto* c = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ c[i]) * 1099511628211ull;
  }
  // Hashes the bit pattern, so 0.0 and -0.0 differ although they compare equal.
  void real(R v) { bytes(&v, sizeof v); }
  void pt(R2 p) { real(p.x), real(p.y); }
  void pt(R3 p) { real(p.x), real(p.y), real(p.z); }
};

void print(const std::string& name, const Hash& h, std::size_t count) {
  std::printf("%-48s %016llx %zu\n", name.c_str(), static_cast<unsigned long long>(h.h), count);
  // Flushed per line, so finished results are out even if a later output takes long or ends the
  // program.
  std::fflush(stdout);
}

// Runs one output; an error is an output too (its message is hashed).
void run(const std::string& name, const std::function<std::size_t(Hash&)>& body) {
  Hash h;
  std::size_t n = 0;
  try {
    // If body throws, n stays 0 and h keeps what was fed before the throw; the error text is added
    // after it. Only Error is caught here, so other exceptions leave run.
    n = body(h);
  } catch (const Error& e) {
    h.bytes("error:", 6);
    h.bytes(e.what(), std::strlen(e.what()));
  }
  print(name, h, n);
}

std::size_t hashMesh(Hash& h, const TriangleMesh& m) {
  for (const Triangle& t : m) h.pt(t.a), h.pt(t.b), h.pt(t.c);
  return m.size();
}
std::size_t hashLines(Hash& h, const std::vector<Polyline>& ls) {
  std::size_t n = 0;
  for (const Polyline& l : ls) {
    // The length goes in first, so the same five points split as 2 + 3 or as 3 + 2 hash
    // differently. The fixed-width type keeps the bytes independent of the size of size_t.
    std::uint64_t k = l.size();
    h.bytes(&k, sizeof k);
    for (R2 p : l) h.pt(p);
    // The count printed for outlines is points, not lines.
    n += l.size();
  }
  return n;
}
std::size_t hashFill(Hash& h, const std::vector<Triangle2>& ts) {
  for (const Triangle2& t : ts) h.pt(t.a), h.pt(t.b), h.pt(t.c);
  return ts.size();
}
std::size_t hashFile(Hash& h, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration. A file that cannot be opened reads as empty and gives a count of 0.
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  h.bytes(s.data(), s.size());
  return s.size();
}

using testing::catalogue;
using testing::Shape;

// The benchmark scene of bench_fields and bench_mesh.
SymbolicObj3 scene() {
  SymbolicObj3 b = make3(Rect3R{0, {-1, -1, -1}, {1, 1, 1}});
  SymbolicObj3 blob = make3(UnionR3{0.3, {b, make3(Sphere{1.25})}});
  SymbolicObj3 hole = make3(Translate3{{0, 0, -2}, make3(Cylinder{4, 0.5, 0.5})});
  return make3(Rotate3{{0.3, 0.4, 0.5}, make3(DifferenceR3{0, {blob, hole}})});
}

// Random trees: small, finite, and built from every kind that has a field.
class Trees {
 public:
  // The seed fixes the whole sequence of draws, and so each tree, as long as the calls come in the
  // same order. Adding, removing or reordering a draw changes everything drawn after it.
  explicit Trees(std::uint64_t seed) : rng_(seed) {}

  // The top 53 bits times 2^-53 give a fraction in [0, 1) that a double holds exactly. The
  // standard fixes the engine's output but not that of its distributions, so this arithmetic keeps
  // the values the same across standard libraries.
  R u(R lo, R hi) { return lo + (hi - lo) * (static_cast<R>(rng_() >> 11) * 0x1.0p-53); }
  int pick(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }
  // One time in three exactly 0, for sharp joins; otherwise a second draw picks the size.
  R radius() { return pick(3) == 0 ? 0 : u(0, 0.4); }

  SymbolicObj2 obj2(int depth) {
    // At depth 0 only the three leaf kinds can come up, which ends the recursion. Children are
    // drawn inside braces, where C++ evaluates left to right, so the draw order does not depend on
    // the compiler; function arguments would not promise that.
    int k = depth <= 0 ? pick(3) : pick(12);
    switch (k) {
      case 0: {
        R2 lo{u(-1.5, 0), u(-1.5, 0)};
        // The far corner is at least 0.3 beyond lo on each axis, so the rectangle is never empty
        // or inverted.
        return make2(RectR{radius() / 2, lo, {lo.x + u(0.3, 2), lo.y + u(0.3, 2)}});
      }
      case 1:
        return make2(Circle{u(0.2, 1.5)});
      case 2: {
        int n = 3 + pick(8);
        std::vector<R2> pts;
        R c = u(0.5, 1.5);
        for (int i = 0; i < n; ++i) {
          // The angles rise in equal steps round the origin and only the radius varies, between
          // half of c and c. With at least 3 points each step is under 180 degrees, so the outline
          // cannot cross itself.
          R a = 2 * M_PI * i / n, r = c * u(0.5, 1);
          pts.push_back({r * std::cos(a), r * std::sin(a)});
        }
        return make2(PolygonR{0, pts});
      }
      case 3:
        return make2(UnionR2{radius(), {obj2(depth - 1), obj2(depth - 1)}});
      case 4:
        return make2(DifferenceR2{radius(), {obj2(depth - 1), obj2(depth - 1)}});
      case 5:
        return make2(IntersectR2{radius(), {obj2(depth - 1), obj2(depth - 1)}});
      case 6:
        return make2(Translate2{{u(-1, 1), u(-1, 1)}, obj2(depth - 1)});
      case 7:
        // Factors stay between 0.5 and 1.5, so no scale is zero or mirrors the shape.
        return make2(Scale2{{u(0.5, 1.5), u(0.5, 1.5)}, obj2(depth - 1)});
      case 8:
        return make2(Rotate2{u(-3, 3), obj2(depth - 1)});
      case 9:
        return make2(Outset2{u(0, 0.3), obj2(depth - 1)});
      case 10:
        return make2(Shell2{u(0.05, 0.3), obj2(depth - 1)});
      default:
        return make2(UnionR2{radius(), {obj2(depth - 1), obj2(depth - 1), obj2(depth - 1)}});
    }
  }

  SymbolicObj3 obj3(int depth) {
    // Works as in obj2, with leaves 0 to 2 and 15 going to the default. Kinds 12 and 13 take their
    // profile from obj2, on the same stream of draws.
    int k = depth <= 0 ? pick(3) : pick(16);
    switch (k) {
      case 0: {
        R3 lo{u(-1.5, 0), u(-1.5, 0), u(-1.5, 0)};
        return make3(
            Rect3R{radius() / 2, lo, {lo.x + u(0.3, 2), lo.y + u(0.3, 2), lo.z + u(0.3, 2)}});
      }
      case 1:
        return make3(Sphere{u(0.2, 1.5)});
      case 2:
        return make3(Cylinder{u(0.3, 2), u(0.1, 1), u(0, 1)});
      case 3:
        return make3(UnionR3{radius(), {obj3(depth - 1), obj3(depth - 1)}});
      case 4:
        return make3(DifferenceR3{radius(), {obj3(depth - 1), obj3(depth - 1)}});
      case 5:
        return make3(IntersectR3{radius(), {obj3(depth - 1), obj3(depth - 1)}});
      case 6:
        return make3(Translate3{{u(-1, 1), u(-1, 1), u(-1, 1)}, obj3(depth - 1)});
      case 7:
        return make3(Scale3{{u(0.5, 1.5), u(0.5, 1.5), u(0.5, 1.5)}, obj3(depth - 1)});
      case 8:
        return make3(Rotate3{{u(-3, 3), u(-3, 3), u(-3, 3)}, obj3(depth - 1)});
      case 9:
        // The last axis component is at least 0.1, so the axis is never the zero vector.
        return make3(Rotate3V{u(-3, 3), {u(-1, 1), u(-1, 1), u(0.1, 1)}, obj3(depth - 1)});
      case 10:
        return make3(Outset3{u(0, 0.3), obj3(depth - 1)});
      case 11:
        return make3(Shell3{u(0.05, 0.3), obj3(depth - 1)});
      case 12:
        return make3(ExtrudeR{radius() / 4, obj2(depth - 1), u(0.5, 2)});
      case 13: {
        R tw = u(-90, 90);
        // tw is captured by value because the function is stored in the object and outlives this
        // block. Index 0 below picks the plain number over the function for the height.
        return make3(ExtrudeRM{0, FnRR([tw](R z) { return tw * z; }), std::nullopt, std::nullopt,
                               obj2(depth - 1),
                               Either<R, FnR2R>(std::in_place_index<0>, u(0.5, 2))});
      }
      case 14:
        // The profile is a fixed kind rather than a random tree: a circle of radius at most 1
        // moved at least 1.2 along x keeps x at 0.2 or more, clear of x = 0.
        return make3(RotateExtrude{u(90, 360), std::nullopt,
                                   Either<R2, FnRR2>(std::in_place_index<0>, R2{0, 0}),
                                   Either<R, FnRR>(std::in_place_index<0>, 0.0),
                                   make2(Translate2{{u(1.2, 2), 0}, make2(Circle{u(0.2, 1)})})});
      default:
        return make3(UnionR3{radius(), {obj3(depth - 1), obj3(depth - 1), obj3(depth - 1)}});
    }
  }

 private:
  std::mt19937_64 rng_;
};

// Runs a script from a scratch directory and hashes its echo output, its final variables'
// texts, and the mesh and outline of each object at res.
std::size_t hashScript(Hash& h, const std::string& text, R res) {
  auto parsed = runOpenscad(text);
  // A parse error comes back as a value, not an exception, so its text is hashed here with a count
  // of 0. An Error thrown while the script runs goes to run instead.
  if (auto* pe = std::get_if<ParseError>(&parsed)) {
    std::string t = pe->text();
    h.bytes(t.data(), t.size());
    return 0;
  }
  ScriptResult r = std::get<ScriptRun>(parsed)();
  std::size_t n = 0;
  for (const auto& [name, v] : r.vars) {
    std::string t = name + "=" + show(v);
    h.bytes(t.data(), t.size());
  }
  // The count mixes units: triangles for 3D objects plus points for 2D ones.
  for (const auto& o : r.objs3) n += hashMesh(h, symbolicGetMesh(res, o));
  for (const auto& o : r.objs2) n += hashLines(h, symbolicGetContour(res, o));
  return n;
}

// A twisted 12-point star, outer radius 30 and inner 18.
std::string twistedStar() {
  std::string pts;
  for (int i = 0; i < 24; ++i) {
    // Corners are 15 degrees apart and alternate: i = 0 lies at radius 30, i = 1 at 15 degrees and
    // radius 18.
    R a = M_PI * i / 12, r = i % 2 == 0 ? 30 : 18;
    char buf[80];
    // 17 significant digits let the script read back exactly the same doubles. Two such numbers
    // with the punctuation take under 60 characters, so buf is large enough.
    std::snprintf(buf, sizeof buf, "%s[%.17g, %.17g]", i ? ", " : "", r * std::cos(a),
                  r * std::sin(a));
    pts += buf;
  }
  return "linear_extrude(height = 90, twist = 120) polygon([" + pts + "]);";
}

// A 10 by 10 grid of holes centred at 10 to 100 on both axes. Each cutter runs from z = -1 to 7
// through a plate 6 thick, so no cutter face coincides with a plate face.
constexpr const char* kPlateFn = R"(
difference() {
  cube([110, 110, 6]);
  for (i = [0:9]) for (j = [0:9])
    translate([10 + 10 * i, 10 + 10 * j, -1]) cylinder(r = 3, h = 8, $fn = 32);
}
)";

// Twenty teeth at 18 degree steps. Each starts at x = 24, inside the disc of radius 25, so it
// overlaps the body instead of just touching it, and reaches x = 29.
constexpr const char* kGear = R"(
difference() {
  union() {
    cylinder(r = 25, h = 6, $fn = 90);
    for (i = [0:19]) rotate([0, 0, i * 18]) translate([24, -2, 0]) cube([5, 4, 6]);
  }
  translate([0, 0, -1]) cylinder(r = 5, h = 8, $fn = 32);
  for (i = [0:5]) rotate([0, 0, i * 60]) translate([15, 0, -1]) cylinder(r = 3, h = 8, $fn = 32);
}
)";

}  // namespace

int main(int argc, char** argv) {
  bool seq = false, big = false;
  int randomCount = 200;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--seq"))
      seq = true;
    else if (!std::strcmp(argv[i], "--big"))
      big = true;
    else if (!std::strcmp(argv[i], "--random") && i + 1 < argc)
      randomCount = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--width") && i + 1 < argc) {
      const std::string name = argv[++i];
      std::optional<detail::Width> w;
      for (detail::Width k :
           {detail::Width::kGeneric, detail::Width::kAvx2, detail::Width::kAvx512})
        if (name == detail::widthName(k)) w = k;
      if (!w || detail::forceBatchWidth(*w) != *w) {
        std::fprintf(stderr, "output_hashes: no width %s on this CPU\n", name.c_str());
        return 2;
      }
    }
  }
  std::optional<SequentialScope> scope;
  if (seq) scope.emplace();
  std::string dir =
      (std::filesystem::temp_directory_path() / ("sorvane-hashes-" + std::to_string(::getpid())))
          .string();
  std::filesystem::create_directories(dir);

  for (const Shape& s : catalogue()) {
    std::string name = s.name;
    std::replace(name.begin(), name.end(), ' ', '-');
    run("mesh/" + name, [&](Hash& h) { return hashMesh(h, symbolicGetMesh(s.res, s.obj)); });
  }

  std::vector<int> sizes = {64, 128, 256};
  if (big) sizes.push_back(512);
  for (int which = 0; which < 2; ++which)
    for (int n : sizes) {
      SymbolicObj3 obj = which == 0 ? make3(Sphere{1}) : scene();
      R res = resolutionFor(obj, n);
      run(std::string(which == 0 ? "bench/sphere-" : "bench/scene-") + std::to_string(n),
          [&](Hash& h) { return hashMesh(h, symbolicGetMesh(res, obj)); });
    }

  Trees trees(12345);
  for (int i = 0; i < randomCount; ++i) {
    SymbolicObj3 o = trees.obj3(1 + i % 4);
    R res = trees.u(0.04, 0.15);
    run("random3/" + std::to_string(i), [&](Hash& h) {
      std::string t = show(o);
      h.bytes(t.data(), t.size());
      return hashMesh(h, symbolicGetMesh(res, o));
    });
  }
  for (int i = 0; i < randomCount; ++i) {
    SymbolicObj2 o = trees.obj2(1 + i % 4);
    R res = trees.u(0.02, 0.1);
    run("random2/" + std::to_string(i), [&](Hash& h) {
      std::string t = show(o);
      h.bytes(t.data(), t.size());
      std::size_t n = hashLines(h, symbolicGetContour(res, o));
      n += hashLines(h, symbolicGetOrientedContour(res, o));
      n += hashFill(h, symbolicGetContourMesh(res, o));
      Bounds2 b = getBox2(o);
      Field2 f = getSorvane2(o);
      n += hashLines(h, getContour(b.first, b.second, res, f));
      n += hashLines(h, MarchingSquares::getContour(b.first, b.second, R2{res, res}, f));
      n += hashFill(h, getContourMesh(b.first, b.second, R2{res, res}, f));
      return n;
    });
  }

  // Pictures and the OBJ writer's normals, through the files users read.
  Trees pics(777);
  for (int i = 0; i < 12; ++i) {
    SymbolicObj3 o3 = pics.obj3(1 + i % 3);
    SymbolicObj2 o2 = pics.obj2(1 + i % 3);
    run("png3/" + std::to_string(i), [&](Hash& h) {
      writePNG3(1, dir + "/p.png", o3);
      return hashFile(h, dir + "/p.png");
    });
    run("png2/" + std::to_string(i), [&](Hash& h) {
      writePNG2(1, dir + "/p.png", o2);
      return hashFile(h, dir + "/p.png");
    });
    run("obj/" + std::to_string(i), [&](Hash& h) {
      writeOBJ(0.1, dir + "/m.obj", o3);
      return hashFile(h, dir + "/m.obj");
    });
    run("svg/" + std::to_string(i), [&](Hash& h) {
      writeSVG(0.05, dir + "/o.svg", o2);
      return hashFile(h, dir + "/o.svg");
    });
  }

  // Scripts in the style OpenSCAD users write.
  std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  for (R res : {2.8125, 2.5, 1.0})
    run("script/twisted-star-" + std::to_string(res),
        [&](Hash& h) { return hashScript(h, twistedStar(), res); });
  run("script/plate-fn-2", [&](Hash& h) { return hashScript(h, kPlateFn, 2); });
  run("script/gear-1", [&](Hash& h) { return hashScript(h, kGear, 1); });
  if (big) {
    run("script/plate-fn-0.5", [&](Hash& h) { return hashScript(h, kPlateFn, 0.5); });
    run("script/gear-0.5", [&](Hash& h) { return hashScript(h, kGear, 0.5); });
  }
  std::filesystem::current_path(here);
  std::filesystem::remove_all(dir);
  return 0;
}
