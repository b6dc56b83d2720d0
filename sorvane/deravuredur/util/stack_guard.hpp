// How much of the current thread's stack is left, for the depth limits of the interpreter.
#pragma once

#include <cstddef>

namespace sorvane {

// True when less than `reserve` bytes of the calling thread's stack remain below the caller's
// frame. The nesting limits of evaluation and module calls are fixed counts; this check stops
// them earlier on threads with small stacks (or frames made large by sanitizers), so that they
// never overflow.
bool stackNearlyExhausted(std::size_t reserve = std::size_t(512) << 10);

}  // namespace sorvane
