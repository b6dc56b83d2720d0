// Tests of the built-in module table.
#include "sorvane/deravuredur/primitives.hpp"

#include <gtest/gtest.h>

#include <set>

namespace sorvane {
namespace {

// Walks the built-in module table once and checks the names in table order and that each entry
// holds a callable function.
TEST(ModuleTable, SeventeenModulesInTheirOrder) {
  const std::vector<std::string> expected = {
      "sphere",         "cube",       "square",       "cylinder",       "circle", "polygon",
      "union",          "difference", "intersection", "translate",      "scale",  "rotate",
      "linear_extrude", "pack",       "shell",        "rotate_extrude", "unit"};
  std::vector<std::string> names;
  std::set<std::string> distinct;
  for (const auto& [name, fn] : primitives()) {
    names.push_back(name);
    distinct.insert(name);
    EXPECT_TRUE(static_cast<bool>(fn)) << name;
  }
  EXPECT_EQ(names, expected);
  // A name listed twice would collapse in the set and leave fewer than 17.
  EXPECT_EQ(distinct.size(), 17u);
  // Equal addresses show that both calls refer to one table, not to a copy each.
  EXPECT_EQ(&primitives(), &primitives());
}

}  // namespace
}  // namespace sorvane
