// What a chunked text hands out before it fails, for the tests of texts that fail part way.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "sorvane/definitions.hpp"
#include "sorvane/export/chunked_text.hpp"

namespace sorvane::testing {

// The chunks handed out before the text fails, and the message it fails with
// (empty when it does not fail).
struct PartialRun {
  std::vector<std::string> chunks;
  std::string error;
};

inline PartialRun runUntilFailure(const ChunkedText& t) {
  PartialRun out;
  try {
    t.forEachBatch([&](const ChunkBatch& b) {
      std::size_t at = 0;
      for (std::size_t n : b.sizes) {
        out.chunks.emplace_back(b.text.substr(at, n));
        at += n;
      }
    });
  } catch (const Error& e) {
    out.error = e.what();
  }
  return out;
}

}  // namespace sorvane::testing
