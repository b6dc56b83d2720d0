// The one parallel map of the library: ordered results, per-item errors, bounded look-ahead.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace sorvane {

// True while some SequentialScope is alive: every parallel call then runs its items in order
// on the caller's thread.
bool sequentialExecution();

// Forces sequential execution, process-wide, while alive; scopes may nest. Meant for tests and
// benchmarks that compare one thread against all threads.
class SequentialScope {
 public:
  SequentialScope();
  ~SequentialScope();
  SequentialScope(const SequentialScope&) = delete;
  SequentialScope& operator=(const SequentialScope&) = delete;
};

// Caps the threads of all parallel work, process-wide, at n (at least 1) while alive; of
// several live caps the smallest holds. Meant for benchmarks that measure scaling.
class ThreadLimit {
 public:
  explicit ThreadLimit(std::size_t n);
  ~ThreadLimit();
  ThreadLimit(const ThreadLimit&) = delete;
  ThreadLimit& operator=(const ThreadLimit&) = delete;

 private:
  struct Control;
  std::unique_ptr<Control> control_;
};

// Number of worker threads the library may use (at least 1).
std::size_t parallelThreads();

// The look-ahead window of a stage over a grid count n: max(1, n div 32), div rounding toward
// negative infinity.
std::size_t lookAheadWindow(std::int64_t n);

namespace detail {

// A non-owning reference to a callable, so the thread machinery stays out of this header.
template <class Sig>
class FnRef;
template <class Ret, class... Args>
class FnRef<Ret(Args...)> {
 public:
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FnRef>>>
  FnRef(F& f)  // NOLINT: implicit from any callable lvalue
      : obj_(static_cast<void*>(&f)), call_([](void* o, Args... a) -> Ret {
          return (*static_cast<F*>(o))(std::forward<Args>(a)...);
        }) {}
  Ret operator()(Args... a) const { return call_(obj_, std::forward<Args>(a)...); }

 private:
  void* obj_;
  Ret (*call_)(void*, Args...);
};

// Runs body(begin, end) over disjoint chunks covering [0, count).
void forRange(std::size_t count, FnRef<void(std::size_t, std::size_t)> body);

// Runs produce(i) ahead of the consumer within the window; for each i in order waits for it,
// then calls take(i), offers item i + window, and calls consume(i). Items in flight are always
// waited for before this returns or rethrows.
void streamCore(std::size_t count, std::size_t window, FnRef<void(std::size_t)> produce,
                FnRef<void(std::size_t)> take, FnRef<void(std::size_t)> consume);

// A ring of task slots: start(s, task) runs the task on a worker (inline when execution is
// sequential) and wait(s) waits for the task of slot s. The destructor waits for all of them.
class TaskRing {
 public:
  explicit TaskRing(std::size_t window);
  ~TaskRing();
  TaskRing(const TaskRing&) = delete;
  TaskRing& operator=(const TaskRing&) = delete;
  std::size_t window() const { return window_; }
  void start(std::size_t slot, std::function<void()> task);
  void wait(std::size_t slot);

 private:
  struct Groups;
  std::size_t window_;
  std::unique_ptr<Groups> groups_;
};

// The error of the lowest failing index, whatever the order in which items failed.
class FirstError {
 public:
  std::size_t bound() const { return bound_.load(std::memory_order_relaxed); }
  void record(std::size_t i, std::exception_ptr e) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (i < index_) {
      index_ = i;
      error_ = std::move(e);
      bound_.store(i, std::memory_order_relaxed);
    }
  }
  void rethrowIfAny() {
    if (error_) std::rethrow_exception(error_);
  }

 private:
  std::atomic<std::size_t> bound_{std::numeric_limits<std::size_t>::max()};
  std::mutex mutex_;
  std::size_t index_ = std::numeric_limits<std::size_t>::max();
  std::exception_ptr error_;
};

// Buffers kept on each thread from call to call, so that a worker does not fault in fresh
// pages for them at every call. A call that comes back to this thread while they are in use (a
// caller's field that meshes inside its evaluation) gets buffers of its own.
template <class T>
class ThreadScratch {
 public:
  ThreadScratch() {
    if (slot().busy) {
      own_ = std::make_unique<T>();
    } else {
      slot().busy = true;
    }
  }
  ~ThreadScratch() {
    if (!own_) slot().busy = false;
  }
  ThreadScratch(const ThreadScratch&) = delete;
  ThreadScratch& operator=(const ThreadScratch&) = delete;
  T& get() { return own_ ? *own_ : slot().value; }

 private:
  struct Slot {
    bool busy = false;
    T value;
  };
  static Slot& slot() {
    thread_local Slot s;
    return s;
  }
  std::unique_ptr<T> own_;
};

}  // namespace detail

// Calls f(i) for every i in [0, count), possibly on several threads. When items throw, the
// exception of the lowest failing index is rethrown here once all started items have finished;
// items after a known failure may be skipped.
template <class F>
void parallelFor(std::size_t count, F&& f) {
  detail::FirstError err;
  auto body = [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      if (i > err.bound()) return;
      try {
        f(i);
      } catch (...) {
        err.record(i, std::current_exception());
        return;
      }
    }
  };
  detail::forRange(count, body);
  err.rethrowIfAny();
}

// Computes produce(i) for i in [0, count) on worker threads, at most `window` items ahead of the
// consumer, and hands the results to consume(i, T&&) on the caller's thread in item order. An
// item's exception is rethrown when the consumer reaches that item, as in a sequential run.
template <class T, class Produce, class Consume>
void parallelStream(std::size_t count, std::size_t window, Produce&& produce, Consume&& consume) {
  if (count == 0) return;
  if (window < 1) window = 1;
  if (window > count) window = count;
  struct Slot {
    std::optional<T> value;
    std::exception_ptr error;
  };
  std::vector<Slot> slots(window);
  std::optional<T> current;
  auto produceAt = [&](std::size_t i) {
    Slot& s = slots[i % window];
    try {
      s.value.emplace(produce(i));
    } catch (...) {
      s.error = std::current_exception();
    }
  };
  auto takeAt = [&](std::size_t i) {
    Slot& s = slots[i % window];
    if (s.error) {
      std::exception_ptr e = std::move(s.error);
      s.error = nullptr;
      std::rethrow_exception(e);
    }
    current.emplace(std::move(*s.value));
    s.value.reset();
  };
  auto consumeAt = [&](std::size_t i) {
    T v = std::move(*current);
    current.reset();
    consume(i, std::move(v));
  };
  detail::streamCore(count, window, produceAt, takeAt, consumeAt);
}

// Tasks started one by one on worker threads, at most `window` pending, whose results are handed
// back in the order the tasks were submitted. A task's exception is rethrown when its result's
// turn comes, so the point where an error surfaces does not depend on the number of threads.
template <class T>
class OrderedTasks {
 public:
  explicit OrderedTasks(std::size_t window)
      : slots_(window < 1 ? 1 : window), ring_(slots_.size()) {}

  // Starts f() (returning T); when the window is full, first hands the oldest result to
  // consume(T&&).
  template <class F, class Consume>
  void submit(F f, Consume&& consume) {
    if (pending_ == slots_.size()) popOldest(consume);
    std::size_t s = (head_ + pending_) % slots_.size();
    Slot* slot = &slots_[s];
    std::function<void()> task = [slot, f = std::move(f)]() mutable {
      try {
        slot->value.emplace(f());
      } catch (...) {
        slot->error = std::current_exception();
      }
    };
    // Counted only once started: a task that could not be built or started (out of memory)
    // leaves no slot behind that a later drain would wait for.
    ring_.start(s, std::move(task));
    ++pending_;
  }

  // Hands every pending result to consume, in order.
  template <class Consume>
  void drain(Consume&& consume) {
    while (pending_ > 0) popOldest(consume);
  }

 private:
  struct Slot {
    std::optional<T> value;
    std::exception_ptr error;
  };

  template <class Consume>
  void popOldest(Consume& consume) {
    ring_.wait(head_);
    Slot& s = slots_[head_];
    head_ = (head_ + 1) % slots_.size();
    --pending_;
    if (s.error) {
      std::exception_ptr e = std::move(s.error);
      s.error = nullptr;
      s.value.reset();
      std::rethrow_exception(e);
    }
    T v = std::move(*s.value);
    s.value.reset();
    consume(std::move(v));
  }

  // Declared before the ring, so the ring (which waits for the tasks) is destroyed first.
  std::vector<Slot> slots_;
  detail::TaskRing ring_;
  std::size_t head_ = 0, pending_ = 0;
};

// The results of f(i) for i in [0, count), in item order, computed as parallelStream does.
template <class T, class F>
std::vector<T> parallelMap(std::size_t count, std::size_t window, F&& f) {
  std::vector<T> out;
  out.reserve(count);
  parallelStream<T>(count, window, std::forward<F>(f),
                    [&](std::size_t, T&& v) { out.push_back(std::move(v)); });
  return out;
}

}  // namespace sorvane
