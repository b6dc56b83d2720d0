// How much of the current thread's stack is left, for the depth limits of the interpreter.
#include "sorvane/deravuredur/util/stack_guard.hpp"

#include <pthread.h>

#include <cstdint>

namespace sorvane {

namespace {

// The lowest address of the calling thread's stack, or 0 when unknown.
std::uintptr_t stackLow() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  void* addr = nullptr;
  std::size_t size = 0;
  int rc = pthread_attr_getstack(&attr, &addr, &size);
  pthread_attr_destroy(&attr);
  return rc == 0 ? reinterpret_cast<std::uintptr_t>(addr) : 0;
}

}  // namespace

bool stackNearlyExhausted(std::size_t reserve) {
  thread_local const std::uintptr_t low = stackLow();
  if (low == 0) return false;
  char here;
  auto at = reinterpret_cast<std::uintptr_t>(&here);
  return at < low + reserve;
}

}  // namespace sorvane
