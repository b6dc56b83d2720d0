// Uses the library as another project does: the umbrella header only. Meshes a sphere,
// outlines a circle's field on a grid, writes an STL file and runs a script; exits non-zero
// when any result is not what it must be.
#include <cstdio>
#include <filesystem>
#include <sorvane.hpp>
#include <string>
#include <variant>

namespace {

int failures = 0;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "consumer: %s\n", what);
    ++failures;
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace sorvane;
  const std::string dir = argc > 1 ? argv[1] : ".";

  const TriangleMesh mesh = symbolicGetMesh(0.5, sphere(2));
  check(!mesh.empty(), "the sphere's mesh is empty");

  const Field2 disc = getSorvane2(circle(0.3));
  const std::vector<Polyline> outline = getContour(R2{-1, -1}, R2{1, 1}, 0.1, disc);
  check(!outline.empty(), "the grid outline of the disc is empty");

  const std::string stlPath = dir + "/sphere.stl";
  writeSTL(0.5, stlPath, sphere(2));
  check(std::filesystem::file_size(stlPath) > 0, "the STL file is empty");

  auto parsed = runOpenscad("x = 2 + 3; cube(x); circle(1);");
  check(std::holds_alternative<ScriptRun>(parsed), "the script does not parse");
  if (auto* run = std::get_if<ScriptRun>(&parsed)) {
    const ScriptResult result = (*run)();
    check(result.objs3.size() == 1 && result.objs2.size() == 1, "the script's objects");
    check(result.vars.count("x") == 1, "the script's variable x");
  }
  auto bad = runOpenscad("x = ;");
  check(std::holds_alternative<ParseError>(bad), "a bad script parses");

  std::printf("consumer: %zu triangles, %zu outlines, %s\n", mesh.size(), outline.size(),
              failures == 0 ? "ok" : "FAILED");
  return failures == 0 ? 0 : 1;
}
