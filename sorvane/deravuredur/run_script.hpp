// Running parsed statements from a chosen name table, for the script entry and its tests.
#pragma once

#include <vector>

#include "sorvane/deravuredur.hpp"
#include "sorvane/deravuredur/definitions.hpp"
#include "sorvane/deravuredur/util/state.hpp"

namespace sorvane {

// Runs parsed statements from the initial map `initial`, with the process's working directory
// as the current directory. echo lines and diagnostics go to standard output. Throws Error when
// the working directory cannot be read or the run ends in failure ("At <line>: " and the
// failure, as runStatementI gives it), and "out of memory while running the script" when memory
// runs out; lines already written stay.
ScriptResult runScript(const std::vector<StatementI>& statements, const VarLookup& initial);

}  // namespace sorvane
