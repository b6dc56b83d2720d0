// Expression evaluation (names, literals, lists, function values and
// application) and the matching of binding patterns against values.
#include "sorvane/deravuredur/eval/expr.hpp"

#include <memory>
#include <utility>

#include "sorvane/deravuredur/util/oval.hpp"
#include "sorvane/deravuredur/util/pending.hpp"
#include "sorvane/deravuredur/util/stack_guard.hpp"

namespace sorvane {

namespace {

// Inside, names and arguments are kept outermost first so that entering a
// parameter appends; lookups scan from the back, which is the innermost end.
struct Env {
  const VarLookup& m;
  const std::vector<std::string>& names;
  const std::vector<OVal>& args;
};

thread_local int evalDepth = 0;

struct DepthGuard {
  DepthGuard() { ++evalDepth; }
  ~DepthGuard() { --evalDepth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

void appendNames(const Pattern& p, std::vector<std::string>& out) {
  // Patterns are as deep as the parser allows, which bounds this recursion.
  if (const Name* n = p.as<Name>()) {
    out.push_back(n->name);
  } else if (const ListP* l = p.as<ListP>()) {
    for (const Pattern& q : l->items) appendNames(q, out);
  }
}

// The values of `ps` against `items`, appended to `out`. `allowShort`: the
// item list may end before the patterns do (only at the top of an assignment's
// pattern, where the bindings simply stop).
bool collectValues(const std::vector<Pattern>& ps, const std::vector<OVal>& items, bool allowShort,
                   std::vector<OVal>& out) {
  if (!allowShort && items.size() < ps.size()) return false;
  std::size_t n = std::min(ps.size(), items.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Pattern& p = ps[i];
    if (p.as<Name>()) {
      out.push_back(items[i]);
    } else if (p.as<Wild>()) {
    } else if (const ListP* l = p.as<ListP>()) {
      if (kindOf(items[i]) != OKind::List) return false;
      if (!collectValues(l->items, items[i].as<OList>()->items, false, out)) return false;
    } else {
      return false;  // a name joined to a pattern never matches
    }
  }
  return true;
}

OVal evalIn(const Env& env, const Expr& e);

// A function value: the parameters not yet applied, then the body.
struct Lambda {
  VarLookup m;
  std::vector<Pattern> params;
  Expr body;
  std::vector<std::string> bodyNames;  // outermost first, every parameter included
};

OVal lambdaFrom(std::shared_ptr<const Lambda> lam, std::size_t k, std::vector<OVal> args) {
  if (k == lam->params.size()) {
    return evalIn(Env{lam->m, lam->bodyNames, args}, lam->body);
  }
  return oFunc([lam = std::move(lam), k, args = std::move(args)](const OVal& v) -> OVal {
    const Pattern& p = lam->params[k];
    std::vector<OVal> next(args);
    if (p.as<Name>()) {
      next.push_back(v);
    } else if (p.as<Wild>()) {
    } else if (const ListP* l = p.as<ListP>()) {
      if (const PendingFailure* f = pendingOf(v); f && f->kind == PendingKind::Unknown) {
        return v;
      }
      const OList* list = v.as<OList>();
      if (!list) return oError("Pattern match failed");
      std::vector<OVal> taken;
      if (!collectValues(l->items, list->items, false, taken))
        return oError("Pattern match failed");
      // Innermost end last, with the group's first name there: a name that
      // occurs twice in one list parameter takes its first value.
      next.insert(next.end(), taken.rbegin(), taken.rend());
    } else {
      return oError("Pattern match failed");
    }
    return lambdaFrom(lam, k + 1, std::move(next));
  });
}

OVal evalIn(const Env& env, const Expr& e) {
  DepthGuard guard;
  if (evalDepth > kMaxEvalDepth || stackNearlyExhausted()) return oError(kEvalTooDeep);
  switch (e.index()) {
    case 0: {
      const std::string& name = e.as<Var>()->name;
      for (std::size_t i = env.names.size(); i-- > 0;) {
        if (env.names[i] == name) return env.args[i];
      }
      if (const OVal* v = env.m.find(name)) return *v;
      return oError("Variable " + name + " not in scope");
    }
    case 1:
      return e.as<LitE>()->value;
    case 2: {
      const auto& items = e.as<ListE>()->items;
      std::vector<OVal> vals;
      vals.reserve(items.size());
      for (const Expr& x : items) vals.push_back(evalIn(env, x));
      return oList(std::move(vals));
    }
    case 3: {
      const LamE& l = *e.as<LamE>();
      auto lam = std::make_shared<Lambda>(Lambda{env.m, l.params, l.body, env.names});
      for (const Pattern& p : l.params) {
        std::vector<std::string> group;
        appendNames(p, group);
        lam->bodyNames.insert(lam->bodyNames.end(), group.rbegin(), group.rend());
      }
      return lambdaFrom(std::move(lam), 0, env.args);
    }
    default: {
      const Apply& a = *e.as<Apply>();
      OVal f = evalIn(env, a.callee);
      std::vector<OVal> xs;
      xs.reserve(a.args.size());
      for (const Expr& x : a.args) xs.push_back(evalIn(env, x));
      return applyArguments(std::move(f), std::move(xs));
    }
  }
}

}  // namespace

std::function<OVal(const ArgList&)> evalExprPrime(VarLookup m, NameStack names, Expr e) {
  std::vector<std::string> outermostFirst(names.rbegin(), names.rend());
  return [m = std::move(m), ns = std::move(outermostFirst), e = std::move(e)](const ArgList& a) {
    // Position i of the stack names position i of the list; a name whose
    // position lies past the list's end has no value, and using it fails.
    std::vector<OVal> args;
    args.reserve(ns.size());
    for (std::size_t j = 0; j < ns.size(); ++j) {
      std::size_t i = ns.size() - 1 - j;
      args.push_back(i < a.size() ? a[i] : oPending("No argument for parameter " + ns[j]));
    }
    return evalIn(Env{m, ns, args}, e);
  };
}

OVal evalExpr(const VarLookup& m, const Expr& e) {
  static const std::vector<std::string> kNoNames;
  static const std::vector<OVal> kNoArgs;
  return evalIn(Env{m, kNoNames, kNoArgs}, e);
}

OVal evalExpr(const InterpreterState& s, const Expr& e) { return evalExpr(s.getVarLookup(), e); }

OVal applyArguments(OVal f, std::vector<OVal> xs) {
  // Every argument is examined once, before anything is applied; the
  // remaining arguments of a later round are a suffix of the same list.
  bool argsChecked = false;
  std::size_t next = 0;
  for (;;) {
    if (const PendingFailure* p = pendingOf(f); p && p->kind == PendingKind::Unknown) {
      return f;
    }
    if (const OError* err = f.as<OError>()) {
      return oError(err->messages.front());
    }
    if (f.as<OList>()) {
      ErrorScan s = scanErrors(f);
      if (s.pending) return oPending(s.pending->message);
      if (s.message) return oError(*s.message);
    }
    if (!argsChecked) {
      for (std::size_t i = next; i < xs.size(); ++i) {
        ErrorScan s = scanErrors(xs[i]);
        if (s.pending) return oPending(s.pending->message);
        if (s.message) return oError(*s.message);
      }
      argsChecked = true;
    }
    if (next == xs.size()) return f;
    const OFunc* fn = f.as<OFunc>();
    if (!fn) return oError("Can't apply arguments to " + oTypeStr(f));
    f = applyFunction(*fn, xs[next++]);
  }
}

std::vector<std::string> patternNames(const std::vector<Pattern>& ps) {
  std::vector<std::string> out;
  for (const Pattern& p : ps) appendNames(p, out);
  return out;
}

std::optional<std::vector<OVal>> matchPatternValues(const std::vector<Pattern>& ps,
                                                    const std::vector<OVal>& items) {
  std::vector<OVal> out;
  if (!collectValues(ps, items, true, out)) return std::nullopt;
  return out;
}

std::optional<VarLookup> matchPat(const Pattern& p, const OVal& v) {
  VarLookup out;
  if (const Name* n = p.as<Name>()) return out.insert(n->name, v);
  if (p.as<Wild>()) return out;
  const ListP* l = p.as<ListP>();
  if (!l || kindOf(v) != OKind::List) return std::nullopt;
  std::optional<std::vector<OVal>> vals = matchPatternValues(l->items, v.as<OList>()->items);
  if (!vals) return std::nullopt;
  std::vector<std::string> names = patternNames(l->items);
  std::size_t n = std::min(names.size(), vals->size());
  for (std::size_t i = 0; i < n; ++i) out.set(names[i], (*vals)[i]);
  return out;
}

}  // namespace sorvane
