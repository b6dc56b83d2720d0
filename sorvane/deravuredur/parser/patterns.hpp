// The binding patterns of assignments, loops and function parameters.
#pragma once

#include "sorvane/deravuredur/parser/facility.hpp"

namespace sorvane::parser {

// "_" gives Wild, an identifier Name, "[" patterns "]" ListP; no blanks are
// skipped before or after the pattern.
Parser<Pattern> patternMatcher();

}  // namespace sorvane::parser
