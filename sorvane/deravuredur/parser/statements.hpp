// The statement grammar: whole scripts into numbered statements.
#pragma once

#include <string_view>
#include <variant>
#include <vector>

#include "sorvane/deravuredur/parser/facility.hpp"
#include "sorvane/deravuredur/parser/program.hpp"

namespace sorvane {
namespace parser {

// One or more statements, then the end of the input.
Parser<std::vector<StatementI>> parseProgram2();
// One statement with the blanks and comments around it.
Parser<StatementI> statement();

}  // namespace parser
}  // namespace sorvane
