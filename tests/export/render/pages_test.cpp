// Tests of the page helpers of the mesher's large buffers: storage carved from a pool's
// reserves.
#include "sorvane/export/render/pages.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace sorvane::detail {
namespace {

// Carvings of both kinds, some past what a reserve holds: each is aligned as its kind asks,
// keeps what is written in it while the others are written, and overlaps none of them; each
// goes back on its own, some before the pool, the rest with it.
TEST(Pages, CarvedStorageIsAlignedDisjointAndGoesBackOnItsOwn) {
  struct Case {
    std::size_t bytes;
    bool huge;
  };
  const std::size_t mb = std::size_t{1} << 20;
  const Case cases[] = {{100, false},   {256 << 10, false}, {2 * mb, true},   {1, true},
                        {3 * mb, true}, {2 * mb, false},    {40 * mb, true},  {70 * mb, true},
                        {5000, false},  {90 * mb, false},   {kHugePage, true}};
  struct Carved {
    std::byte* p;
    std::size_t bytes;
    bool huge;
  };
  std::vector<Carved> carved;
  {
    PagePool pool;
    for (const Case& c : cases) {
      auto* p = static_cast<std::byte*>(pool.carve(c.bytes, c.huge));
      const std::uintptr_t align = c.huge ? kHugePage : 4096;
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % align, 0u) << c.bytes;
      carved.push_back({p, c.bytes, c.huge});
    }
    // A byte at each end, distinct per carving: a few pages touched, however large.
    for (std::size_t k = 0; k < carved.size(); ++k) {
      carved[k].p[0] = carved[k].p[carved[k].bytes - 1] = static_cast<std::byte>(k + 1);
    }
    for (std::size_t k = 0; k < carved.size(); ++k) {
      ASSERT_EQ(carved[k].p[0], static_cast<std::byte>(k + 1)) << k;
      ASSERT_EQ(carved[k].p[carved[k].bytes - 1], static_cast<std::byte>(k + 1)) << k;
    }
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> spans;
    for (const Carved& c : carved) {
      auto a = reinterpret_cast<std::uintptr_t>(c.p);
      spans.push_back({a, a + c.bytes});
    }
    std::sort(spans.begin(), spans.end());
    for (std::size_t k = 1; k < spans.size(); ++k) EXPECT_LE(spans[k - 1].second, spans[k].first);
    for (std::size_t k = 0; k < carved.size(); k += 2)
      unmapPages(carved[k].p, carved[k].bytes, carved[k].huge);
  }
  for (std::size_t k = 1; k < carved.size(); k += 2)
    unmapPages(carved[k].p, carved[k].bytes, carved[k].huge);
}

}  // namespace
}  // namespace sorvane::detail
