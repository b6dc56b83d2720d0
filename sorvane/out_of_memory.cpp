// Running out of memory, reported at the library's entry points as the library's own error.
#include "sorvane/out_of_memory.hpp"

#include <new>
#include <stdexcept>
#include <string>

#include "sorvane/definitions.hpp"

namespace sorvane {

namespace {

[[noreturn]] void outOfMemory(std::string_view what, std::string_view object) {
  // The handler runs after the failed work has unwound, so its memory is free again.
  std::string m = "out of memory while ";
  m += what;
  if (!object.empty()) {
    m += ' ';
    m += object;
  }
  throw Error(m);
}

}  // namespace

void rethrowOutOfMemoryAs(std::string_view what, std::string_view object) {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    outOfMemory(what, object);
  } catch (const std::length_error&) {
    outOfMemory(what, object);
  }
}

}  // namespace sorvane
