// The comparison and logic built-ins: number comparisons, equality, the conditional, the
// Boolean operators, and `all` for chained comparisons.
#include "sorvane/deravuredur/eval/builtin_support.hpp"
#include "sorvane/deravuredur/eval/builtins.hpp"
#include "sorvane/deravuredur/util/value_equal.hpp"

namespace sorvane {

namespace {

using namespace builtins;

// A comparison result depends on the numbers, and a pending truth value has no kind of its
// own, so a pending operand leaves the result's kind unknown.
OVal compare(bool (*op)(R, R)) {
  return builtin2(OKind::Number, OKind::Number, PendingKind::Unknown,
                  [op](const OVal& x, const OVal& y) {
                    const R a = numberIn(x);
                    return oBool(op(a, numberIn(y)));
                  });
}

bool lessR(R a, R b) { return a < b; }
bool greaterR(R a, R b) { return a > b; }
bool greaterEqualR(R a, R b) { return a >= b; }
bool lessEqualR(R a, R b) { return a <= b; }

bool comparesByValue(OKind k) {
  return k == OKind::Bool || k == OKind::Number || k == OKind::List || k == OKind::String;
}

// The kind of v, raising the failure of a pending value of unknown kind.
OKind kindNeeded(const OVal& v) {
  if (const std::optional<OKind> k = knownKind(v)) return *k;
  needKind(v);
  return OKind::Error;  // not reached: needKind raised
}

}  // namespace

bool scriptEquals(const OVal& a, const OVal& b) {
  return valuesEqual(a, b, [](const OVal& x, const OVal& y) {
    const OKind k = kindNeeded(x);
    if (!comparesByValue(k)) return PairEquality::Unequal;
    if (kindNeeded(y) != k) return PairEquality::Unequal;
    bool same = true;
    if (k == OKind::Bool) {
      same = boolIn(x) == boolIn(y);
    } else if (k == OKind::Number) {
      const R p = numberIn(x);
      same = p == numberIn(y);
    } else if (k == OKind::String) {
      // A pending string is one character not known yet: it differs from the empty string,
      // and against anything else its character is needed.
      const bool px = isPendingString(x);
      const bool py = isPendingString(y);
      if (px || py) {
        if ((!px && charsIn(x).empty()) || (!py && charsIn(y).empty())) {
          return PairEquality::Unequal;
        }
        needWhole(px ? x : y);
      }
      same = charsIn(x) == charsIn(y);
    } else {
      return PairEquality::Lists;
    }
    return same ? PairEquality::Equal : PairEquality::Unequal;
  });
}

LogicBuiltins logicBuiltins() {
  LogicBuiltins b;
  b.less = compare(lessR);
  b.greater = compare(greaterR);
  b.greaterEqual = compare(greaterEqualR);
  b.lessEqual = compare(lessEqualR);
  b.equal = builtin2(kAnyValue, kAnyValue, PendingKind::Unknown,
                     [](const OVal& x, const OVal& y) { return oBool(scriptEquals(x, y)); });
  b.notEqual = builtin2(kAnyValue, kAnyValue, PendingKind::Unknown,
                        [](const OVal& x, const OVal& y) { return oBool(!scriptEquals(x, y)); });
  // Both branches are values already: there is no short-circuit.
  b.cond = builtin3(OKind::Bool, kAnyValue, kAnyValue, PendingKind::Unknown,
                    [](const OVal& c, const OVal& x, const OVal& y) { return boolIn(c) ? x : y; });
  b.and_ =
      builtin2(OKind::Bool, OKind::Bool, PendingKind::Unknown, [](const OVal& p, const OVal& q) {
        const bool l = boolIn(p);
        const bool r = boolIn(q);
        return oBool(l && r);
      });
  b.or_ =
      builtin2(OKind::Bool, OKind::Bool, PendingKind::Unknown, [](const OVal& p, const OVal& q) {
        const bool l = boolIn(p);
        const bool r = boolIn(q);
        return oBool(l || r);
      });
  b.not_ =
      builtin1(OKind::Bool, PendingKind::Unknown, [](const OVal& p) { return oBool(!boolIn(p)); });
  b.all = builtin1(OKind::List, PendingKind::Unknown, [](const OVal& l) -> OVal {
    bool result = true;
    for (const OVal& item : l.as<OList>()->items) {
      const std::optional<OKind> k = knownKind(item);
      if (!k) return item;
      if (*k != OKind::Bool) return badInputType();
      result = result && item.as<OBool>()->value;
    }
    return oBool(result);
  });
  return b;
}

}  // namespace sorvane
