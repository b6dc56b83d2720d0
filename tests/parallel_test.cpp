// Tests of the parallel map: order, errors, window, and the sequential switch.
#include "sorvane/parallel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sorvane {
namespace {

// Busy work that the optimiser cannot drop.
void spin(int n) {
  volatile int sink = 0;
  for (int k = 0; k < n; ++k) sink = k;
  (void)sink;
}

TEST(Parallel, LookAheadWindow) {
  struct Case {
    std::int64_t n;
    std::size_t w;
  };
  // The values follow n / 32 rounded down, but never below 1: 63 gives 1, 64 gives 2 and 514 gives
  // 16. Negative and zero counts also give 1, so a window can hold at least one item.
  const Case cases[] = {{-100, 1}, {-1, 1}, {0, 1},    {31, 1},
                        {63, 1},   {64, 2}, {514, 16}, {1 << 20, 32768}};
  for (const auto& c : cases) EXPECT_EQ(lookAheadWindow(c.n), c.w) << c.n;
}

// A cap holds while alive, the smallest of two wins, and work under it still covers every item.
TEST(Parallel, ThreadLimitCapsTheThreads) {
  // Taken before any cap exists, to show at the end that the destructors restore the starting
  // value.
  std::size_t all = parallelThreads();
  {
    ThreadLimit two(2);
    // At most 2 rather than exactly 2, since the machine may offer fewer threads.
    EXPECT_LE(parallelThreads(), 2u);
    {
      ThreadLimit one(1);
      // Created under the cap of 1, this larger cap must not raise it.
      ThreadLimit eight(8);
      EXPECT_EQ(parallelThreads(), 1u);
      std::vector<int> seen(500, 0);
      // Each call writes its own element, so plain ints need no lock. A skipped index would leave
      // 0 and a repeated one would give 2.
      parallelFor(seen.size(), [&](std::size_t i) { seen[i] += 1; });
      for (int v : seen) EXPECT_EQ(v, 1);
    }
    EXPECT_LE(parallelThreads(), 2u);
  }
  EXPECT_EQ(parallelThreads(), all);
}

TEST(Parallel, MapKeepsItemOrder) {
  for (bool seq : {false, true}) {
    // The optional lets one loop body serve both modes: it stays empty in the first pass, and in
    // the second holds the scope until the iteration ends.
    std::optional<SequentialScope> scope;
    if (seq) scope.emplace();
    for (std::size_t window : {1u, 3u, 64u}) {
      auto out = parallelMap<std::string>(200, window, [](std::size_t i) {
        std::atomic<std::size_t> spin = 0;
        // The work is uneven on purpose. Item 6 does 6000 additions and item 7 none, so item 7 can
        // finish first and only proper ordering keeps the output right.
        for (std::size_t k = 0; k < (i % 7) * 1000; ++k) spin.fetch_add(1);
        return std::to_string(i);
      });
      ASSERT_EQ(out.size(), 200u);
      for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], std::to_string(i));
    }
  }
}

TEST(Parallel, FirstFailingItemIsReported) {
  for (bool seq : {false, true}) {
    std::optional<SequentialScope> scope;
    if (seq) scope.emplace();
    std::vector<std::size_t> consumed;
    try {
      parallelStream<int>(
          100, 8,
          [](std::size_t i) -> int {
            // With a window of 8, items 37 and 41 can be in progress together, so 41 may fail
            // first. Item 37 must still be the one reported.
            if (i == 37 || i == 41 || i == 90)
              throw std::runtime_error("item " + std::to_string(i));
            return static_cast<int>(i);
          },
          [&](std::size_t i, int&&) { consumed.push_back(i); });
      FAIL() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "item 37");
    }
    // Items 0 to 36 reach the consumer and nothing after the failure does, even if later items had
    // already finished. The plain vector relies on consumer calls not overlapping.
    EXPECT_EQ(consumed.size(), 37u);
  }
}

TEST(Parallel, ForReportsLowestIndexAndRunsEverythingBelow) {
  for (bool seq : {false, true}) {
    std::optional<SequentialScope> scope;
    if (seq) scope.emplace();
    std::vector<std::atomic<int>> ran(1000);
    try {
      parallelFor(1000, [&](std::size_t i) {
        ran[i] = 1;
        // Fails at 199, 449, 699 and 949, so several chunks of the range can throw in one run.
        if (i % 250 == 199) throw std::runtime_error(std::to_string(i));
      });
      FAIL() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "199");
    }
    // Only indices below the reported one are sure to have run. Those above it may or may not have
    // started, so they are not checked.
    for (std::size_t i = 0; i < 199; ++i) ASSERT_EQ(ran[i].load(), 1) << i;
  }
}

TEST(Parallel, ConsumerErrorWaitsForItemsInFlight) {
  std::atomic<int> live = 0;
  EXPECT_THROW(parallelStream<int>(
                   50, 10,
                   [&](std::size_t i) {
                     ++live;
                     // Keeps later items busy while the consumer throws at item 3, so that there
                     // is something in flight to wait for.
                     spin(20000);
                     --live;
                     return static_cast<int>(i);
                   },
                   [](std::size_t i, int&&) {
                     if (i == 3) throw std::logic_error("consumer");
                   }),
               std::logic_error);
  // The producer refers to live on this stack frame. Had the stream returned before its items
  // ended, the count could be above zero and workers would use a dead variable.
  EXPECT_EQ(live.load(), 0);
}

TEST(Parallel, WindowBoundsTheLookAhead) {
  std::atomic<std::size_t> produced = 0;
  std::size_t maxAhead = 0;
  parallelStream<int>(
      64, 4,
      [&](std::size_t i) {
        ++produced;
        return static_cast<int>(i);
      },
      [&](std::size_t i, int&&) {
        // produced counts items that have started. Results arrive in order, so at least i + 1 have
        // started by now and the unsigned subtraction cannot wrap. With 5 started while item 0 is
        // consumed, the look-ahead is 4.
        std::size_t ahead = produced.load() - (i + 1);
        if (ahead > maxAhead) maxAhead = ahead;
      });
  EXPECT_LE(maxAhead, 4u);
}

TEST(Parallel, OrderedTasksHandBackInSubmitOrder) {
  for (bool seq : {false, true}) {
    std::optional<SequentialScope> scope;
    if (seq) scope.emplace();
    std::vector<int> got;
    std::vector<std::size_t> when;  // submissions made when each error surfaced
    {
      // At most 4 results are pending, so a submission that finds the window full first hands back
      // the oldest one through take.
      OrderedTasks<int> tasks(4);
      auto take = [&](int&& v) { got.push_back(v); };
      for (int i = 0; i < 50; ++i) {
        try {
          tasks.submit(
              [i] {
                spin((i % 5) * 3000);
                if (i == 20) throw std::runtime_error("task 20");
                return i;
              },
              take);
        } catch (const std::runtime_error&) {
          // Submissions 20 to 23 fill the window, so number 24 must take result 20 first and gets
          // its error. Task 24 is then never queued, which is why both numbers are missing from
          // want.
          when.push_back(static_cast<std::size_t>(i));
        }
      }
      // Hands over the results still pending after the last submission; without it the final few
      // would be missing from got.
      tasks.drain(take);
    }
    // Task 20 failed; the submission that surfaced its error started nothing.
    std::vector<int> want;
    for (int i = 0; i < 50; ++i) {
      if (i != 20 && i != 24) want.push_back(i);
    }
    EXPECT_EQ(got, want) << seq;
    // The error surfaces when its result's turn comes: at the fifth submission after it.
    ASSERT_EQ(when.size(), 1u);
    EXPECT_EQ(when[0], 24u) << seq;
  }
}

// Running out of memory on a worker reaches the caller as std::bad_alloc, in item order like
// every other failure, so the entry points can report it.
TEST(Parallel, OutOfMemoryOnAWorkerKeepsItsTypeAndItemOrder) {
  // Which of the two failing items (30 and 60) runs out of memory; the other throws otherwise.
  auto item = [](std::size_t i, std::size_t oomAt) -> int {
    spin(static_cast<int>((100 - i) * 200));  // later items tend to finish first
    // Item 30 spins 14000 rounds and item 60 only 8000, so when both are running the later failure
    // can come first.
    if (i == 30 || i == 60) {
      if (i == oomAt) throw std::bad_alloc();
      throw std::runtime_error("item " + std::to_string(i));
    }
    return static_cast<int>(i);
  };
  using Map = std::function<void(std::size_t oomAt)>;
  // Wraps the three interfaces in one signature, so the same two checks run against each of them
  // in both modes.
  const std::pair<const char*, Map> maps[] = {
      {"parallelFor",
       [&](std::size_t oomAt) { parallelFor(100, [&](std::size_t i) { item(i, oomAt); }); }},
      {"parallelMap",
       [&](std::size_t oomAt) {
         parallelMap<int>(100, 16, [&](std::size_t i) { return item(i, oomAt); });
       }},
      {"OrderedTasks",
       [&](std::size_t oomAt) {
         OrderedTasks<int> tasks(16);
         auto take = [](int&&) {};
         for (std::size_t i = 0; i < 100; ++i) {
           // i and oomAt are copied because the task may run after this loop step has ended. item
           // outlives the tasks and can be captured by reference.
           tasks.submit([&item, i, oomAt] { return item(i, oomAt); }, take);
         }
         tasks.drain(take);
       }},
  };
  for (bool seq : {false, true}) {
    std::optional<SequentialScope> scope;
    if (seq) scope.emplace();
    for (const auto& [name, map] : maps) {
      // Item 30 runs out of memory and item 60 throws an ordinary error. The exact type must
      // survive the trip from the worker.
      EXPECT_THROW(map(30), std::bad_alloc) << name << " " << seq;
      try {
        // The roles are swapped: the ordinary error of item 30 must win over the bad_alloc of item
        // 60. A bad_alloc would slip past the handler below and fail the test.
        map(60);
        ADD_FAILURE() << name << " did not fail";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "item 30") << name << " " << seq;
      }
    }
  }
}

}  // namespace
}  // namespace sorvane
