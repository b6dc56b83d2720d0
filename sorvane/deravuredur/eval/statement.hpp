// Statement execution: assignment, echo, if, for, module declarations and
// calls, the discard modifier, include and use, over the interpreter state.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sorvane/deravuredur/definitions.hpp"
#include "sorvane/deravuredur/util/arg_parser.hpp"
#include "sorvane/deravuredur/util/state.hpp"

namespace sorvane {

// include and use nest at most this deep; a deeper one (a file that includes
// itself, say) ends the run like a file that cannot be opened.
inline constexpr int kMaxIncludeDepth = 64;
// Module calls nest at most this deep (a module value passed to itself and
// called), and less when the thread's stack runs low; the call past the limit
// writes a diagnostic and produces nothing.
inline constexpr int kMaxModuleDepth = 1000;
inline constexpr const char* kModulesTooDeep = "Module calls nested too deeply";

// Runs one statement on the state. Diagnostics and echo lines go to standard
// output. Throws Error when the run must end: an include or use whose file
// cannot be opened (or that nests too deeply), or a run-ending failure of a
// value the statement examines. Its message is "At <line>: " and the failure's
// text, with the line of the innermost statement that failed (in a module body
// or an included file, that statement's own line).
void runStatementI(const StatementI& s, InterpreterState& state);

// Runs the statements in order, each on the state the previous one left.
void runStatements(const std::vector<StatementI>& ss, InterpreterState& state);

// The echo line: strings contribute their characters, other values their text
// forms, with nothing between them.
std::string echoText(const std::vector<OVal>& vals);

using ModuleParams = std::vector<std::pair<std::string, std::optional<OVal>>>;
// The (parameter name, value) pairs of a matched call, in declaration order.
// (A struct of this namespace, so that grammar sequencing never meets
// std::bind through argument-dependent lookup.)
struct ModuleArgPairs {
  std::vector<std::pair<std::string, OVal>> pairs;
};

// The grammar of a script module: one argument per parameter, taking any
// value unchanged, with the parameter's default; the result is the
// (name, value) pairs in declaration order.
ArgParser<ModuleArgPairs> userModuleArgParser(const ModuleParams& params);

}  // namespace sorvane
