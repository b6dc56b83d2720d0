// Statement execution: assignment, echo, if, for, module declarations and
// calls, the discard modifier, include and use, over the interpreter state.
#include "sorvane/deravuredur/eval/statement.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "sorvane/deravuredur/eval/expr.hpp"
#include "sorvane/deravuredur/parser/statements.hpp"
#include "sorvane/deravuredur/utf8.hpp"
#include "sorvane/deravuredur/util/oval.hpp"
#include "sorvane/deravuredur/util/pending.hpp"
#include "sorvane/deravuredur/util/stack_guard.hpp"

namespace sorvane {

namespace {

// A run-ending failure that names the line of the innermost statement it ended, in an
// included file or module body too; the statements around that one pass it on unchanged.
class PlacedFailure : public Error {
 public:
  using Error::Error;
};

thread_local int includeDepth = 0;
thread_local int moduleDepth = 0;

struct CountGuard {
  int& n;
  explicit CountGuard(int& c) : n(c) { ++n; }
  ~CountGuard() { --n; }
  CountGuard(const CountGuard&) = delete;
  CountGuard& operator=(const CountGuard&) = delete;
};

// A descriptor that is closed on every way out.
struct FdCloser {
  int fd;
  ~FdCloser() { ::close(fd); }
};

// Why a file that is not a regular one is refused: a directory says so as reading it would.
const char* notRegular(mode_t mode) {
  return S_ISDIR(mode) ? std::strerror(EISDIR) : "not a regular file";
}

// The whole text of a regular file, or nothing when it cannot be opened or read. Anything
// else (a directory, a FIFO, a device) is refused before a byte is read, and the file is
// opened without blocking, so that a FIFO put in its place meanwhile cannot stall the run.
std::optional<std::string> readWholeFile(const std::string& path, std::string& why) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    why = notRegular(st.st_mode);
    return std::nullopt;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  FdCloser closer{fd};
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    why = notRegular(st.st_mode);
    return std::nullopt;
  }
  std::string text;
  if (st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      why = std::strerror(errno);
      return std::nullopt;
    }
    if (n == 0) return text;
    text.append(buf, static_cast<std::size_t>(n));
  }
}

// The directory part of a name: up to its last "/", trailing "/"s removed,
// unless it is only "/"s; "." without any "/".
std::string directoryPart(const std::string& name) {
  std::size_t last = name.rfind('/');
  if (last == std::string::npos) return ".";
  std::string dir = name.substr(0, last + 1);
  std::size_t keep = dir.find_last_not_of('/');
  if (keep == std::string::npos) return dir;
  return dir.substr(0, keep + 1);
}

void runInclude(const Include& inc, InterpreterState& state) {
  std::string path = state.getRelPath(inc.path);
  if (includeDepth >= kMaxIncludeDepth) {
    throw Error("include and use nest deeper than " + std::to_string(kMaxIncludeDepth) +
                " files at " + path);
  }
  std::string why;
  std::optional<std::string> text = readWholeFile(path, why);
  if (!text) throw Error("Can't open " + path + ": " + why);
  auto parsed = parseProgram(*text);
  if (const ParseError* err = std::get_if<ParseError>(&parsed)) {
    writeLine("Error parsing " + inc.path + ":" + err->text());
    return;
  }
  const auto& statements = std::get<std::vector<StatementI>>(parsed);
  InterpreterState sub(state.getVarLookup(), state.getPath());
  {
    CountGuard depth(includeDepth);
    sub.withPathShiftedBy(directoryPart(inc.path),
                          [&](InterpreterState& s) { runStatements(statements, s); });
  }
  state.setVarLookup(sub.getVarLookup());
  if (inc.isInclude) state.pushVals(sub.getVals());
}

void runAssign(int line, const Assign& a, InterpreterState& state) {
  OVal v = evalExpr(state, a.value);
  if (std::optional<std::string> m = getErrors(v)) {
    errorC(line, *m);
    return;
  }
  std::optional<VarLookup> bindings = matchPat(a.target, v);
  if (!bindings) {
    errorC(line, "pattern match failed in assignment");
    return;
  }
  state.modifyVarLookup([&](VarLookup m) {
    m.mergeFrom(*bindings);
    return m;
  });
}

void runEcho(int line, const Echo& e, InterpreterState& state) {
  std::vector<OVal> vals;
  vals.reserve(e.args.size());
  for (const Expr& x : e.args) vals.push_back(evalExpr(state, x));
  if (std::optional<std::string> m = getErrors(oList(vals))) {
    errorC(line, *m);
    return;
  }
  writeLine(echoText(vals));
}

void runFor(int line, const For& f, InterpreterState& state) {
  OVal v = evalExpr(state, f.iterated);
  if (std::optional<std::string> m = getErrors(v)) {
    errorC(line, *m);
    return;
  }
  const OList* list = v.as<OList>();
  if (!list) return;
  for (const OVal& item : list->items) {
    std::optional<VarLookup> bindings = matchPat(f.pattern, item);
    if (!bindings) continue;
    state.modifyVarLookup([&](VarLookup m) {
      m.mergeFrom(*bindings);
      return m;
    });
    runStatements(f.body, state);
  }
}

void runIf(int line, const If& i, InterpreterState& state) {
  OVal v = evalExpr(state, i.condition);
  if (std::optional<std::string> m = getErrors(v)) {
    errorC(line, "In conditional expression of if statement: " + *m);
    return;
  }
  const OBool* b = v.as<OBool>();
  if (!b) return;
  runStatements(b->value ? i.thenBody : i.elseBody, state);
}

// What a script module captures when it is declared.
struct ScriptModule {
  std::vector<StatementI> body;
  ModuleParams params;
  VarLookup map;
  std::string dir;
};

void runNewModule(const NewModule& n, InterpreterState& state) {
  auto mod = std::make_shared<ScriptModule>();
  mod->body = n.body;
  for (const auto& [name, def] : n.params) {
    std::optional<OVal> value;
    if (def) value = evalExpr(state, *def);
    mod->params.emplace_back(name, std::move(value));
  }
  mod->map = state.getVarLookup();
  mod->dir = state.getPath();
  std::shared_ptr<const ScriptModule> captured = std::move(mod);
  // The grammar depends on the parameters alone, so one serves every call; its
  // nodes past each argument are built as a call supplies the values.
  ArgParser<ModuleAction> grammar =
      sorvane::bind(userModuleArgParser(captured->params),
                    [captured](const ModuleArgPairs& pairs) -> ArgParser<ModuleAction> {
                      return pure(ModuleAction([captured, pairs] {
                        InterpreterState s(captured->map, captured->dir);
                        for (const auto& [name, value] : pairs.pairs) s.bind(name, value);
                        runStatements(captured->body, s);
                        return s.getVals();
                      }));
                    });
  OVal module = oModule([grammar](const std::vector<OVal>&) { return grammar; });
  // Bound like the assignment of a literal: a name pattern always matches.
  state.bind(n.name, std::move(module));
}

void runModuleCall(int line, const ModuleCall& c, InterpreterState& state) {
  InterpreterState children(state.getVarLookup(), state.getPath());
  runStatements(c.children, children);
  std::vector<OVal> childVals = children.getVals();
  std::reverse(childVals.begin(), childVals.end());

  CallArgs args;
  args.reserve(c.args.size());
  for (const auto& [name, expr] : c.args) args.emplace_back(name, evalExpr(state, expr));

  const OVal* callee = state.getVarLookup().find(c.name);
  if (!callee) {
    errorC(line, "Module " + c.name + " not in scope.");
    return;
  }
  OVal f = *callee;
  const OKind kind = kindOf(f);
  if (const OModule* m = f.as<OModule>()) {
    MatchResult<ModuleAction> r = argMap(args, m->fn(childVals));
    if (!r.result) return;
    if (moduleDepth >= kMaxModuleDepth || stackNearlyExhausted()) {
      errorC(line, kModulesTooDeep);
      return;
    }
    std::vector<OVal> produced;
    {
      CountGuard depth(moduleDepth);
      produced = (*r.result)();
    }
    state.pushVals(produced);
    return;
  }
  if (kind == OKind::Error) {
    errorC(line, f.as<OError>()->messages.front());
    return;
  }
  if (kind == OKind::List) {
    if (std::optional<std::string> m = getErrors(f)) {
      errorC(line, *m);
      return;
    }
  }
  errorC(line, "Object called not module!");
}

}  // namespace

std::string echoText(const std::vector<OVal>& vals) {
  std::string out;
  for (const OVal& v : vals) {
    needWhole(v);  // showing looks at everything
    if (const OString* s = v.as<OString>()) {
      for (char32_t c : s->value) appendUtf8(out, c);
    } else {
      appendShow(out, v);
    }
  }
  return out;
}

ArgParser<ModuleArgPairs> userModuleArgParser(const ModuleParams& params) {
  auto ps = std::make_shared<const ModuleParams>(params);
  // The grammar from parameter i on, with the pairs taken so far.
  struct Build {
    static ArgParser<ModuleArgPairs> from(std::shared_ptr<const ModuleParams> ps, std::size_t i,
                                          ModuleArgPairs taken) {
      if (i == ps->size()) return pure(std::move(taken));
      const auto& [name, def] = (*ps)[i];
      ArgParser<OVal> arg = argument<OVal>(name);
      if (def) {
        AP<OVal> a = *arg.as<AP<OVal>>();
        a.defaultValue = *def;
        arg = a;
      }
      return sorvane::bind(arg, [ps, i, taken = std::move(taken)](const OVal& v) {
        ModuleArgPairs next = taken;
        next.pairs.emplace_back((*ps)[i].first, v);
        return from(ps, i + 1, std::move(next));
      });
    }
  };
  return Build::from(std::move(ps), 0, {});
}

void runStatementI(const StatementI& s, InterpreterState& state) {
  const int line = s.line;
  try {
    visit(
        [&](const auto& st) {
          using S = std::decay_t<decltype(st)>;
          if constexpr (std::is_same_v<S, Include>) {
            runInclude(st, state);
          } else if constexpr (std::is_same_v<S, Assign>) {
            runAssign(line, st, state);
          } else if constexpr (std::is_same_v<S, Echo>) {
            runEcho(line, st, state);
          } else if constexpr (std::is_same_v<S, For>) {
            runFor(line, st, state);
          } else if constexpr (std::is_same_v<S, If>) {
            runIf(line, st, state);
          } else if constexpr (std::is_same_v<S, NewModule>) {
            runNewModule(st, state);
          } else if constexpr (std::is_same_v<S, ModuleCall>) {
            runModuleCall(line, st, state);
          } else {
            writeLine("Do Nothing?");
          }
        },
        s.statement);
  } catch (const PlacedFailure&) {
    throw;
  } catch (const Error& e) {
    // The failure ends the run here: name the line the way the diagnostics do.
    throw PlacedFailure("At " + std::to_string(line) + ": " + e.what());
  }
}

void runStatements(const std::vector<StatementI>& ss, InterpreterState& state) {
  for (const StatementI& s : ss) runStatementI(s, state);
}

}  // namespace sorvane
