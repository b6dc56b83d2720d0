// Script values, syntax trees with their text forms and equality, and the argument grammar.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "sorvane/definitions.hpp"
#include "sorvane/deravuredur/arg_parser.hpp"
#include "sorvane/deravuredur/value.hpp"

namespace sorvane {

// ---- Syntax trees -------------------------------------------------------

struct PatternNode;
struct ExprNode;
struct StatementNode;

// Handles to syntax tree nodes; deep trees are freed, shown and compared without deep
// recursion.
class Pattern : public TreeHandle<PatternNode> {
 public:
  using TreeHandle::TreeHandle;
  template <class Alt, class = decltype(PatternNode(std::declval<Alt>()))>
  Pattern(Alt a)  // NOLINT: each alternative converts implicitly
      : TreeHandle(std::make_shared<const PatternNode>(std::move(a))) {}
};

class Expr : public TreeHandle<ExprNode> {
 public:
  using TreeHandle::TreeHandle;
  template <class Alt, class = decltype(ExprNode(std::declval<Alt>()))>
  Expr(Alt a)  // NOLINT
      : TreeHandle(std::make_shared<const ExprNode>(std::move(a))) {}
};

class Statement : public TreeHandle<StatementNode> {
 public:
  using TreeHandle::TreeHandle;
  template <class Alt, class = decltype(StatementNode(std::declval<Alt>()))>
  Statement(Alt a)  // NOLINT
      : TreeHandle(std::make_shared<const StatementNode>(std::move(a))) {}
};

// A statement with the 1-based line of its first token.
struct StatementI {
  int line = 0;
  Statement statement;
};

// Pattern alternatives.
struct Name {
  std::string name;
};
struct ListP {
  std::vector<Pattern> items;
};
struct Wild {};
// `:@`: a name joined to an inner pattern; no parser builds it.
struct AsPattern {
  std::string name;
  Pattern pattern;
};

// Expression alternatives.
struct Var {
  std::string name;
};
struct LitE {
  OVal value;
};
struct ListE {
  std::vector<Expr> items;
};
struct LamE {
  std::vector<Pattern> params;
  Expr body;
};
// `:$`: application.
struct Apply {
  Expr callee;
  std::vector<Expr> args;
};

// Statement alternatives.
struct Include {
  std::string path;
  bool isInclude;  // false for `use`
};
// `:=`: assignment, also of a function definition.
struct Assign {
  Pattern target;
  Expr value;
};
struct Echo {
  std::vector<Expr> args;
};
struct For {
  Pattern pattern;
  Expr iterated;
  std::vector<StatementI> body;
};
struct If {
  Expr condition;
  std::vector<StatementI> thenBody;
  std::vector<StatementI> elseBody;
};
using ModuleParam = std::pair<std::string, std::optional<Expr>>;
struct NewModule {
  std::string name;
  std::vector<ModuleParam> params;
  std::vector<StatementI> body;
};
using CallArg = std::pair<std::optional<std::string>, Expr>;
struct ModuleCall {
  std::string name;
  std::vector<CallArg> args;
  std::vector<StatementI> children;
};
struct DoNothing {};

struct PatternNode : std::variant<Name, ListP, Wild, AsPattern> {
  using variant::variant;
};
struct ExprNode : std::variant<Var, LitE, ListE, LamE, Apply> {
  using variant::variant;
};
struct StatementNode
    : std::variant<Include, Assign, Echo, For, If, NewModule, ModuleCall, DoNothing> {
  using variant::variant;
};

template <class F>
decltype(auto) visit(F&& f, const Pattern& p) {
  return std::visit(std::forward<F>(f), static_cast<const PatternNode::variant&>(p.node()));
}
template <class F>
decltype(auto) visit(F&& f, const Expr& e) {
  return std::visit(std::forward<F>(f), static_cast<const ExprNode::variant&>(e.node()));
}
template <class F>
decltype(auto) visit(F&& f, const Statement& s) {
  return std::visit(std::forward<F>(f), static_cast<const StatementNode::variant&>(s.node()));
}

// collector: no operand gives symbol applied to [ListE []]; one operand is
// that operand; more give symbol applied to [ListE operands].
Expr collector(const std::string& symbol, std::vector<Expr> operands);

// Text forms, at a precedence (0 alone, 11 as a field).
std::string showsPrec(int prec, const Pattern& p, std::string rest = {});
std::string showsPrec(int prec, const Expr& e, std::string rest = {});
std::string showsPrec(int prec, const Statement& s, std::string rest = {});
std::string showsPrec(int prec, const StatementI& s, std::string rest = {});
std::string show(const Pattern& p);
std::string show(const Expr& e);
std::string show(const Statement& s);
std::string show(const StatementI& s);
std::string showList(const std::vector<Pattern>& ps, std::string rest = {});
std::string showList(const std::vector<Expr>& es, std::string rest = {});
std::string showList(const std::vector<StatementI>& ss, std::string rest = {});

// Structural equality; literals compare by value equality, so a tree holding
// an undefined, error, function, module or object literal is unequal to itself.
bool operator==(const Pattern& a, const Pattern& b);
bool operator==(const Expr& a, const Expr& b);
bool operator==(const Statement& a, const Statement& b);
bool operator==(const StatementI& a, const StatementI& b);
inline bool operator!=(const Pattern& a, const Pattern& b) { return !(a == b); }
inline bool operator!=(const Expr& a, const Expr& b) { return !(a == b); }
inline bool operator!=(const Statement& a, const Statement& b) { return !(a == b); }
inline bool operator!=(const StatementI& a, const StatementI& b) { return !(a == b); }

}  // namespace sorvane
