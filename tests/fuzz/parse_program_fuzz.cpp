// Feeds arbitrary bytes to the script parser: it yields statements or a
// parse error, and never crashes, hangs or overflows its stack.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "sorvane/deravuredur/parser/statements.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int lines = 1;
  for (const char c : text) lines += c == '\n';
  const auto r = sorvane::parseProgram(text);
  if (const auto* e = std::get_if<sorvane::ParseError>(&r)) {
    // The error lies within the text, and its items can be shown.
    if (e->line < 1 || e->line > lines || e->column < 1) __builtin_trap();
    if (e->expected.empty() && e->unexpected.empty() && e->messages.empty()) __builtin_trap();
    if (e->text().empty()) __builtin_trap();
    return 0;
  }
  const auto& statements = std::get<std::vector<sorvane::StatementI>>(r);
  if (statements.empty()) __builtin_trap();
  for (const auto& s : statements) {
    if (s.line < 1 || s.line > lines) __builtin_trap();
  }
  if (sorvane::showList(statements).empty()) __builtin_trap();
  return 0;
}
