// The benchmarks' `--threads N` switch: caps the library's threads for the whole run.
#pragma once

#include <cstdlib>
#include <cstring>
#include <optional>

#include "sorvane/parallel.hpp"

namespace sorvane::bench {

// Takes a leading `--threads N` off the arguments into `limit`; the cap holds while it lives.
inline void takeThreadSwitch(int& argc, char**& argv, std::optional<ThreadLimit>& limit) {
  if (argc >= 3 && std::strcmp(argv[1], "--threads") == 0) {
    limit.emplace(static_cast<std::size_t>(std::atoi(argv[2])));
    argv[2] = argv[0];
    argc -= 2;
    argv += 2;
  }
}

}  // namespace sorvane::bench
