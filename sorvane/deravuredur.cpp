// The script entry: a script's text runs into its final variables, 2D objects and 3D objects.
#include "sorvane/deravuredur.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <tuple>

#include "sorvane/deravuredur/default.hpp"
#include "sorvane/deravuredur/eval/statement.hpp"
#include "sorvane/deravuredur/parser/program.hpp"
#include "sorvane/deravuredur/run_script.hpp"
#include "sorvane/deravuredur/util/oval.hpp"
#include "sorvane/out_of_memory.hpp"

namespace sorvane {

namespace {

// Retries with a doubled buffer while getcwd reports ERANGE (4096, 8192, 16384 bytes), so a longer
// path is never cut short; any other errno ends the run with Error.
std::string workingDirectory() {
  std::vector<char> buf(4096);
  for (;;) {
    if (getcwd(buf.data(), buf.size())) return buf.data();
    if (errno != ERANGE) throw Error(std::string("getcwd: ") + std::strerror(errno));
    buf.resize(buf.size() * 2);
  }
}

}  // namespace

ScriptResult runScript(const std::vector<StatementI>& statements, const VarLookup& initial) try {
  InterpreterState state(initial, workingDirectory());
  runStatements(statements, state);
  ScriptResult result;
  state.getVarLookup().forEach([&](const std::string& k, const OVal& v) {
    // The end hint makes each insert constant time when names arrive in ascending order; in
    // another order the map is still right, only slower to build.
    result.vars.emplace_hint(result.vars.end(), k, v);
  });
  // Values that are neither 2D nor 3D objects land in `others` and are left out of the result.
  auto [objs2, objs3, others] = divideObjs(state.getVals());
  result.objs2 = std::move(objs2);
  result.objs3 = std::move(objs3);
  return result;
} catch (...) {
  rethrowOutOfMemoryAs("running the script");
}

struct ScriptRun::Program {
  std::vector<StatementI> statements;
};

ScriptRun::ScriptRun(std::vector<StatementI> statements)
    : program_(std::make_shared<const Program>(Program{std::move(statements)})) {}

// The reference stays valid only while some copy of this ScriptRun still holds the program.
const std::vector<StatementI>& ScriptRun::statements() const { return program_->statements; }

// defaultObjects() may build its table here, before runScript's own handler is in force, so this
// call needs a handler too.
ScriptResult ScriptRun::operator()() const try {
  return runScript(program_->statements, defaultObjects());
} catch (...) {
  rethrowOutOfMemoryAs("running the script");
}

std::variant<ParseError, ScriptRun> runOpenscad(std::string_view script) try {
  auto parsed = parseProgram(script);
  if (ParseError* e = std::get_if<ParseError>(&parsed)) return std::move(*e);
  return ScriptRun(std::move(std::get<std::vector<StatementI>>(parsed)));
} catch (...) {
  rethrowOutOfMemoryAs("parsing the script");
}

}  // namespace sorvane
