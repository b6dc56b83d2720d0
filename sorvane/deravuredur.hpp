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

/// What a script run yields: the final variables, and the objects among the values the script's
/// top-level statements produced, each list newest first.
struct ScriptResult {
  /// Every name at the end of the run, the built-in functions and modules included.
  std::map<std::string, OVal> vars;
  std::vector<SymbolicObj2> objs2;  ///< The 2D objects made, newest first.
  std::vector<SymbolicObj3> objs3;  ///< The 3D objects made, newest first.
};

/// A parsed script, ready to run. Each call runs it afresh from the built-in names (reading
/// the working directory again for `include` and `use`) and yields its result; `echo` lines go
/// to standard output. Copies share the statements.
class ScriptRun {
 public:
  /// A run of the statements, as parseProgram gives them.
  explicit ScriptRun(std::vector<StatementI> statements);
  /// Runs the script. Throws sorvane::Error with the message when the run ends in failure.
  ScriptResult operator()() const;
  /// The parsed statements.
  const std::vector<StatementI>& statements() const;

 private:
  /// Defined with the interpreter, so that callers need none of its headers.
  struct Program;
  std::shared_ptr<const Program> program_;
};

/// Parses a whole script in the library's OpenSCAD-like language: the parse error, or the run.
/// Nothing is printed, read or evaluated before the run is called. Throws sorvane::Error "out
/// of memory while parsing the script" when memory runs out.
/// @code
/// auto parsed = sorvane::runOpenscad("cube([10, 20, 5]);");
/// if (auto* run = std::get_if<sorvane::ScriptRun>(&parsed)) {
///   sorvane::ScriptResult r = (*run)();  // r.objs3 holds the cube
/// }
/// @endcode
std::variant<ParseError, ScriptRun> runOpenscad(std::string_view script);

}  // namespace sorvane
