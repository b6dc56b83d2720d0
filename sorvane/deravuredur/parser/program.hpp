/// @file
/// The script parser's entry: a whole script's text into its statements.
#pragma once

#include <string_view>
#include <variant>
#include <vector>

#include "sorvane/deravuredur/definitions.hpp"
#include "sorvane/deravuredur/parse_error.hpp"

namespace sorvane {

/// The statements of a whole script in source order, or the parse error.
/// A script without any statement is a parse error.
std::variant<ParseError, std::vector<StatementI>> parseProgram(std::string_view script);

}  // namespace sorvane
