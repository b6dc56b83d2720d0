// Tests of polyline joining and reduction.
#include "sorvane/export/render/handle_polylines.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "export/outline_checks.hpp"

namespace sorvane {
namespace {

using testing::kNaN;
using testing::samePolylines;

const R2 a{0, 0}, b{1, 0}, c{1, 1}, d{0, 1}, x{5, 5}, y{6, 6};

struct JoinCase {
  std::string name;
  std::vector<Polyline> in, want;
};

// A chain starts with the first piece left and grows at its end alone, by the first remaining
// piece that touches it with either end. In the long pieces case x, d, c matches by its last
// point, so it is turned round and its shared c dropped: a, b, c, d, x.
TEST(JoinSegs, Table) {
  const std::vector<JoinCase> cases = {
      {"empty", {}, {}},
      {"single", {{a, b}}, {{a, b}}},
      {"forward chain", {{a, b}, {b, c}, {c, d}}, {{a, b, c, d}}},
      {"backward match", {{a, b}, {c, b}}, {{a, b, c}}},
      {"no growth at the start", {{b, c}, {a, b}}, {{b, c}, {a, b}}},
      {"found further down", {{a, b}, {x, y}, {b, c}}, {{a, b, c}, {x, y}}},
      {"first match wins", {{a, b}, {b, c}, {b, d}}, {{a, b, c}, {b, d}}},
      {"closed chain grows on", {{a, b}, {b, c}, {c, a}, {a, d}}, {{a, b, c, a, d}}},
      {"earlier backward beats later forward", {{a, b}, {c, b}, {b, d}}, {{a, b, c}, {b, d}}},
      {"long pieces", {{a, b, c}, {x, d, c}}, {{a, b, c, d, x}}},
      {"minus zero meets zero",
       {{{1, 1}, {-0.0, 0}}, {{0, -0.0}, {2, 2}}},
       {{{1, 1}, {-0.0, 0}, {2, 2}}}},
      {"NaN end meets nothing", {{a, {kNaN, 0}}, {{kNaN, 0}, b}}, {{a, {kNaN, 0}}, {{kNaN, 0}, b}}},
      {"empty candidate stops the search", {{a, b}, {}, {b, c}}, {{a, b}, {}, {b, c}}},
      {"match before an empty candidate", {{a, b}, {b, c}, {}, {c, d}}, {{a, b, c}, {}, {c, d}}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    // Comparing the vectors with == would fail the NaN cases even on a right answer, as NaN
    // differs from itself.
    EXPECT_TRUE(samePolylines(joinSegs(tc.in), tc.want));
  }
}

// The definition, candidate by candidate, as a reference for the indexed search.
std::vector<Polyline> joinSegsLiteral(std::vector<Polyline> rest) {
  std::vector<Polyline> out;
  while (!rest.empty()) {
    Polyline chain = rest.front();
    rest.erase(rest.begin());
    // An empty chain has no back() to match from, so it goes straight to the output.
    bool grown = !chain.empty();
    while (grown) {
      grown = false;
      const R2 e = chain.back();
      for (std::size_t i = 0; i < rest.size(); ++i) {
        const Polyline& s = rest[i];
        // An empty piece ends the search and hides even a match further down; it later becomes a
        // chain of its own.
        if (s.empty()) break;
        if (s.front() == e) {
          // Skips the shared point. A one-point piece thus adds nothing but is still used up.
          chain.insert(chain.end(), s.begin() + 1, s.end());
        } else if (s.back() == e) {
          chain.insert(chain.end(), s.rbegin() + 1, s.rend());
        } else {
          continue;
        }
        // s refers into rest, so its points must be copied before this erase. The scan then
        // restarts from the first piece, because the new end may match one passed over before.
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
        grown = true;
        break;
      }
    }
    out.push_back(std::move(chain));
  }
  return out;
}

TEST(JoinSegs, MatchesTheCandidateScanOnRandomPieces) {
  std::mt19937 rng(7);
  // So few values make shared ends frequent; 0 and -0 count as equal, and NaN matches nothing.
  const std::vector<R> coords = {0.0, -0.0, 1.0, 2.0, kNaN};
  std::uniform_int_distribution<int> pick(0, static_cast<int>(coords.size()) - 1);
  std::uniform_int_distribution<int> len(1, 4);
  for (int round = 0; round < 300; ++round) {
    std::vector<Polyline> pieces(static_cast<std::size_t>(len(rng) * 6));
    for (auto& p : pieces) {
      p.resize(static_cast<std::size_t>(len(rng)));
      for (auto& q : p)
        q = {coords[static_cast<std::size_t>(pick(rng))],
             coords[static_cast<std::size_t>(pick(rng))]};
    }
    // Other pieces have one to four points, so the stop at an empty piece is met just in these 30
    // of the 300 rounds.
    if (round % 10 == 0) pieces[pieces.size() / 2].clear();
    SCOPED_TRACE(round);
    ASSERT_TRUE(samePolylines(joinSegs(pieces), joinSegsLiteral(pieces)));
  }
}

struct ReduceCase {
  std::string name;
  Polyline in, want;
};

// Both slopes are measured from the point before the middle one. With y = 2 + 2^-51 the second is
// (2 + 2^-51) / 4 = 0.5 + 2^-53; taken from the middle point it would be 0.5 + 2^-52, beyond the
// tolerance. Doubling back along y = 0 gives slope 0 twice, so the point goes, while up and then
// down x = 0 gives +inf and -inf.
TEST(ReducePolyline, Table) {
  const std::vector<ReduceCase> cases = {
      {"empty", {}, {}},
      {"one point", {{3, 4}}, {{3, 4}}},
      {"straight run", {{0, 0}, {1, 0}, {2, 0}}, {{0, 0}, {2, 0}}},
      {"repeated point", {{0, 0}, {1, 0}, {1, 0}, {2, 0}}, {{0, 0}, {2, 0}}},
      {"doubling back", {{0, 0}, {1, 0}, {-1, 0}}, {{0, 0}, {-1, 0}}},
      {"vertical run", {{0, 0}, {0, 1}, {0, 2}}, {{0, 0}, {0, 2}}},
      {"vertical doubling back", {{0, 0}, {0, 1}, {0, -1}}, {{0, 0}, {0, 1}, {0, -1}}},
      {"corner kept", {{0, 0}, {1, 1}, {2, 3}}, {{0, 0}, {1, 1}, {2, 3}}},
      {"two equal points", {{1, 1}, {1, 1}}, {{1, 1}}},
      {"two points", {{1, 1}, {2, 1}}, {{1, 1}, {2, 1}}},
      {"leading repeat keeps the later point",
       {{-0.0, 0}, {0, 0}, {1, 1}, {1, 3}},
       {{0, 0}, {1, 1}, {1, 3}}},
      {"last repeat drops the earlier point",
       {{0, 0}, {1, 1}, {2, 0}, {2, 0}},
       {{0, 0}, {1, 1}, {2, 0}}},
      {"closed square",
       {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}},
       {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}},
      {"NaN point stays", {{0, 0}, {kNaN, 0}, {2, 0}}, {{0, 0}, {kNaN, 0}, {2, 0}}},
      // Slope 0.5 against 0.5 + 2^-53 (dropped) and 0.5 + 2^-52 (kept): the tolerance is 2e-16.
      {"slope within the tolerance",
       {{0, 0}, {2, 1}, {4, 2 + 0x1p-51}},
       {{0, 0}, {4, 2 + 0x1p-51}}},
      {"slope beyond the tolerance",
       {{0, 0}, {2, 1}, {4, 2 + 0x1p-50}},
       {{0, 0}, {2, 1}, {4, 2 + 0x1p-50}}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    EXPECT_TRUE(samePolylines({reducePolyline(tc.in)}, {tc.want}));
  }
}

TEST(PolylineNotNull, CountsTwoPoints) {
  EXPECT_FALSE(polylineNotNull({}));
  EXPECT_FALSE(polylineNotNull({{0, 0}}));
  // Equal points count separately here, though reducePolyline would leave one of them.
  EXPECT_TRUE(polylineNotNull({{0, 0}, {0, 0}}));
  EXPECT_TRUE(polylineNotNull({{0, 0}, {1, 0}, {2, 0}}));
}

TEST(CleanLoopsFromSegs, FiltersJoinsAndReduces) {
  // The one-point piece is filtered out, the other two join at (1, 0), and that point then goes
  // because it lies on a straight run.
  EXPECT_TRUE(samePolylines(cleanLoopsFromSegs({{{0, 0}}, {{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}}),
                            {{{0, 0}, {2, 0}}}));
  // A stub between two pieces no longer stops the join.
  EXPECT_TRUE(samePolylines(cleanLoopsFromSegs({{{0, 0}, {1, 0}}, {}, {{1, 0}, {1, 1}}}),
                            {{{0, 0}, {1, 0}, {1, 1}}}));
}

}  // namespace
}  // namespace sorvane
