// The script entry: a script's text runs into its final variables, 2D objects and 3D objects.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "sorvane/definitions.hpp"
#include "sorvane/deravuredur/definitions.hpp"
#include "sorvane/deravuredur/util/state.hpp"

namespace sorvane {

// What a run yields: the final variable map, and the objects among the final produced values,
// each list newest first.
struct ScriptResult {
  std::map<std::string, OVal> vars;
  std::vector<SymbolicObj2> objs2;
  std::vector<SymbolicObj3> objs3;
};

// Runs parsed statements from the initial map `initial`, with the process's working directory
// as the current directory. echo lines and diagnostics go to standard output. Throws Error when
// the working directory cannot be read or the run ends in failure; lines already written stay.
ScriptResult runScript(const std::vector<StatementI>& statements, const VarLookup& initial);

}  // namespace sorvane
