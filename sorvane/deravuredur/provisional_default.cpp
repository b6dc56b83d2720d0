// PROVISIONAL name table: a few operators and shapes so that the interpreter
// can run scripts before the built-in functions and modules exist. Delete this
// file when the real table (defaultObjects) lands; it must not stay beside it.
#include <cmath>

#include "sorvane/deravuredur/default.hpp"
#include "sorvane/deravuredur/util/arg_parser.hpp"
#include "sorvane/deravuredur/util/oval.hpp"
#include "sorvane/deravuredur/util/pending.hpp"

namespace sorvane {

namespace {

// Builds the table of names a script starts with: pi, some operators and two shapes. Operators are
// stored as function values of one argument, so those with more operands return a further function
// until all are given. Bad operands mostly come back as error values, and some undecided results
// as pending values, so they pass through later operators like other values. defaultObjects builds
// the table once and shares it.
OVal fn1(std::function<OVal(const OVal&)> f) { return oFunc(std::move(f)); }
OVal fn2(std::function<OVal(const OVal&, const OVal&)> f) {
  // The inner function holds copies of f and a, so it can be called after the first call has
  // returned. For "-", giving 5 and then 3 runs f(5, 3).
  return oFunc([f](const OVal& a) { return oFunc([f, a](const OVal& b) { return f(a, b); }); });
}

// An operand that is already an error is returned unchanged, the left one first, so the original
// message is not buried under a type complaint.
OVal typeError(const std::string& word, const OVal& a, const OVal& b) {
  if (a.as<OError>()) return a;
  if (b.as<OError>()) return b;
  return oError("Can't " + word + " objects of types " + oTypeStr(a) + " and " + oTypeStr(b) +
                ".");
}

// Lists are combined item by item, to any depth, up to the shorter length: [1, 2, 3] plus [10, 20]
// gives [11, 22]. A number with a list is a type error, and a bad pair inside lists puts the error
// at that item.
OVal numeric(const std::string& word, const OVal& a, const OVal& b, R (*op)(R, R)) {
  const ONum* x = a.as<ONum>();
  const ONum* y = b.as<ONum>();
  if (x && y) return oNum(op(x->value, y->value));
  const OList* l = a.as<OList>();
  const OList* m = b.as<OList>();
  if (l && m) {
    std::vector<OVal> out;
    for (std::size_t i = 0; i < std::min(l->items.size(), m->items.size()); ++i) {
      out.push_back(numeric(word, l->items[i], m->items[i], op));
    }
    return oList(std::move(out));
  }
  return typeError(word, a, b);
}

// Works from the left over one list that holds all operands. An empty list gives the unit, 0 for a
// sum and 1 for a product, and a single item is returned as it is.
OVal fold(const OVal& v, const char* notList, R unit, const std::string& word, R (*op)(R, R)) {
  const OList* l = v.as<OList>();
  if (!l) return oError(notList);
  if (l->items.empty()) return oNum(unit);
  OVal acc = l->items.front();
  for (std::size_t i = 1; i < l->items.size(); ++i) acc = numeric(word, acc, l->items[i], op);
  return acc;
}

ArgParser<ModuleAction> shape(bool is3) {
  return sorvane::bind(argument<R>("r"), [is3](const R& r) {
    // The object is made when the action runs, not when the argument is read.
    return pure(ModuleAction([is3, r]() -> std::vector<OVal> {
      if (is3) return {oObj3(make3(Sphere{r}))};
      return {oObj2(make2(Circle{r}))};
    }));
  });
}

VarLookup build() {
  VarLookup m;
  m.set("pi", oNum(3.141592653589793));
  m.set("+", fn1([](const OVal& v) {
          return fold(v, "Sum takes a list", 0, "add", [](R a, R b) { return a + b; });
        }));
  m.set("*", fn1([](const OVal& v) {
          return fold(v, "Product takes a list", 1, "multiply", [](R a, R b) { return a * b; });
        }));
  m.set("-", fn2([](const OVal& a, const OVal& b) {
          return numeric("subtract", a, b, [](R x, R y) { return x - y; });
        }));
  m.set("%", fn2([](const OVal& a, const OVal& b) -> OVal {
          // A pending number stays pending: its value is not needed yet.
          if (auto p = pendingOf(b); p && p->kind == PendingKind::Number) return b;
          // With two pending numbers, the right one has already been returned.
          if (auto p = pendingOf(a); p && p->kind == PendingKind::Number) return a;
          const ONum* x = a.as<ONum>();
          const ONum* y = b.as<ONum>();
          if (!x || !y) return typeError("modulo", a, b);
          // Both operands are floored, so a divisor of 0.5 counts as zero.
          R n = std::floor(y->value);
          if (n == 0) return oPending("divide by zero", PendingKind::Number);
          R r = std::fmod(std::floor(x->value), n);
          // fmod takes the sign of the dividend, and this moves the result to the divisor's sign:
          // -7 and 3 give -1, then 2.
          if (r != 0 && ((r < 0) != (n < 0))) r += n;
          // Adding zero turns a negative zero, as from -6 and 3, into plain zero.
          return oNum(r + 0.0);
        }));
  m.set("negate", fn1([](const OVal& v) -> OVal {
          if (const ONum* x = v.as<ONum>()) return oNum(-x->value);
          return oError("Can't negate " + oTypeStr(v) + "(" + show(v) + ")");
        }));
  m.set("index", fn2([](const OVal& a, const OVal& b) -> OVal {
          const OList* l = a.as<OList>();
          const ONum* n = b.as<ONum>();
          if (!l || !n) return typeError("index", a, b);
          // A fractional position is rounded down, so 1.9 picks item 1. A position past the end is
          // an error, but a negative one is pending.
          R i = std::floor(n->value);
          if (i >= static_cast<R>(l->items.size())) return oError("List accessd out of bounds");
          if (i < 0) return oPending("negative index");
          return l->items[static_cast<std::size_t>(i)];
        }));
  m.set("==", fn2([](const OVal& a, const OVal& b) {
          needWhole(a);
          needWhole(b);
          return oBool(a == b);
        }));
  m.set("<", toOObj(std::function<std::function<bool(R)>(R)>(
                 [](R a) { return std::function<bool(R)>([a](R b) { return a < b; }); })));
  m.set("!", toOObj(std::function<bool(bool)>([](bool b) { return !b; })));
  // Takes the condition, then the two results, which are both already values by then. Only a
  // boolean is accepted, so a number does not count as true.
  m.set("?", fn1([](const OVal& c) {
          return fn2([c](const OVal& a, const OVal& b) -> OVal {
            const OBool* x = c.as<OBool>();
            if (!x) return oError("bad input type");
            return x->value ? a : b;
          });
        }));
  m.set("list_gen", fn1([](const OVal& v) -> OVal {
          auto xs = fromOObj<std::vector<R>>(v);
          if (!xs) return oError("bad input type");
          if (xs->size() != 2) return oUndefined();
          std::vector<OVal> out;
          // Steps over the whole numbers within the bounds: [1.5, 4.2] gives 2, 3, 4, and a start
          // above the end gives an empty list.
          for (R x = std::ceil((*xs)[0]); x <= std::floor((*xs)[1]); x += 1) out.push_back(oNum(x));
          return oList(std::move(out));
        }));
  // The child values are ignored.
  m.set("sphere", oModule([](const std::vector<OVal>&) { return shape(true); }));
  m.set("circle", oModule([](const std::vector<OVal>&) { return shape(false); }));
  return m;
}

}  // namespace

const VarLookup& defaultObjects() {
  static const VarLookup table = build();
  return table;
}

}  // namespace sorvane
