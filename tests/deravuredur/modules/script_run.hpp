// Test helpers: scripts run with every built-in, the built-in modules included, into the
// text forms of the values they produce and the lines they write.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "sorvane/deravuredur/default.hpp"
#include "sorvane/deravuredur/eval/statement.hpp"
#include "sorvane/deravuredur/parser/statements.hpp"
#include "sorvane/deravuredur/primitives.hpp"

namespace sorvane::testing {

struct Outcome {
  std::vector<OVal> produced;       // produced values, newest first
  std::vector<std::string> values;  // the same as text forms
  std::string output;               // standard output
  std::string ended;                // the message of a run-ending failure, or empty
};

inline Outcome runText(std::string_view script) {
  auto parsed = parseProgram(script);
  if (auto* e = std::get_if<ParseError>(&parsed)) throw Error("parse: " + e->text());
  InterpreterState state(defaultObjects(), "/");
  Outcome out;
  ::testing::internal::CaptureStdout();
  try {
    runStatements(std::get<std::vector<StatementI>>(parsed), state);
  } catch (const Error& e) {
    out.ended = e.what();
  }
  out.output = ::testing::internal::GetCapturedStdout();
  out.produced = state.getVals();
  for (const OVal& v : out.produced) out.values.push_back(show(v));
  return out;
}

// A script of one module call and what it produces (in the order the module yields) and
// writes.
struct ScriptCase {
  std::string script;
  std::vector<std::string> values;
  std::string output = "";
};

inline void expectScripts(const std::vector<ScriptCase>& cases) {
  for (const ScriptCase& c : cases) {
    const Outcome o = runText(c.script);
    EXPECT_EQ(o.values, c.values) << c.script;
    EXPECT_EQ(o.output, c.output) << c.script;
    EXPECT_EQ(o.ended, "") << c.script;
  }
}

// The one 3D object a script produces.
inline SymbolicObj3 onlyObj3(std::string_view script) {
  const Outcome o = runText(script);
  if (o.produced.size() != 1 || !o.produced[0].as<OObj3>()) {
    throw Error("expected one 3D object from " + std::string(script) + ": " + o.ended);
  }
  return o.produced[0].as<OObj3>()->obj;
}

// A built-in module called directly: matched against the call arguments, then run.
inline std::optional<std::vector<OVal>> callModule(const std::string& name,
                                                   const std::vector<OVal>& children,
                                                   const CallArgs& args) {
  for (const auto& [n, fn] : primitives()) {
    if (n != name) continue;
    MatchResult<ModuleAction> m = argMap(args, fn(children));
    if (!m.result) return std::nullopt;
    return (*m.result)();
  }
  throw Error("no module " + name);
}

}  // namespace sorvane::testing
