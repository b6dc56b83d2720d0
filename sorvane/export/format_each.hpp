// Formatting the items of a lazy list into a text sink on all threads, in order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#include "sorvane/export/text_builder.hpp"
#include "sorvane/parallel.hpp"

namespace sorvane {

// Appends the text fmt(item, p) writes at p, at most maxChars and returning its end, for every
// item of a lazy list (has(i), list[i]) in order. Batches of items are formatted on all threads
// into buffers of their own and appended in order, so the text and its chunks are those of
// formatting item by item; an error of the list comes after the text of the items before it.
template <class List, class Fmt>
void appendEach(TextSink& sink, const List& list, std::size_t maxChars, Fmt fmt) {
  using T = std::decay_t<decltype(list[0])>;
  constexpr std::size_t kBatch = 16384, kPiece = 256;
  std::vector<T> batch;
  std::unique_ptr<char[]> buf;  // room for `room` items, left unset
  std::size_t room = 0;
  std::vector<std::size_t> lens;
  for (std::size_t i = 0;;) {
    batch.clear();
    std::exception_ptr err;
    try {
      while (batch.size() < kBatch && list.has(i)) batch.push_back(list[i++]);
    } catch (...) {
      err = std::current_exception();
    }
    const std::size_t n = batch.size(), pieces = (n + kPiece - 1) / kPiece;
    if (n > room) {
      buf.reset(new char[n * maxChars]);
      room = n;
    }
    lens.assign(pieces, 0);
    parallelFor(pieces, [&](std::size_t q) {
      char* start = buf.get() + q * kPiece * maxChars;
      char* p = start;
      for (std::size_t j = q * kPiece, e = std::min(n, j + kPiece); j < e; ++j)
        p = fmt(batch[j], p);
      lens[q] = static_cast<std::size_t>(p - start);
    });
    for (std::size_t q = 0; q < pieces; ++q)
      sink.append(std::string_view(buf.get() + q * kPiece * maxChars, lens[q]));
    if (err) std::rethrow_exception(err);
    if (n < kBatch) return;
  }
}

// The indices 0 .. n-1, as a list for appendEach.
struct IndexList {
  std::size_t n;
  bool has(std::size_t i) const { return i < n; }
  std::size_t operator[](std::size_t i) const { return i; }
};

}  // namespace sorvane
