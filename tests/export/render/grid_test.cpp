// Tests of grid sizing and its refusals.
#include "sorvane/export/render/grid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "file_util.hpp"
#include "sorvane/export/marching_squares.hpp"
#include "sorvane/export/marching_squares_fill.hpp"
#include "sorvane/export/render/get_contour.hpp"
#include "sorvane/export/render/get_mesh.hpp"
#include "sorvane/export/symbolic_mesh.hpp"
#include "sorvane/export/symbolic_obj2.hpp"
#include "sorvane/export/writers.hpp"
#include "sorvane/export/writers_2d.hpp"
#include "sorvane/primitives.hpp"

namespace sorvane {
namespace {

TEST(Grid, CountsStepsAndCoordinates) {
  struct Case {
    R lo, hi, res;
    // Signed, since a reversed box or a negative resolution gives a negative count.
    std::int64_t n;
    // Holds n + 1 values, both ends included, or none when n is negative.
    std::vector<R> coords;
  };
  // The count is extent / resolution rounded up and the step is extent / count, so it can be finer
  // than asked: 2.4 / 0.5 = 4.8 gives 5 steps of 0.48.
  const Case cases[] = {
      {0, 1, 0.3, 4, {0, 0.25, 0.5, 0.75, 1.0}},
      {0, 1, 0.25, 4, {0, 0.25, 0.5, 0.75, 1.0}},
      {0, 0.9, 0.3, 3, {0, 0.3, 0.6, 0.8999999999999999}},
      {-1.2, 1.2, 0.5, 5, {-1.2, -0.72, -0.24, 0.24, 0.72, 1.2}},
      {1, -1, 0.5, -4, {}},
      {0, 1, -0.5, -2, {}},
  };
  for (const auto& c : cases) {
    GridAxis a = gridAxis(c.lo, c.hi, c.res, "test");
    EXPECT_EQ(a.n, c.n) << c.lo << " " << c.hi << " " << c.res;
    auto xs = a.coords();
    // Stops the test on a wrong length, since the loop below indexes c.coords by the size of xs.
    ASSERT_EQ(xs.size(), c.coords.size());
    for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], c.coords[i], 1e-15);
  }
  // The last coordinate is computed, not copied.
  EXPECT_EQ(gridAxis(0, 0.9, 0.3, "t").coords().back(), 0.8999999999999999);
  // Extent 0: one coordinate, NaN.
  auto zero = gridAxis(2, 2, 0.1, "t");
  EXPECT_EQ(zero.n, 0);
  // An axis of 0 steps still follows the n + 1 rule, so an empty coords() marks a negative count,
  // not a zero one.
  ASSERT_EQ(zero.coords().size(), 1u);
  EXPECT_TRUE(std::isnan(zero.coords()[0]));
}

TEST(Grid, RefusesUnbuildableGrids) {
  const R inf = std::numeric_limits<R>::infinity(), nan = std::nan("");
  struct Case {
    R3 p1, p2;
    R res;
    const char* message;
  };
  const Case cases[] = {
      {{0, 0, 0}, {1, 1, 1}, 0, "getMesh: the resolution must be a finite number other than 0"},
      {{0, 0, 0}, {1, 1, 1}, -0.0, "getMesh: the resolution must be a finite number other than 0"},
      {{0, 0, 0}, {1, 1, 1}, nan, "getMesh: the resolution must be a finite number other than 0"},
      {{0, 0, 0}, {1, 1, 1}, inf, "getMesh: the resolution must be a finite number other than 0"},
      {{-inf, 0, 0}, {inf, 1, 1}, 0.1, "getMesh: the box has a side that is not finite"},
      {{0, 0, 0}, {1, nan, 1}, 0.1, "getMesh: the box has a side that is not finite"},
      {{0, 0, 0},
       {1, 1, 1},
       1e-300,
       "getMesh: the grid is too large to build: it would need 1e+300 cells along one side, and "
       "the limit is 2147483646"},
      {{-1e308, 0, 0},
       {1e308, 1, 1},
       1,
       "getMesh: the grid is too large to build: it would need over 1.8e+308 cells along one "
       "side, and the limit is 2147483646"},
      {{0, 0, 0},
       {1, 1, 1},
       1e-5,
       "getMesh: the grid is too large to build: it would need 100001 x 100001 x 100001 points, "
       "and the limit is 134217728 points in each z plane"},
      {{0, 0, 0},
       {100, 100, 1e9},
       1,
       "getMesh: the grid is too large to build: it would need 101 x 101 x 1000000001 points, "
       "and the limit is 8796093022208 points"},
  };
  for (const auto& c : cases) {
    try {
      grid3(c.p1, c.p2, c.res, "getMesh");
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // A negative resolution or a reversed box is an empty grid, not an error.
  EXPECT_TRUE(grid3({0, 0, 0}, {1, 1, 1}, -0.1, "t").empty());
  EXPECT_TRUE(grid3({0, 0, 0}, {1, -1, 1}, 0.1, "t").empty());
  EXPECT_TRUE(grid3({0, 0, 0}, {1, 1, 0}, 0.1, "t").empty());
  // The plane grid refuses and accepts alike.
  EXPECT_THROW(grid2({0, 0}, {1, 1}, 0, "t"), Error);
  EXPECT_THROW(grid2({0, 0}, {1, 1}, 1e-5, "t"), Error);
  EXPECT_TRUE(grid2({0, 0}, {1, -1}, 0.1, "t").empty());
  EXPECT_EQ(grid2({-1.2, -1.2}, {1.2, 1.2}, 0.5, "t").x.n, 5);
}

// The refusal names the size asked for and the limit, so that a caller sees how much coarser to
// go; each grid refuses with its own front end's name.
TEST(Grid, TheFrontEndsNameTheGridTheyWouldNeedAndTheLimit) {
  const SymbolicObj2 tri = polygonR(0, {R2{0, 0}, R2{1, 0}, R2{0, 1}});
  const Field2 f = getSorvane2(tri);
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  const Case cases[] = {
      {[] { symbolicGetMesh(1e-4, sphere(1)); },
       "getMesh: the grid is too large to build: it would need 24001 x 24001 x 24001 points, and "
       "the limit is 134217728 points in each z plane"},
      {[&] { symbolicGetContour(1e-5, tri); },
       "getContour: the grid is too large to build: it would need 120002 x 120002 points, and the "
       "limit is 134217728 points"},
      {[&] {
         MarchingSquares::getContour({0, 0}, {1, 1}, {1e-5, 1e-5}, f);
       },
       "MarchingSquares.getContour: the grid is too large to build: it would need 100001 x "
       "100001 points, and the limit is 134217728 points"},
      {[&] {
         getContourMesh({0, 0}, {1, 1}, {1e-300, 1}, f);
       },
       "getContourMesh: the grid is too large to build: it would need 1e+300 cells along one "
       "side, and the limit is 2147483646"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// Each call must fail with the whole message under the name in who, which is often the mesher's
// rather than the caller's: writeSTL reports getMesh and writeSVG reports getContour.
TEST(Grid, EveryFrontEndRefusesANonFiniteResolution) {
  // The exact shapes, the split of far union members and the samplers alike.
  const SymbolicObj2 circle100 = circle(100);
  // The 0 here and the 0.2 on the next line take different paths: at a negative resolution the
  // first still has an outline of five points, while the second, being sampled, has none.
  const SymbolicObj2 square = rectR(0, {0, 0}, {1, 1});
  const SymbolicObj2 rounded = rectR(0.2, {0, 0}, {1, 1});
  const SymbolicObj2 moved = translate(R2{1, 2}, scale(R2{2, 3}, circle(1)));
  const SymbolicObj3 ball = sphere(1);
  // Unit spheres with centres 10 apart leave a gap of 8 between them.
  const SymbolicObj3 apart = union_({sphere(1), translate(R3{10, 0, 0}, sphere(1))});
  const Field2 f2 = [](R2 p) { return std::sqrt(p.x * p.x + p.y * p.y) - 1; };
  const Field3 f3 = [](R3 p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) - 1; };
  sorvane::testing::TempDir dir;
  const std::string path = dir.file("x");
  struct Case {
    const char* name;
    // The lambdas capture the shapes, fields and path by reference, so those locals are declared
    // before the table and outlive it.
    std::function<void(R)> call;
    const char* who;
  };
  const std::vector<Case> cases = {
      {"symbolicGetMesh sphere", [&](R r) { symbolicGetMesh(r, ball); }, "getMesh"},
      {"symbolicGetMesh far members", [&](R r) { symbolicGetMesh(r, apart); }, "getMesh"},
      {"getMesh",
       [&](R r) {
         getMesh({-2, -2, -2}, {2, 2, 2}, r, f3);
       },
       "getMesh"},
      {"symbolicGetContour circle", [&](R r) { symbolicGetContour(r, circle100); }, "getContour"},
      {"symbolicGetContour square", [&](R r) { symbolicGetContour(r, square); }, "getContour"},
      {"symbolicGetContour moved", [&](R r) { symbolicGetContour(r, moved); }, "getContour"},
      {"symbolicGetContour rounded", [&](R r) { symbolicGetContour(r, rounded); }, "getContour"},
      {"symbolicGetOrientedContour circle", [&](R r) { symbolicGetOrientedContour(r, circle100); },
       "getContour"},
      {"symbolicGetOrientedContour square", [&](R r) { symbolicGetOrientedContour(r, square); },
       "getContour"},
      {"symbolicGetContourMesh circle", [&](R r) { symbolicGetContourMesh(r, circle100); },
       "getContourMesh"},
      {"symbolicGetContourMesh square", [&](R r) { symbolicGetContourMesh(r, square); },
       "getContourMesh"},
      {"symbolicGetContourMesh rounded", [&](R r) { symbolicGetContourMesh(r, rounded); },
       "getContourMesh"},
      {"getContour",
       [&](R r) {
         getContour({-2, -2}, {2, 2}, r, f2);
       },
       "getContour"},
      {"MarchingSquares::getContour",
       [&](R r) {
         MarchingSquares::getContour({-2, -2}, {2, 2}, {r, r}, f2);
       },
       "MarchingSquares.getContour"},
      {"MarchingSquares::getContour, one side",
       [&](R r) {
         // The x step is valid here, so the refusal has to come from checking y too.
         MarchingSquares::getContour({-2, -2}, {2, 2}, {0.5, r}, f2);
       },
       "MarchingSquares.getContour"},
      {"getContourMesh",
       [&](R r) {
         getContourMesh({-2, -2}, {2, 2}, {r, r}, f2);
       },
       "getContourMesh"},
      {"writeSVG", [&](R r) { writeSVG(r, path, circle100); }, "getContour"},
      {"writeGCodeKrunelLaser", [&](R r) { writeGCodeKrunelLaser(r, path, square); }, "getContour"},
      {"writeSTL", [&](R r) { writeSTL(r, path, ball); }, "getMesh"},
      {"writeBinSTL", [&](R r) { writeBinSTL(r, path, ball); }, "getMesh"},
      {"writeOBJ", [&](R r) { writeOBJ(r, path, ball); }, "getMesh"},
      {"writeTHREEJS", [&](R r) { writeTHREEJS(r, path, ball); }, "getMesh"},
  };
  const R inf = std::numeric_limits<R>::infinity();
  for (const Case& c : cases) {
    // Both signs are tried because a negative finite resolution is accepted, and -inf must not
    // pass with it as an empty grid.
    for (R res : {std::nan(""), -std::nan(""), inf, -inf}) {
      SCOPED_TRACE(::testing::Message() << c.name << " at " << res);
      try {
        c.call(res);
        ADD_FAILURE() << "no error";
      } catch (const Error& e) {
        // what() is a C string; a std::string on the other side makes this compare text rather
        // than pointers.
        EXPECT_EQ(e.what(),
                  std::string(c.who) + ": the resolution must be a finite number other than 0");
      }
    }
  }
}

TEST(Grid, NegativeFiniteResolutionsKeepTheirResults) {
  // The exact shapes take the resolution as it is; grids of a negative step are empty.
  EXPECT_EQ(symbolicGetContour(-1, circle(1)).at(0).size(), 6u);
  EXPECT_EQ(symbolicGetContour(-1, rectR(0, {0, 0}, {1, 1})).at(0).size(), 5u);
  EXPECT_EQ(symbolicGetContourMesh(-1, circle(1)).size(), 5u);
  EXPECT_TRUE(symbolicGetContour(-0.5, rectR(0.2, {0, 0}, {1, 1})).empty());
  EXPECT_TRUE(symbolicGetMesh(-0.5, sphere(1)).empty());
  const Field2 f2 = [](R2 p) { return p.x; };
  // An extent of 2 over -0.5 gives -4 steps; x is the negative axis here and y on the next line,
  // and either one empties the result.
  EXPECT_TRUE(MarchingSquares::getContour({-1, -1}, {1, 1}, {-0.5, 0.5}, f2).empty());
  EXPECT_TRUE(getContourMesh({-1, -1}, {1, 1}, {0.5, -0.5}, f2).empty());
}

}  // namespace
}  // namespace sorvane
