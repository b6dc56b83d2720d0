// Test helpers: values written briefly, built-ins called by table name, results as text.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "sorvane/deravuredur/default_objects.hpp"
#include "sorvane/deravuredur/util/pending.hpp"

namespace sorvane::testing {

inline constexpr R kInf = std::numeric_limits<R>::infinity();
inline constexpr R kNaN = std::numeric_limits<R>::quiet_NaN();

inline OVal N(R x) { return oNum(x); }
inline OVal S(const char* utf8) { return oString(std::string_view(utf8)); }
inline OVal L(std::vector<OVal> items) { return oList(std::move(items)); }
inline const OVal T = oBool(true);
inline const OVal F = oBool(false);
inline const OVal U = oUndefined();

// The table's value under `name`.
inline OVal builtin(const std::string& name) {
  const OVal* v = defaultObjects().find(name);
  if (!v) throw Error("no built-in " + name);
  return *v;
}

// Applies f to the arguments one at a time, as the evaluator does; stops at a value that is
// not a function.
inline OVal applyAll(OVal f, const std::vector<OVal>& args) {
  for (const OVal& a : args) {
    const OFunc* fn = f.as<OFunc>();
    if (!fn) return f;
    f = fn->fn(a);
  }
  return f;
}

inline OVal call(const std::string& name, const std::vector<OVal>& args) {
  return applyAll(builtin(name), args);
}

// The text of a result: the text form, "error: " and the message for an error value, and
// "pending <kind>: " and the failure for a pending failure, also inside lists.
inline std::string describe(const OVal& v) {
  if (const auto p = pendingOf(v)) {
    const char* kind = p->kind == PendingKind::Number   ? "Number"
                       : p->kind == PendingKind::String ? "String"
                                                        : "unknown";
    return std::string("pending ") + kind + ": " + p->message;
  }
  if (const OError* e = v.as<OError>()) return "error: " + e->messages.front();
  const OList* l = v.as<OList>();
  if (l && firstPending(v)) {
    std::string out = "[";
    for (std::size_t i = 0; i < l->items.size(); ++i) {
      if (i) out += ",";
      out += describe(l->items[i]);
    }
    return out + "]";
  }
  return show(v);
}

struct CallCase {
  std::string name;
  std::vector<OVal> args;
  std::string expected;
};

inline void expectCalls(const std::vector<CallCase>& cases) {
  for (const CallCase& c : cases) {
    EXPECT_EQ(describe(call(c.name, c.args)), c.expected)
        << c.name << " applied to " << showList(c.args);
  }
}

}  // namespace sorvane::testing
