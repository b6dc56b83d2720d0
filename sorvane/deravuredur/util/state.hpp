// The interpreter state: the name map, the produced values and the current
// directory, with the operations statements use on it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sorvane/deravuredur/definitions.hpp"
#include "sorvane/deravuredur/util/persistent_map.hpp"

namespace sorvane {

// Every name a script can see: built-in functions, operators and modules, and
// the script's variables, functions and modules, in one namespace. Copies are
// O(1) and share structure, so snapshots for closures and scopes are cheap.
using VarLookup = PersistentMap<OVal>;

// The state a run threads through its statements. It is a plain value: the
// places that run nested statements on a derived state copy it (cheaply) and
// keep only the fields they need.
class InterpreterState {
 public:
  InterpreterState() = default;
  InterpreterState(VarLookup vars, std::string path)
      : vars_(std::move(vars)), path_(std::move(path)) {}

  std::optional<OVal> lookupVar(std::string_view name) const;
  const VarLookup& getVarLookup() const { return vars_; }
  template <class F>
  void modifyVarLookup(F&& f) {
    vars_ = f(std::move(vars_));
  }
  void setVarLookup(VarLookup v) { vars_ = std::move(v); }
  // Binds one name, replacing an earlier binding.
  void bind(std::string name, OVal value) { vars_.set(std::move(name), std::move(value)); }

  // The produced values, newest first.
  std::vector<OVal> getVals() const;
  void putVals(std::vector<OVal> vals);
  // Puts `vals` (in their own order) in front of the produced values.
  void pushVals(const std::vector<OVal>& vals);
  bool hasVals() const { return !valsOldestFirst_.empty(); }

  const std::string& getPath() const { return path_; }
  void setPath(std::string p) { path_ = std::move(p); }
  // The current directory joined with `name`.
  std::string getRelPath(std::string_view name) const;

  // Runs `action` (a callable taking the state) with the current directory
  // joined with `dir`; afterwards the directory is set back, everything else the
  // action did stays. Returns the action's result.
  template <class F>
  decltype(auto) withPathShiftedBy(std::string_view dir, F&& action) {
    struct Restore {
      InterpreterState& s;
      std::string old;
      ~Restore() { s.path_ = std::move(old); }
    } restore{*this, path_};
    path_ = pathJoin(restore.old, dir);
    return action(*this);
  }

  // Path join with the POSIX rules; nothing is normalised.
  static std::string pathJoin(std::string_view dir, std::string_view name);

 private:
  VarLookup vars_;
  // Kept oldest first so that putting values in front is amortised O(1).
  std::vector<OVal> valsOldestFirst_;
  std::string path_;
};

// Writes one line to standard output, whole and flushed, so that the order of
// lines holds when the output is redirected.
void writeLine(std::string_view text);

// The statement diagnostic "At <line>: <message>".
void errorC(int line, std::string_view message);

// mapMaybeM: nothing for nothing, otherwise f's result for the value.
template <class A, class F>
auto mapMaybeM(F&& f, const std::optional<A>& x) -> std::optional<decltype(f(*x))> {
  if (!x) return std::nullopt;
  return f(*x);
}

}  // namespace sorvane
