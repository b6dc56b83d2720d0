/// @file
/// The script entry: a script's text runs into its final variables, 2D objects and 3D objects.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sorvane/definitions.hpp"
#include "sorvane/deravuredur/definitions.hpp"
#include "sorvane/deravuredur/parse_error.hpp"

namespace sorvane {

/// What a run yields: the final variable map, and the objects among the final produced values,
/// each list newest first.
struct ScriptResult {
  std::map<std::string, OVal> vars;
  std::vector<SymbolicObj2> objs2;
  std::vector<SymbolicObj3> objs3;
};

/// A parsed script, ready to run. Each call runs it afresh from the initial name table (reading
/// the working directory again) and yields its result; throws Error when the run ends in failure.
/// Copies share the statements.
class ScriptRun {
 public:
  explicit ScriptRun(std::vector<StatementI> statements);
  ScriptResult operator()() const;
  const std::vector<StatementI>& statements() const;

 private:
  /// Defined with the interpreter, so that callers need none of its headers.
  struct Program;
  std::shared_ptr<const Program> program_;
};

/// Parses a whole script: the parse error as the parser gave it, or the run. Nothing is printed,
/// read or evaluated before the run is called. Throws Error "out of memory while parsing the
/// script" when memory runs out.
std::variant<ParseError, ScriptRun> runOpenscad(std::string_view script);

}  // namespace sorvane
