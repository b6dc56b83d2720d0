// Tests of box growth before meshing.
#include "sorvane/export/symbolic/rebound3.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sorvane {
namespace {

// Each side moves out by a tenth of the box's extent on that axis, so the extent grows by a fifth
// in all.
TEST(Rebound3, GrowsByATenthPerSide) {
  const R inf = std::numeric_limits<R>::infinity();
  struct Case {
    R3 a, b, wa, wb;
  };
  // An extent of 10 moves 0 and 10 to -1 and 11. A flat axis, 5 to 5, has nothing to grow by and
  // stays. One infinite corner makes the extent infinite, which pushes the finite end 1 to
  // infinity too.
  const Case cases[] = {
      {{0, 0, 0}, {10, 20, 30}, {-1, -2, -3}, {11, 22, 33}},
      {{-1, -1, -1}, {1, 1, 1}, {-1.2, -1.2, -1.2}, {1.2, 1.2, 1.2}},
      {{0, 5, 0}, {1, 5, 1}, {-0.1, 5, -0.1}, {1.1, 5, 1.1}},
      {{-inf, 0, 0}, {1, 1, 1}, {-inf, -0.1, -0.1}, {inf, 1.1, 1.1}},
  };
  Field3 f([](R3 p) { return p.x; });
  for (const auto& c : cases) {
    auto [g, box] = rebound3(BoxedField3{f, {c.a, c.b}});
    // The same implementation object must come back, not a wrapper around it.
    EXPECT_EQ(g.impl(), f.impl());
    for (int k = 0; k < 3; ++k) {
      R got[2] = {k == 0   ? box.first.x
                  : k == 1 ? box.first.y
                           : box.first.z,
                  k == 0   ? box.second.x
                  : k == 1 ? box.second.y
                           : box.second.z};
      R want[2] = {k == 0   ? c.wa.x
                   : k == 1 ? c.wa.y
                            : c.wa.z,
                   k == 0   ? c.wb.x
                   : k == 1 ? c.wb.y
                            : c.wb.z};
      for (int e = 0; e < 2; ++e) {
        // Infinity minus infinity is NaN, so a tolerance on the difference cannot compare these.
        if (std::isinf(want[e])) {
          EXPECT_EQ(got[e], want[e]);
        } else {
          EXPECT_NEAR(got[e], want[e], 1e-12);
        }
      }
    }
  }
}

}  // namespace
}  // namespace sorvane
