// The initial name table: every built-in function, operator and module a script can use
// without defining it.
#include "sorvane/deravuredur/default_objects.hpp"

#include <algorithm>
#include <utility>

#include "sorvane/deravuredur/primitives.hpp"

namespace sorvane {

namespace {

// The 17 built-in modules ("sphere" ... "unit"), each as (name, oModule(module function)), in
// the module table's own order.
std::vector<NamedValue> moduleEntries() {
  std::vector<NamedValue> out;
  for (const auto& [name, fn] : primitives()) out.emplace_back(name, oModule(fn));
  return out;
}

std::vector<NamedValue> buildEntries() {
  std::vector<NamedValue> entries = numericBuiltins();
  const auto powAt = std::find_if(entries.begin(), entries.end(),
                                  [](const NamedValue& e) { return e.first == "pow"; });
  const OVal pow = powAt->second;  // "^" is the same value
  for (NamedValue& m : moduleEntries()) entries.push_back(std::move(m));

  const ArithmeticBuiltins a = arithmeticBuiltins();
  const ListBuiltins l = listBuiltins();
  const LogicBuiltins c = logicBuiltins();
  const NamedValue operators[] = {
      {"+", a.add},
      {"sum", a.add},
      {"*", a.multiply},
      {"prod", a.multiply},
      {"/", a.divide},
      {"-", a.subtract},
      {"%", a.modulo},
      {"^", pow},
      {"negate", a.negate},
      {"index", l.index},
      {"splice", l.splice},
      {"<", c.less},
      {">", c.greater},
      {">=", c.greaterEqual},
      {"<=", c.lessEqual},
      {"==", c.equal},
      {"!=", c.notEqual},
      {"?", c.cond},
      {"&&", c.and_},
      {"||", c.or_},
      {"!", c.not_},
      {"list_gen", l.listGen},
      {"++", l.concat},
      {"len", l.len},
      {"str", l.str},
      // Chained comparisons call `all` with the list of the pairwise results.
      {"all", c.all},
  };
  for (const NamedValue& o : operators) entries.push_back(o);
  return entries;
}

}  // namespace

const std::vector<NamedValue>& defaultEntries() {
  static const std::vector<NamedValue> entries = buildEntries();
  return entries;
}

const VarLookup& defaultObjects() {
  static const VarLookup table = [] {
    VarLookup m;
    for (const NamedValue& e : defaultEntries()) m.set(e.first, e.second);
    return m;
  }();
  return table;
}

}  // namespace sorvane
