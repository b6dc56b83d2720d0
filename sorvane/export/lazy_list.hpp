/// @file
/// LazyList: an ordered list computed on demand, element by element, and kept
/// once computed, so several walks over it compute each element once.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace sorvane {

/// An ordered list computed on demand, element by element, and kept once computed.
/// Copies share one list. Computing an element may raise an error; it reaches
/// whoever reads that element, and every later read of it raises it again.
/// Reads are for one thread at a time.
template <class T>
class LazyList {
 public:
  /// The next element, or nothing at the end.
  using Next = std::function<std::optional<T>()>;

  LazyList() : LazyList(std::vector<T>{}) {}
  /// A list computed already.
  LazyList(std::vector<T> items)  // NOLINT: a computed list is a lazy list
      : state_(std::make_shared<State>()) {
    state_->items = std::move(items);
    state_->done = true;
  }
  /// A list whose elements `next` computes one by one, on demand, until it returns nothing.
  static LazyList generate(Next next) {
    LazyList l;
    l.state_->done = false;
    l.state_->next = std::move(next);
    return l;
  }

  /// Whether element i exists; computes the list up to it.
  bool has(std::size_t i) const { return i < state_->items.size() || fill(i); }
  /// Element i, after has(i); the reference lasts until the list grows.
  const T& operator[](std::size_t i) const { return state_->items[i]; }
  /// The length; computes the whole list.
  std::size_t size() const {
    while (fill(state_->items.size())) {
    }
    return state_->items.size();
  }

 private:
  // The cache the walks share: elements computed so far, and how to go on.
  struct State {
    std::vector<T> items;
    Next next;
    bool done = false;
    std::exception_ptr error;
  };

  bool fill(std::size_t i) const {
    State& s = *state_;
    while (i >= s.items.size()) {
      if (s.error) std::rethrow_exception(s.error);
      if (s.done) return false;
      std::optional<T> item;
      try {
        item = s.next();
      } catch (...) {
        s.error = std::current_exception();
        throw;
      }
      if (!item) {
        s.done = true;
        s.next = nullptr;
        return false;
      }
      s.items.push_back(std::move(*item));
    }
    return true;
  }

  std::shared_ptr<State> state_;
};

}  // namespace sorvane
