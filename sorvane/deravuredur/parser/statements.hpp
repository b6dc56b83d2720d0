// The statement grammar: whole scripts into numbered statements.
#pragma once

#include <string_view>
#include <variant>
#include <vector>

#include "sorvane/deravuredur/parser/facility.hpp"

namespace sorvane {

// The statements of a whole script in source order, or the parse error.
// A script without any statement is a parse error.
std::variant<ParseError, std::vector<StatementI>> parseProgram(std::string_view script);

namespace parser {

// One or more statements, then the end of the input.
Parser<std::vector<StatementI>> parseProgram2();
// One statement with the blanks and comments around it.
Parser<StatementI> statement();

}  // namespace parser
}  // namespace sorvane
