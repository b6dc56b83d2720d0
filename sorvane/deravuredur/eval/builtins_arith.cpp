// The arithmetic operators: sums and products of operand lists, difference, quotient, floored
// modulo and negation, on numbers and element-wise on nested lists.
#include <cmath>

#include "sorvane/deravuredur/eval/builtin_numbers.hpp"
#include "sorvane/deravuredur/eval/builtin_support.hpp"
#include "sorvane/deravuredur/eval/builtins.hpp"
#include "sorvane/deravuredur/util/oval.hpp"

namespace sorvane {

namespace {

using namespace builtins;

bool isNumber(const OVal& v) { return knownKind(v) == OKind::Number; }

// Two numbers combined; a pending operand makes the result that pending number, the left
// operand's first.
template <class Op>
OVal numbers(const OVal& a, const OVal& b, Op op) {
  if (!a.as<ONum>()) return a;
  if (!b.as<ONum>()) return b;
  return oNum(op(a.as<ONum>()->value, b.as<ONum>()->value));
}

OVal addValues(const OVal& a, const OVal& b) {
  return zipLeaves(a, b, [](const OVal& x, const OVal& y) {
    if (isNumber(x) && isNumber(y)) return numbers(x, y, [](R p, R q) { return p + q; });
    return binaryOpError("add", x, y);
  });
}

OVal subtractValues(const OVal& a, const OVal& b) {
  return zipLeaves(a, b, [](const OVal& x, const OVal& y) {
    if (isNumber(x) && isNumber(y)) return numbers(x, y, [](R p, R q) { return p - q; });
    return binaryOpError("subtract", x, y);
  });
}

// The number n times every number in v; n stays the left operand of each product.
OVal scaleBy(const OVal& n, const OVal& v) {
  return mapLeaves(v, [&n](const OVal& item) {
    if (isNumber(item)) return numbers(n, item, [](R p, R q) { return p * q; });
    return binaryOpError("multiply", n, item);
  });
}

OVal multiplyValues(const OVal& a, const OVal& b) {
  const bool na = isNumber(a);
  const bool nb = isNumber(b);
  if (na && nb) return numbers(a, b, [](R p, R q) { return p * q; });
  if (na && b.as<OList>()) return scaleBy(a, b);
  if (a.as<OList>() && nb) return scaleBy(b, a);
  return binaryOpError("multiply", a, b);
}

// Every number in v divided by d; an item of another kind names itself first.
OVal divideByNumber(const OVal& d, const OVal& v) {
  return mapLeaves(v, [&d](const OVal& item) {
    if (isNumber(item)) return numbers(item, d, [](R p, R q) { return p / q; });
    return binaryOpError("divide", item, d);
  });
}

OVal divideValues(const OVal& a, const OVal& b) {
  if (isNumber(a) && isNumber(b)) return numbers(a, b, [](R p, R q) { return p / q; });
  if (a.as<OList>() && isNumber(b)) return divideByNumber(b, a);
  return binaryOpError("divide", a, b);
}

// The floored remainder; its failures wait in the number until it is needed. The divisor is
// looked at first.
OVal moduloValues(const OVal& a, const OVal& b) {
  if (!isNumber(a) || !isNumber(b)) return binaryOpError("modulo", a, b);
  if (!b.as<ONum>()) return b;
  const R y = b.as<ONum>()->value;
  if (std::isfinite(y) && floorR(y) == 0) {
    return oPending("divide by zero", PendingKind::Number);
  }
  if (!a.as<ONum>()) return a;
  return oNum(*flooredMod(a.as<ONum>()->value, y));
}

OVal negateValue(const OVal& v) {
  return mapLeaves(v, [](const OVal& item) -> OVal {
    const std::optional<OKind> k = knownKind(item);
    if (!k) return item;
    if (*k == OKind::Number) {
      if (!item.as<ONum>()) return item;
      return oNum(-item.as<ONum>()->value);
    }
    // The message shows the value, which needs all of it.
    return deferFailure(PendingKind::Unknown, [&] {
      needWhole(item);
      return oError(std::string("Can't negate ") + oTypeStr(item) + "(" + show(item) + ")");
    });
  });
}

// A fold over one list of operands, the accumulator always the left operand; `empty` for no
// operands, `notList` for an argument that is not a list.
OVal foldOperands(const OVal& v, OVal (*step)(const OVal&, const OVal&), R empty,
                  const char* notList) {
  const std::optional<OKind> k = knownKind(v);
  if (!k) return v;
  const OList* l = v.as<OList>();
  if (!l) return oError(notList);
  if (l->items.empty()) return oNum(empty);
  OVal acc = l->items.front();
  for (std::size_t i = 1; i < l->items.size(); ++i) acc = step(acc, l->items[i]);
  return acc;
}

}  // namespace

ArithmeticBuiltins arithmeticBuiltins() {
  ArithmeticBuiltins b;
  b.add = oFunc([](const OVal& v) { return foldOperands(v, addValues, 0, "Sum takes a list"); });
  b.multiply = oFunc(
      [](const OVal& v) { return foldOperands(v, multiplyValues, 1, "Product takes a list"); });
  b.subtract = builtin2(kAnyValue, kAnyValue, PendingKind::Unknown, subtractValues);
  b.divide = builtin2(kAnyValue, kAnyValue, PendingKind::Unknown, divideValues);
  b.modulo = builtin2(kAnyValue, kAnyValue, PendingKind::Unknown, moduloValues);
  b.negate = builtin1(kAnyValue, PendingKind::Unknown, negateValue);
  return b;
}

}  // namespace sorvane
