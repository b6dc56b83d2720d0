// Tests of formatting a lazy list's items on all threads: the text, its chunks and its errors
// are those of formatting item by item.
#include "sorvane/export/format_each.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>

#include "export/text_fixtures.hpp"
#include "sorvane/export/lazy_list.hpp"
#include "sorvane/parallel.hpp"

namespace sorvane {
namespace {

using testing::PartialRun;
using testing::runUntilFailure;

// Items of varying length, so that chunk boundaries fall anywhere within them.
std::string itemText(std::size_t i) {
  return "item " + std::string(i % 37, 'x') + std::to_string(i * 7919) + "\n";
}

// n items; reading item `failAt` raises an error.
LazyList<std::size_t> items(std::size_t n, std::size_t failAt) {
  auto next = std::make_shared<std::size_t>(0);
  return LazyList<std::size_t>::generate([n, failAt, next]() -> std::optional<std::size_t> {
    if (*next == failAt) throw Error("item failed");
    if (*next == n) return std::nullopt;
    return (*next)++;
  });
}

ChunkedText eachOnAllThreads(std::size_t n, std::size_t failAt) {
  return toLazyText("head\n" + writerText([=](TextSink& s) {
                      appendEach(s, items(n, failAt), 128, [](std::size_t i, char* p) {
                        std::string t = itemText(i);
                        return std::copy(t.begin(), t.end(), p);
                      });
                    }) +
                    "tail\n");
}

ChunkedText oneByOne(std::size_t n, std::size_t failAt) {
  return toLazyText("head\n" + writerText([=](TextSink& s) {
                      LazyList<std::size_t> l = items(n, failAt);
                      for (std::size_t i = 0; l.has(i); ++i) s.append(itemText(l[i]));
                    }) +
                    "tail\n");
}

// Lists that end or fail before, at and after the ends of a batch of 16384 items.
TEST(AppendEach, TextChunksAndErrorsAreThoseOfOneItemAtATime) {
  const std::size_t none = ~std::size_t{0};
  const struct {
    std::size_t n, failAt;
  } cases[] = {{0, none},      {1, none},      {16384, none}, {40000, none},
               {40000, 0},     {40000, 1},     {40000, 256},  {40000, 16383},
               {40000, 16384}, {40000, 16385}, {40000, 33000}};
  for (bool one : {false, true}) {
    std::optional<SequentialScope> seq;
    if (one) seq.emplace();
    for (const auto& c : cases) {
      PartialRun got = runUntilFailure(eachOnAllThreads(c.n, c.failAt));
      PartialRun want = runUntilFailure(oneByOne(c.n, c.failAt));
      EXPECT_EQ(got.error, want.error) << c.n << " " << c.failAt;
      EXPECT_EQ(got.error.empty(), c.failAt == none);
      EXPECT_TRUE(got.chunks == want.chunks) << c.n << " " << c.failAt;
    }
  }
}

}  // namespace
}  // namespace sorvane
