/// @file
/// Script values, syntax trees with their text forms and equality, and the argument grammar.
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

/// A pattern of the script: what an assignment, a `for` or a function's parameters bind.
/// Syntax tree handles share their nodes; deep trees are freed, shown and compared without deep
/// recursion.
class Pattern : public TreeHandle<PatternNode> {
 public:
  using TreeHandle::TreeHandle;
  /// A pattern of one alternative, such as Name{"x"}.
  template <class Alt, class = decltype(PatternNode(std::declval<Alt>()))>
  Pattern(Alt a)  // NOLINT: each alternative converts implicitly
      : TreeHandle(std::make_shared<const PatternNode>(std::move(a))) {}
};

/// An expression of the script.
class Expr : public TreeHandle<ExprNode> {
 public:
  using TreeHandle::TreeHandle;
  /// An expression of one alternative, such as Var{"x"}.
  template <class Alt, class = decltype(ExprNode(std::declval<Alt>()))>
  Expr(Alt a)  // NOLINT
      : TreeHandle(std::make_shared<const ExprNode>(std::move(a))) {}
};

/// A statement of the script.
class Statement : public TreeHandle<StatementNode> {
 public:
  using TreeHandle::TreeHandle;
  /// A statement of one alternative, such as Echo{...}.
  template <class Alt, class = decltype(StatementNode(std::declval<Alt>()))>
  Statement(Alt a)  // NOLINT
      : TreeHandle(std::make_shared<const StatementNode>(std::move(a))) {}
};

/// A statement with the line it starts on.
struct StatementI {
  int line = 0;         ///< The 1-based line of the statement's first token.
  Statement statement;  ///< The statement.
};

/// A pattern that binds one name.
struct Name {
  std::string name;  ///< The name.
};
/// A pattern that takes a list apart, item by item.
struct ListP {
  std::vector<Pattern> items;  ///< The patterns of the items.
};
/// A pattern that matches anything and binds nothing (`_`).
struct Wild {};
/// A name bound to the whole value and an inner pattern matched against it; no parser builds
/// it.
struct AsPattern {
  std::string name;  ///< The name bound to the whole value.
  Pattern pattern;   ///< The inner pattern.
};

/// A name read.
struct Var {
  std::string name;  ///< The name.
};
/// A literal value.
struct LitE {
  OVal value;  ///< The value.
};
/// A list written out, `[a, b]`.
struct ListE {
  std::vector<Expr> items;  ///< The items.
};
/// A function: parameters and body.
struct LamE {
  std::vector<Pattern> params;  ///< The parameters.
  Expr body;                    ///< The body.
};
/// A call, operators included (an operator is a call of its symbol).
struct Apply {
  Expr callee;             ///< What is called.
  std::vector<Expr> args;  ///< The arguments.
};

/// An `include <path>` or `use <path>` statement.
struct Include {
  std::string path;  ///< The path as written.
  bool isInclude;    ///< True for `include`, false for `use`.
};
/// An assignment `target = value;`, also of a function definition.
struct Assign {
  Pattern target;  ///< What is assigned.
  Expr value;      ///< The value.
};
/// An `echo(...)` statement.
struct Echo {
  std::vector<Expr> args;  ///< What is echoed.
};
/// A `for (pattern = iterated) body` loop.
struct For {
  Pattern pattern;               ///< The loop variable.
  Expr iterated;                 ///< The list or range iterated.
  std::vector<StatementI> body;  ///< The statements run for each item.
};
/// An `if (condition) ... else ...` statement.
struct If {
  Expr condition;                    ///< The condition.
  std::vector<StatementI> thenBody;  ///< Run when the condition is true.
  std::vector<StatementI> elseBody;  ///< Run when the condition is false.
};
/// A module parameter: its name and default, if any.
using ModuleParam = std::pair<std::string, std::optional<Expr>>;
/// A `module name(params) { body }` definition.
struct NewModule {
  std::string name;                 ///< The module's name.
  std::vector<ModuleParam> params;  ///< The parameters.
  std::vector<StatementI> body;     ///< The statements.
};
/// A module call argument: its name if given as `name = value`, and its value.
using CallArg = std::pair<std::optional<std::string>, Expr>;
/// A module call `name(args) children`.
struct ModuleCall {
  std::string name;                  ///< The module called.
  std::vector<CallArg> args;         ///< The arguments.
  std::vector<StatementI> children;  ///< The statements the module is applied to.
};
/// An empty statement, `;`.
struct DoNothing {};

/// The alternatives of a pattern.
struct PatternNode : std::variant<Name, ListP, Wild, AsPattern> {
  using variant::variant;
};
/// The alternatives of an expression.
struct ExprNode : std::variant<Var, LitE, ListE, LamE, Apply> {
  using variant::variant;
};
/// The alternatives of a statement.
struct StatementNode
    : std::variant<Include, Assign, Echo, For, If, NewModule, ModuleCall, DoNothing> {
  using variant::variant;
};

/// Calls f with the alternative of the pattern, expression or statement, as std::visit does.
/// @{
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

/// @}
/// How the parser builds operators of any number of operands: no operand gives symbol applied
/// to [ListE []]; one operand is that operand; more give symbol applied to [ListE operands].
Expr collector(const std::string& symbol, std::vector<Expr> operands);

/// The tree's text form, as a constructor expression: in parentheses when prec is above 10 (use
/// 0 for text alone and 11 for a field), followed by `rest`; show is showsPrec(0, x); showList
/// is the list "[a,b]".
/// @{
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

/// @}
/// Structural equality; literals compare as the script's `==` does, so a tree holding an
/// undefined, error, function, module or object literal is unequal to itself.
/// @{
bool operator==(const Pattern& a, const Pattern& b);
bool operator==(const Expr& a, const Expr& b);
bool operator==(const Statement& a, const Statement& b);
bool operator==(const StatementI& a, const StatementI& b);
inline bool operator!=(const Pattern& a, const Pattern& b) { return !(a == b); }
inline bool operator!=(const Expr& a, const Expr& b) { return !(a == b); }
inline bool operator!=(const Statement& a, const Statement& b) { return !(a == b); }
inline bool operator!=(const StatementI& a, const StatementI& b) { return !(a == b); }

/// @}
}  // namespace sorvane
