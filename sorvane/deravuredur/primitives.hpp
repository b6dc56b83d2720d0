// The built-in modules of the script language and their table.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sorvane/definitions.hpp"
#include "sorvane/deravuredur/definitions.hpp"

namespace sorvane {

// A module entry: the script name and the module function, which takes the child values in
// source order and returns the grammar whose result is the module action.
using ModuleEntry = std::pair<std::string, OModuleFn>;

// The 17 built-in modules, "sphere" to "unit", in their fixed order. Built once, on first use
// (thread-safely), and kept for the life of the process.
const std::vector<ModuleEntry>& primitives();

}  // namespace sorvane
