// Uses the library as another project does: the umbrella header only. Meshes a sphere,
// outlines a circle's field on a grid, writes an STL file and runs a script, then reaches every
// other entry point of the interface once; exits non-zero when a result is not what it must be.
#include <cstdio>
#include <filesystem>
#include <sorvane.hpp>
#include <string>
#include <variant>

namespace {

// Counts what went wrong over the whole run and is the only state the checks share. main meshes,
// outlines, writes and runs scripts first, then calls reachEverything, which builds a few small
// objects and feeds them to the rest of the interface. check adds to the count and lets the run go
// on, and main turns the final count into the exit code.
int failures = 0;

// Returns normally after a failure, so one run can report several. Callers that need the checked
// condition afterwards must test it again, as main does before it calls the parsed script.
void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "consumer: %s\n", what);
    ++failures;
  }
}

// Every constructor, evaluator, discretiser, writer and formatter, each once on a small object.
void reachEverything(const std::string& dir) {
  using namespace sorvane;
  const SymbolicObj2 square2 = rectR(0, R2{0, 0}, R2{1, 1});
  const SymbolicObj2 tri = polygonR(0, {R2{0, 0}, R2{1, 0}, R2{0, 1}});
  // Mixes rounded and sharp booleans in one tree. It is the core of plane, which the contour calls
  // below sample.
  const SymbolicObj2 flat =
      unionR(0.1, {differenceR(0, {square2, circle(0.2)}), intersectR(0, {tri, square2}),
                   union_({difference({tri}), intersect({tri})})});
  const SymbolicObj2 moved = rotate(0.5, scale(R2{2, 1}, translate(R2{1, 1}, flat)));
  const SymbolicObj2 plane = shell(0.1, outset(0.1, moved));
  const SymbolicObj3 ball = sphere(1);
  // This tree is only built, while the checks below sample simpler objects. Either is spelled out
  // to choose the constant alternative over a function, and the three std::nullopt arguments leave
  // out twist, scale and translation. The circle for rotateExtrude is moved to x = 2, so it spans
  // 1.5 to 2.5.
  const SymbolicObj3 solid = unionR(
      0.1, {rect3R(0, R3{0, 0, 0}, R3{1, 1, 1}), cylinder(1, 2), cylinder2(1, 0.5, 2),
            extrudeR(0, tri, 1), extrudeRotateR(0, 0.5, tri, 1),
            extrudeRM(0, std::nullopt, std::nullopt, std::nullopt, tri, Either<R, FnR2R>(R(1))),
            rotateExtrude(3, std::nullopt, Either<R2, FnRR2>(R2{0, 0}), Either<R, FnRR>(R(0)),
                          translate(R2{2, 0}, circle(0.5))),
            extrudeOnEdgeOf(circle(0.1), circle(1)),
            rotate3(R3{0.1, 0.2, 0.3}, translate(R3{1, 0, 0}, scale(R3{1, 2, 1}, ball))),
            rotate3V(0.5, R3{0, 0, 1}, shell(0.1, outset(0.1, ball))), difference({ball}),
            intersect({ball}), union_({ball})});
  // The function has the same name as its namespace. After the using directive a bare call would
  // be ambiguous, so the name is qualified.
  const SymbolicObj3 custom = sorvane::sorvane(getSorvane3(ball), getBox3(ball));
  const SymbolicObj2 custom2 = sorvane::sorvane(getSorvane2(plane), getBox2(plane));
  // Fields are negative inside and positive outside, and a complement swaps the two: the ball's
  // centre turns positive, and (5, 5), far outside the triangle, turns negative.
  check(getSorvane(complement(ball))(R3{0, 0, 0}) > 0, "the field of a complement");
  check(getSorvane(complement(tri))(R2{5, 5}) < 0, "the field of a 2D complement");
  check(getSorvane(custom)(R3{0, 0, 0}) < 0, "the field of a caller's sphere");
  check(getBox(custom2).first.x <= getBox(custom2).second.x, "the box of a caller's outline");
  check(pack2(R2{10, 10}, 1, {tri, square2}).has_value(), "pack2");
  check(pack3(R2{10, 10}, 1, {ball}).has_value(), "pack3");

  check(!symbolicGetContour(0.5, plane).empty(), "symbolicGetContour");
  check(!symbolicGetOrientedContour(0.5, plane).empty(), "symbolicGetOrientedContour");
  check(!symbolicGetContourMesh(0.5, plane).empty(), "symbolicGetContourMesh");
  check(!getMesh(R3{-1.5, -1.5, -1.5}, R3{1.5, 1.5, 1.5}, 0.5, getSorvane3(ball)).empty(),
        "getMesh");
  check(!MarchingSquares::getContour(R2{-1, -1}, R2{1, 1}, R2{0.1, 0.1}, getSorvane2(circle(0.5)))
             .empty(),
        "MarchingSquares::getContour");
  check(!getContourMesh(R2{-1, -1}, R2{1, 1}, R2{0.1, 0.1}, getSorvane2(circle(0.5))).empty(),
        "getContourMesh");

  // Solids are written under the name a and outlines under b, so formats that exist for both, such
  // as PNG and SCAD, do not overwrite each other. The first argument is the resolution.
  writeSTL(1, dir + "/a.stl", ball);
  writeBinSTL(1, dir + "/a-bin.stl", ball);
  writeOBJ(1, dir + "/a.obj", ball);
  writeTHREEJS(1, dir + "/a.js", ball);
  writePNG3(1, dir + "/a.png", ball);
  writeSCAD3(1, dir + "/a.scad", ball);
  writeSVG(0.5, dir + "/b.svg", square2);
  writeGCodeKrunelLaser(0.5, dir + "/b.gcode", square2);
  writePNG2(1, dir + "/b.png", square2);
  writeSCAD2(1, dir + "/b.scad", square2);
  // The discretiser and the formatter are passed as functions, so this call spells out the steps:
  // contour at 0.5, then SVG text, then the file. formatObject below takes the same pair and
  // returns a function from object to text.
  Export::writeObject(symbolicGetContour, 0.5, svg, dir + "/c.svg", square2);
  const TriangleMesh mesh = symbolicGetMesh(1, ball);
  const std::vector<Polyline> lines = symbolicGetContour(0.5, square2);
  // Runs the text formatters without touching the disk. The check is on the total length, not on
  // each text.
  const std::size_t texts =
      textOf(stl(mesh)).size() + textOf(binaryStl(mesh)).size() + textOf(jsTHREE(mesh)).size() +
      textOf(svg(lines)).size() + textOf(krunelLaserGCode(lines)).size() +
      textOf(scad2(1, square2)).size() + textOf(scad3(1, ball)).size() +
      textOf(Export::formatObject(symbolicGetContour, 0.5, svg)(square2)).size();
  check(texts > 0, "the formatters' texts");
  NormedTriangleMesh normed;
  // The OBJ formatter takes corners with normals, while the mesh has bare points. Each corner gets
  // the same upward normal, which is enough to produce text.
  for (const Triangle& t : mesh)
    normed.push_back({{t.a, R3{0, 0, 1}}, {t.b, R3{0, 0, 1}}, {t.c, R3{0, 0, 1}}});
  check(!textOf(obj(normed)).empty(), "the OBJ text");

  auto program = parseProgram("cube(1);");
  // The variant holds the statement list when parsing succeeds; nothing is executed here.
  check(std::holds_alternative<std::vector<StatementI>>(program), "parseProgram");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace sorvane;
  const std::string dir = argc > 1 ? argv[1] : ".";

  // Kept until the end because the summary line prints its triangle count.
  const TriangleMesh mesh = symbolicGetMesh(0.5, sphere(2));
  check(!mesh.empty(), "the sphere's mesh is empty");

  const Field2 disc = getSorvane2(circle(0.3));
  // The square is 2 wide, so a step of 0.1 gives 20 cells a side and the disc of radius 0.3 spans
  // about 6 of them. This overload takes one step for both axes, unlike the grid calls in
  // reachEverything.
  const std::vector<Polyline> outline = getContour(R2{-1, -1}, R2{1, 1}, 0.1, disc);
  check(!outline.empty(), "the grid outline of the disc is empty");

  const std::string stlPath = dir + "/sphere.stl";
  writeSTL(0.5, stlPath, sphere(2));
  // file_size throws when the file does not exist, so the comparison itself only catches an empty
  // one.
  check(std::filesystem::file_size(stlPath) > 0, "the STL file is empty");

  auto parsed = runOpenscad("x = 2 + 3; cube(x); circle(1);");
  check(std::holds_alternative<ScriptRun>(parsed), "the script does not parse");
  // Parsing and running are separate: runOpenscad returns a callable, and the script runs when it
  // is called. After a failed parse get_if gives null and the checks on the result are skipped.
  if (auto* run = std::get_if<ScriptRun>(&parsed)) {
    const ScriptResult result = (*run)();
    // The cube has edge 2 + 3 = 5 and counts as a 3D object, the circle as a 2D one, so each list
    // holds one.
    check(result.objs3.size() == 1 && result.objs2.size() == 1, "the script's objects");
    check(result.vars.count("x") == 1, "the script's variable x");
  }
  auto bad = runOpenscad("x = ;");
  check(std::holds_alternative<ParseError>(bad), "a bad script parses");

  try {
    // An Error ends the remaining calls in there but still counts as one failure, so the summary
    // and the exit code are reached.
    reachEverything(dir);
  } catch (const Error& e) {
    std::fprintf(stderr, "consumer: %s\n", e.what());
    ++failures;
  }

  std::printf("consumer: %zu triangles, %zu outlines, %s\n", mesh.size(), outline.size(),
              failures == 0 ? "ok" : "FAILED");
  return failures == 0 ? 0 : 1;
}
