// The initial name table: every built-in function, operator and module a script can use
// without defining it.
#pragma once

#include <vector>

#include "sorvane/deravuredur/default.hpp"
#include "sorvane/deravuredur/eval/builtins.hpp"

namespace sorvane {

// The entries in insertion order: the 25 function entries, the built-in modules in their
// table's order, the 25 operator entries and `all`. "sign" occurs twice with one value.
const std::vector<NamedValue>& defaultEntries();

// defaultObjects() (declared with the interpreter) is these entries as a name map, later
// entries replacing earlier ones of the same name; built once, on first use, safely when
// several runs start at once, and never changed afterwards.

}  // namespace sorvane
