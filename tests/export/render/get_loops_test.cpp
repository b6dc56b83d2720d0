// Tests of loop joining.
#include "sorvane/export/render/get_loops.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace sorvane {
namespace {

using Seg = std::vector<char>;
using Loops = std::vector<std::vector<Seg>>;

// Loops come back in the order of their first segments, and inside a loop each segment starts
// where the one before it ends: a-b, c-a, b-c becomes a-b, b-c, c-a. No segments give no loops.
TEST(GetLoops, Table) {
  auto eq = [](char a, char b) { return a == b; };
  struct Case {
    std::vector<Seg> in;
    Loops want;
  };
  const Case cases[] = {
      {{}, {}},
      {{{'a', 'b', 'a'}}, {{{'a', 'b', 'a'}}}},
      {{{'a', 'b'}, {'b', 'c'}, {'c', 'a'}}, {{{'a', 'b'}, {'b', 'c'}, {'c', 'a'}}}},
      {{{'a', 'b'}, {'c', 'a'}, {'b', 'c'}}, {{{'a', 'b'}, {'b', 'c'}, {'c', 'a'}}}},
      {{{'a', 'b'}, {'b', 'a'}, {'c', 'd'}, {'d', 'c'}},
       {{{'a', 'b'}, {'b', 'a'}}, {{'c', 'd'}, {'d', 'c'}}}},
      {{{'c', 'd'}, {'a', 'b'}, {'d', 'c'}, {'b', 'a'}},
       {{{'c', 'd'}, {'d', 'c'}}, {{'a', 'b'}, {'b', 'a'}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(getLoops(eq, c.in), c.want);
}

TEST(GetLoops, UnclosedLoopsFail) {
  auto eq = [](char a, char b) { return a == b; };
  // One closed loop does not save the call: a-b, b-c, c-a is complete, but b-d, d-a is left over
  // and ends at a, not b. The last case is one empty segment, which fails, unlike an empty list.
  const std::vector<std::vector<Seg>> cases = {
      {{'a', 'b'}},
      {{'a', 'b'}, {'b', 'c'}, {'b', 'd'}, {'d', 'a'}, {'c', 'a'}},
      {{}},
  };
  for (const auto& in : cases) {
    try {
      getLoops(eq, in);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "unclosed loop in paths given");
    }
  }
}

TEST(GetLoops, NaNPointsNeverJoin) {
  auto eq = [](R3 a, R3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
  R nan = std::nan("");
  std::vector<std::vector<R3>> segs = {{{nan, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {nan, 0, 0}}};
  // NaN equals nothing, itself included, so the chain gets back to its start point without eq
  // accepting it.
  EXPECT_THROW(getLoops(eq, segs), Error);
  // -0 and 0 are the same point.
  std::vector<std::vector<R3>> signed0 = {{{-0.0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {0, 0, 0}}};
  EXPECT_EQ(getLoops(eq, signed0).size(), 1u);
}

}  // namespace
}  // namespace sorvane
