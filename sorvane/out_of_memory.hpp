/// @file
/// Running out of memory, reported at the library's entry points as the library's own error.
#pragma once

#include <string_view>

namespace sorvane {

/// For a caller's own entry points; call it in a catch handler. Rethrows the exception being
/// handled, except that std::bad_alloc (std::bad_array_new_length too) and std::length_error
/// (a size no container can hold) become sorvane::Error("out of memory while " + what), with
/// " " + object after it when object is not empty. Every other exception, sorvane::Error
/// included, goes on unchanged.
[[noreturn]] void rethrowOutOfMemoryAs(std::string_view what, std::string_view object = {});

}  // namespace sorvane
