// Builds a small object tree, prints its text form, and writes a rounded union
// with a hole to out/ as ASCII STL, binary STL and OBJ.
#include <sorvane.hpp>

#include <filesystem>
#include <iostream>

int main() {
  using namespace sorvane;
  SymbolicObj2 disc = make2(Circle{1.0});
  SymbolicObj2 moved = make2(Translate2{{3.0, -0.5}, disc});
  SymbolicObj3 part = make3(DifferenceR3{
      0.5, {make3(ExtrudeR{0.0, make2(UnionR2{0.25, {disc, moved}}), 2.0}),
            make3(Sphere{0.75})}});
  std::cout << show(part) << "\n";

  // A box and a ball joined with a rounded seam, a round hole through both.
  SymbolicObj3 body = unionR(0.3, {rect3R(0.1, {-1, -1, -1}, {1, 1, 1}),
                                   translate({1.3, 0, 0}, sphere(0.9))});
  SymbolicObj3 model = differenceR(0, {body, translate({0.4, 0, -2}, cylinder(0.4, 4))});
  const R res = 0.05;
  std::filesystem::create_directories("out");
  writeSTL(res, "out/model.stl", model);
  writeBinSTL(res, "out/model-binary.stl", model);
  writeOBJ(res, "out/model.obj", model);
  std::size_t triangles = symbolicGetMesh(res, model).size();
  for (const char* path : {"out/model.stl", "out/model-binary.stl", "out/model.obj"}) {
    std::cout << "wrote " << path << ": " << triangles << " triangles, "
              << std::filesystem::file_size(path) << " bytes\n";
  }
}
