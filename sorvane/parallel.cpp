// Thread machinery behind the parallel map, on oneTBB.
#include "sorvane/parallel.hpp"

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <memory>

namespace sorvane {

namespace {
std::atomic<int> sequentialDepth{0};
}  // namespace

bool sequentialExecution() { return sequentialDepth.load(std::memory_order_relaxed) > 0; }

SequentialScope::SequentialScope() { sequentialDepth.fetch_add(1); }
SequentialScope::~SequentialScope() { sequentialDepth.fetch_sub(1); }

struct ThreadLimit::Control {
  explicit Control(std::size_t n)
      : c(tbb::global_control::max_allowed_parallelism, n < 1 ? 1 : n) {}
  tbb::global_control c;
};

ThreadLimit::ThreadLimit(std::size_t n) : control_(std::make_unique<Control>(n)) {}
ThreadLimit::~ThreadLimit() = default;

std::size_t parallelThreads() {
  int n = tbb::info::default_concurrency();
  std::size_t cap = tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
  std::size_t m = n < 1 ? 1 : static_cast<std::size_t>(n);
  return std::max<std::size_t>(1, std::min(m, cap));
}

std::size_t lookAheadWindow(std::int64_t n) {
  // Floor division: for negative n the quotient rounds down, and the maximum then gives 1.
  std::int64_t q = n >= 0 ? n / 32 : -((-(n + 1)) / 32) - 1;
  return q < 1 ? 1 : static_cast<std::size_t>(q);
}

namespace detail {

void forRange(std::size_t count, FnRef<void(std::size_t, std::size_t)> body) {
  if (count == 0) return;
  if (count == 1 || sequentialExecution()) {
    body(0, count);
    return;
  }
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count),
                    [&](const tbb::blocked_range<std::size_t>& r) { body(r.begin(), r.end()); });
}

void streamCore(std::size_t count, std::size_t window, FnRef<void(std::size_t)> produce,
                FnRef<void(std::size_t)> take, FnRef<void(std::size_t)> consume) {
  if (sequentialExecution() || parallelThreads() == 1) {
    for (std::size_t i = 0; i < count; ++i) {
      produce(i);
      take(i);
      consume(i);
    }
    return;
  }
  // One group per slot, so the consumer waits for exactly the item it needs. Produce never
  // throws (the caller captures errors in the slot), so wait() never throws either.
  std::unique_ptr<tbb::task_group[]> groups(new tbb::task_group[window]);
  auto launch = [&](std::size_t i) { groups[i % window].run([&produce, i] { produce(i); }); };
  try {
    for (std::size_t i = 0; i < window && i < count; ++i) launch(i);
    for (std::size_t i = 0; i < count; ++i) {
      groups[i % window].wait();
      take(i);
      if (i + window < count) launch(i + window);
      consume(i);
    }
  } catch (...) {
    // Items in flight refer to the caller's frame: let them finish before unwinding.
    for (std::size_t s = 0; s < window; ++s) groups[s].wait();
    throw;
  }
}

struct TaskRing::Groups {
  explicit Groups(std::size_t n) : g(new tbb::task_group[n]) {}
  std::unique_ptr<tbb::task_group[]> g;
};

TaskRing::TaskRing(std::size_t window)
    : window_(window < 1 ? 1 : window), groups_(std::make_unique<Groups>(window_)) {}

TaskRing::~TaskRing() {
  for (std::size_t s = 0; s < window_; ++s) groups_->g[s].wait();
}

void TaskRing::start(std::size_t slot, std::function<void()> task) {
  if (sequentialExecution() || parallelThreads() == 1) {
    task();
    return;
  }
  groups_->g[slot % window_].run(std::move(task));
}

void TaskRing::wait(std::size_t slot) { groups_->g[slot % window_].wait(); }

}  // namespace detail
}  // namespace sorvane
