// The initial name table: its entries, their order, shared values and one-time construction.
#include "sorvane/deravuredur/default_objects.hpp"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace sorvane {
namespace {

// The order matters, because the names are compared with the table one by one. "sign" is listed
// twice on purpose, as the table has two entries for it.
const std::vector<std::string> kFunctions = {
    "pi",   "sin",  "cos",  "tan",   "asin",  "acos",  "atan", "sinh", "cosh",
    "tanh", "abs",  "sign", "floor", "ceil",  "round", "exp",  "ln",   "log",
    "sign", "sqrt", "max",  "min",   "atan2", "pow",   "map"};
const std::vector<std::string> kModules = {
    "sphere",         "cube",       "square",       "cylinder",       "circle", "polygon",
    "union",          "difference", "intersection", "translate",      "scale",  "rotate",
    "linear_extrude", "pack",       "shell",        "rotate_extrude", "unit"};
// Every name here must also stand for a function value, which SharedValues checks.
const std::vector<std::string> kOperators = {
    "+",  "sum", "*",  "prod", "/", "-",  "%",  "^", "negate",   "index", "splice", "<",   ">",
    ">=", "<=",  "==", "!=",   "?", "&&", "||", "!", "list_gen", "++",    "len",    "str", "all"};

TEST(DefaultObjects, EntriesInTableOrder) {
  std::vector<std::string> names;
  for (const NamedValue& e : defaultEntries()) names.push_back(e.first);
  ASSERT_GE(names.size(), kFunctions.size() + kOperators.size());
  // The module count is what remains after the other two groups. The assertion before it keeps
  // this unsigned subtraction from wrapping around.
  const std::size_t modules = names.size() - kFunctions.size() - kOperators.size();
  // The module entries come from the module table; until it is built, none stand there.
  ASSERT_TRUE(modules == 0 || modules == kModules.size()) << modules;
  std::vector<std::string> expected = kFunctions;
  if (modules) expected.insert(expected.end(), kModules.begin(), kModules.end());
  expected.insert(expected.end(), kOperators.begin(), kOperators.end());
  EXPECT_EQ(names, expected);

  // "sign" stands twice: 68 entries and 67 names with every module.
  const std::set<std::string> distinct(names.begin(), names.end());
  // "sign" is the only repeated name, so the distinct names are exactly one fewer than the
  // entries: 25 + 17 + 26 = 68 entries give 67 names.
  EXPECT_EQ(distinct.size(), names.size() - 1);
  EXPECT_EQ(defaultObjects().size(), distinct.size());
  if (modules) {
    EXPECT_EQ(defaultObjects().size(), 67u);
  }
  std::vector<std::string> keys;
  // forEach must visit each name once and in ascending order, the order in which std::set holds
  // them.
  defaultObjects().forEach([&](const std::string& k, const OVal&) { keys.push_back(k); });
  EXPECT_EQ(keys, std::vector<std::string>(distinct.begin(), distinct.end()));
}

TEST(DefaultObjects, SharedValues) {
  // Two names share a value when they lead to the same node, so addresses are compared. The result
  // of find is used unchecked, so a name passed here must be in the table.
  auto node = [](const std::string& name) { return &defaultObjects().find(name)->node(); };
  EXPECT_EQ(node("ln"), node("log"));
  EXPECT_EQ(node("pow"), node("^"));
  EXPECT_EQ(node("+"), node("sum"));
  EXPECT_EQ(node("*"), node("prod"));
  EXPECT_NE(node("sin"), node("cos"));
  const auto& entries = defaultEntries();
  std::vector<const OValNode*> signs;
  for (const NamedValue& e : entries) {
    if (e.first == "sign") signs.push_back(&e.second.node());
  }
  // Both entries for "sign" hold the same node, so it makes no difference which of them the lookup
  // keeps.
  ASSERT_EQ(signs.size(), 2u);
  EXPECT_EQ(signs[0], signs[1]);
  EXPECT_EQ(node("sign"), signs[0]);
  const OVal* pi = defaultObjects().find("pi");
  ASSERT_TRUE(pi && pi->as<ONum>());
  EXPECT_EQ(pi->as<ONum>()->value, 3.141592653589793);
  for (const std::string& name : kOperators) {
    EXPECT_TRUE(defaultObjects().find(name)->as<OFunc>()) << name;
  }
}

TEST(DefaultObjects, BuiltOnceAcrossThreads) {
  std::vector<const VarLookup*> seen(8);
  std::vector<std::thread> threads;
  // Each thread writes only its own slot, and the vector already has its full size, so the threads
  // need no lock. The slots are read after all of them have joined.
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] { seen[i] = &defaultObjects(); });
  }
  for (std::thread& t : threads) t.join();
  for (const VarLookup* m : seen) EXPECT_EQ(m, seen[0]);
}

}  // namespace
}  // namespace sorvane
