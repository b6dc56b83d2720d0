// Builds a small object tree and prints its text form.
#include <sorvane.hpp>

#include <iostream>

int main() {
  using namespace sorvane;
  SymbolicObj2 disc = make2(Circle{1.0});
  SymbolicObj2 moved = make2(Translate2{{3.0, -0.5}, disc});
  SymbolicObj3 part = make3(DifferenceR3{
      0.5, {make3(ExtrudeR{0.0, make2(UnionR2{0.25, {disc, moved}}), 2.0}),
            make3(Sphere{0.75})}});
  std::cout << show(part) << "\n";
}
