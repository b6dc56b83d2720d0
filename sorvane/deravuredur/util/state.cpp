// The interpreter state: the name map, the produced values and the current
// directory, with the operations statements use on it.
#include "sorvane/deravuredur/util/state.hpp"

#include <cstdio>

namespace sorvane {

std::optional<OVal> InterpreterState::lookupVar(std::string_view name) const {
  if (const OVal* v = vars_.find(name)) return *v;
  return std::nullopt;
}

std::vector<OVal> InterpreterState::getVals() const {
  return {valsOldestFirst_.rbegin(), valsOldestFirst_.rend()};
}

void InterpreterState::putVals(std::vector<OVal> vals) {
  valsOldestFirst_.assign(vals.rbegin(), vals.rend());
}

void InterpreterState::pushVals(const std::vector<OVal>& vals) {
  valsOldestFirst_.insert(valsOldestFirst_.end(), vals.rbegin(), vals.rend());
}

std::string InterpreterState::getRelPath(std::string_view name) const {
  return pathJoin(path_, name);
}

std::string InterpreterState::pathJoin(std::string_view dir, std::string_view name) {
  if (!name.empty() && name.front() == '/') return std::string(name);
  if (dir.empty()) return std::string(name);
  if (name.empty()) return std::string(dir);
  std::string out(dir);
  if (out.back() != '/') out += '/';
  out += name;
  return out;
}

void writeLine(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text);
  line += '\n';
  // One write per line: stdio locks the stream per call, so concurrent
  // writers never interleave inside a line.
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

void errorC(int line, std::string_view message) {
  std::string text = "At ";
  text += std::to_string(line);
  text += ": ";
  text += message;
  writeLine(text);
}

}  // namespace sorvane
