// Helpers for the parser suites: run a parser over a text.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "sorvane/deravuredur/parser/facility.hpp"

namespace sorvane::parser::testing {

// What a parser made of a text: its value and where it stopped, or the error.
template <class T>
struct Outcome {
  bool ok = false;
  bool consumed = false;
  T value{};
  std::uint32_t stop = 0;  // code point offset after a success
  ParseError error;
};

template <class T>
Outcome<T> runOn(const Parser<T>& p, std::u32string_view text) {
  Ctx ctx(text);
  Reply<T> r = p(ctx, Pos{});
  Outcome<T> o;
  o.ok = r.ok;
  o.consumed = r.consumed;
  if (r.ok) {
    o.value = std::move(r.value);
    o.stop = r.pos.offset;
  } else {
    o.error = toParseError(r.err);
  }
  return o;
}

// The whole text as one expression, or the parse error.
inline std::string showWhole(const Parser<Expr>& p, std::string_view text) {
  auto r = runParser(thenSkip(p, eof()), text);
  if (auto* e = std::get_if<ParseError>(&r)) return "error " + e->text();
  return show(std::get<Expr>(r));
}

}  // namespace sorvane::parser::testing
