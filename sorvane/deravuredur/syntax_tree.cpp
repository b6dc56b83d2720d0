// Syntax trees: collector, text forms and equality, all without deep recursion.
#include <string>
#include <utility>
#include <vector>

#include "sorvane/deravuredur/definitions.hpp"

namespace sorvane {

// Builds operator calls from operand lists, writes trees as constructor text and compares trees.
// The show functions give a root to Printer, which replaces one node at a time by its pieces on an
// explicit stack, and the equality operators give a root pair to Comparer, which works through
// stacks of pairs still to check. Both keep bare pointers into the caller's trees, so those must
// stay alive and unchanged until the run ends. collector returns a single operand unwrapped;
// otherwise it passes all operands as one list argument, so a + b applies "+" to [a, b].
Expr collector(const std::string& symbol, std::vector<Expr> operands) {
  if (operands.size() == 1) return std::move(operands[0]);
  return Apply{Var{symbol}, {ListE{std::move(operands)}}};
}

namespace {

// A node printed at 11 gets parentheses in prefix and in infix form, at 10 only in infix form, and
// at 0 in neither. Var "f" therefore stands bare as a callee at 10 but is wrapped as the body of a
// LamE at 11.
constexpr int kFieldPrec = 11;
constexpr int kOpPrec = 10;

// One piece of pending output: literal text, or a node at a precedence.
struct Task {
  // The kind decides which members count: text for kText, owned for kOwnedText, ptr for the
  // others. It must agree with the type ptr was taken from, because step casts back on its word
  // alone. The precedence is used for patterns, expressions and statements.
  enum Kind { kText, kOwnedText, kQuoted, kPattern, kExpr, kStatement, kStatementI, kValue } kind;
  int prec = 0;
  const void* ptr = nullptr;
  const char* text = nullptr;
  std::string owned;
};

class Printer {
 public:
  explicit Printer(std::string& out) : out_(out) {}

  void run(Task first) {
    stack_.push_back(std::move(first));
    while (!stack_.empty()) {
      // The task is moved out and popped before it is expanded, since the expansion pushes onto
      // the same stack and may move its storage.
      Task t = std::move(stack_.back());
      stack_.pop_back();
      step(t);
    }
  }

 private:
  // Pieces are gathered in reading order, then pushed in reverse.
  struct Seq {
    std::vector<Task> items;
    // Only the pointer is kept, so the text must outlive the run, as a string literal does.
    // Strings made on the spot go through owned.
    Seq& text(const char* s) { return items.push_back({Task::kText, 0, nullptr, s, {}}), *this; }
    Seq& owned(std::string s) {
      return items.push_back({Task::kOwnedText, 0, nullptr, nullptr, std::move(s)}), *this;
    }
    // Stores the address of the string, so it has to be one inside the tree and not a temporary.
    Seq& quoted(const std::string& s) {
      return items.push_back({Task::kQuoted, 0, &s, nullptr, {}}), *this;
    }
    Seq& pat(const Pattern& p, int prec) {
      return items.push_back({Task::kPattern, prec, &p, nullptr, {}}), *this;
    }
    Seq& expr(const Expr& e, int prec) {
      return items.push_back({Task::kExpr, prec, &e, nullptr, {}}), *this;
    }
    Seq& stmt(const Statement& s, int prec) {
      return items.push_back({Task::kStatement, prec, &s, nullptr, {}}), *this;
    }
    Seq& stmtI(const StatementI& s, int prec) {
      return items.push_back({Task::kStatementI, prec, &s, nullptr, {}}), *this;
    }
    Seq& value(const OVal& v) { return items.push_back({Task::kValue, 0, &v, nullptr, {}}), *this; }
    Seq& boolean(bool b) { return text(b ? "True" : "False"); }
    // Items are separated by a comma without a space, and an empty vector gives "[]". The callback
    // chooses how an item is queued; the brackets already set items apart, so the callers here
    // print nodes in them at precedence 0.
    template <class T, class F>
    Seq& list(const std::vector<T>& xs, F each) {
      text("[");
      for (std::size_t i = 0; i < xs.size(); ++i) {
        if (i) text(",");
        each(*this, xs[i]);
      }
      return text("]");
    }
    Seq& pats(const std::vector<Pattern>& ps) {
      return list(ps, [](Seq& s, const Pattern& p) { s.pat(p, 0); });
    }
    Seq& exprs(const std::vector<Expr>& es) {
      return list(es, [](Seq& s, const Expr& e) { s.expr(e, 0); });
    }
    Seq& stmts(const std::vector<StatementI>& ss) {
      return list(ss, [](Seq& s, const StatementI& x) { s.stmtI(x, 0); });
    }
  };

  void push(Seq& s) {
    // The first piece ends on top of the stack. A child is thus written out in full before the
    // piece that follows it, such as a closing parenthesis. Counting down before use also copes
    // with an empty sequence.
    for (std::size_t i = s.items.size(); i-- > 0;) stack_.push_back(std::move(s.items[i]));
  }

  // A prefix constructor: "Name " and its fields, in parentheses at 11 and up.
  static Seq prefix(int prec, const char* ctor) {
    // Writes the opening parenthesis only. The caller has to end with close, using the same
    // precedence and kFieldPrec, to keep the parentheses paired.
    Seq s;
    if (prec >= kFieldPrec) s.text("(");
    s.text(ctor);
    return s;
  }
  // The limit is 11 for prefix forms and 10 for infix forms, and must be the one the opening
  // parenthesis was decided by.
  static void close(Seq& s, int prec, int limit) {
    if (prec >= limit) s.text(")");
  }

  // Text, strings and literal values are appended at once. Nodes write nothing themselves: they
  // push their pieces, which later steps write.
  void step(const Task& t) {
    switch (t.kind) {
      case Task::kText:
        out_ += t.text;
        return;
      case Task::kOwnedText:
        out_ += t.owned;
        return;
      case Task::kQuoted:
        out_ += quotedUtf8(*static_cast<const std::string*>(t.ptr));
        return;
      case Task::kValue:
        appendShow(out_, *static_cast<const OVal*>(t.ptr));
        return;
      case Task::kPattern:
        return pattern(*static_cast<const Pattern*>(t.ptr), t.prec);
      case Task::kExpr:
        return expr(*static_cast<const Expr*>(t.ptr), t.prec);
      case Task::kStatement:
        return statement(*static_cast<const Statement*>(t.ptr), t.prec);
      case Task::kStatementI: {
        const auto& si = *static_cast<const StatementI*>(t.ptr);
        Seq s = prefix(t.prec, "StatementI ");
        // A negative line number is wrapped, as in "StatementI (-3) ", because it stands as a
        // constructor field.
        if (si.line < 0) {
          s.text("(").owned(std::to_string(si.line)).text(")");
        } else {
          s.owned(std::to_string(si.line));
        }
        s.text(" ").stmt(si.statement, kFieldPrec);
        close(s, t.prec, kFieldPrec);
        return push(s);
      }
    }
  }

  // A ListP of Name "x" and Wild at precedence 0 comes out as ListP [Name "x",Wild].
  void pattern(const Pattern& p, int prec) {
    Seq s;
    visit(
        [&](const auto& a) {
          using A = std::decay_t<decltype(a)>;
          if constexpr (std::is_same_v<A, Name>) {
            s = prefix(prec, "Name ");
            s.quoted(a.name);
            close(s, prec, kFieldPrec);
          } else if constexpr (std::is_same_v<A, ListP>) {
            s = prefix(prec, "ListP ");
            s.pats(a.items);
            close(s, prec, kFieldPrec);
          } else if constexpr (std::is_same_v<A, Wild>) {
            // A constructor without fields needs no parentheses at any precedence.
            s.text("Wild");
          } else {
            // What is left is the infix form. Its inner pattern is printed at 10, so another infix
            // pattern inside it is wrapped while a Name is not.
            if (prec >= kOpPrec) s.text("(");
            s.quoted(a.name).text(" :@ ").pat(a.pattern, kOpPrec);
            close(s, prec, kOpPrec);
          }
        },
        p);
    push(s);
  }

  void expr(const Expr& e, int prec) {
    Seq s;
    visit(
        [&](const auto& a) {
          using A = std::decay_t<decltype(a)>;
          if constexpr (std::is_same_v<A, Var>) {
            s = prefix(prec, "Var ");
            s.quoted(a.name);
            close(s, prec, kFieldPrec);
          } else if constexpr (std::is_same_v<A, LitE>) {
            s = prefix(prec, "LitE ");
            s.value(a.value);
            close(s, prec, kFieldPrec);
          } else if constexpr (std::is_same_v<A, ListE>) {
            s = prefix(prec, "ListE ");
            s.exprs(a.items);
            close(s, prec, kFieldPrec);
          } else if constexpr (std::is_same_v<A, LamE>) {
            s = prefix(prec, "LamE ");
            // The body is a field after the parameter list, so it is printed at 11 and anything
            // with fields of its own is wrapped.
            s.pats(a.params).text(" ").expr(a.body, kFieldPrec);
            close(s, prec, kFieldPrec);
          } else {
            if (prec >= kOpPrec) s.text("(");
            // The callee is printed at 10, so a call of a call reads (Var "f" :$ []) :$ []. The
            // arguments stand in brackets and need no wrapping.
            s.expr(a.callee, kOpPrec).text(" :$ ").exprs(a.args);
            close(s, prec, kOpPrec);
          }
        },
        e);
    push(s);
  }

  void statement(const Statement& st, int prec) {
    Seq s;
    visit(
        [&](const auto& a) {
          using A = std::decay_t<decltype(a)>;
          if constexpr (std::is_same_v<A, Include>) {
            s = prefix(prec, "Include ");
            s.quoted(a.path).text(" ").boolean(a.isInclude);
          } else if constexpr (std::is_same_v<A, Assign>) {
            // This is the one infix statement. It opens and closes at 10 and leaves the visitor
            // early, so that the shared close at 11 does not add a second parenthesis; the pieces
            // are still pushed after the visit.
            if (prec >= kOpPrec) s.text("(");
            s.pat(a.target, kOpPrec).text(" := ").expr(a.value, kOpPrec);
            close(s, prec, kOpPrec);
            return;
          } else if constexpr (std::is_same_v<A, Echo>) {
            s = prefix(prec, "Echo ");
            s.exprs(a.args);
          } else if constexpr (std::is_same_v<A, For>) {
            s = prefix(prec, "For ");
            s.pat(a.pattern, kFieldPrec).text(" ").expr(a.iterated, kFieldPrec).text(" ");
            s.stmts(a.body);
          } else if constexpr (std::is_same_v<A, If>) {
            s = prefix(prec, "If ");
            s.expr(a.condition, kFieldPrec).text(" ").stmts(a.thenBody).text(" ");
            s.stmts(a.elseBody);
          } else if constexpr (std::is_same_v<A, NewModule>) {
            s = prefix(prec, "NewModule ");
            s.quoted(a.name).text(" ");
            // Each parameter prints as a pair. A default is the field of "Just" and so is printed
            // at 11: ("r",Just (Var "x")) with one, ("r",Nothing) without.
            s.list(a.params, [](Seq& q, const ModuleParam& p) {
              q.text("(").quoted(p.first).text(",");
              if (p.second) {
                q.text("Just ").expr(*p.second, kFieldPrec);
              } else {
                q.text("Nothing");
              }
              q.text(")");
            });
            s.text(" ").stmts(a.body);
          } else if constexpr (std::is_same_v<A, ModuleCall>) {
            s = prefix(prec, "ModuleCall ");
            s.quoted(a.name).text(" ");
            // Here the name is the optional half. The expression is a whole member of the pair, so
            // it is printed at 0: (Just "r",Var "x").
            s.list(a.args, [](Seq& q, const CallArg& p) {
              q.text("(");
              if (p.first) {
                q.text("Just ").quoted(*p.first);
              } else {
                q.text("Nothing");
              }
              q.text(",").expr(p.second, 0).text(")");
            });
            s.text(" ").stmts(a.children);
          } else {
            s.text("DoNothing");
            return;
          }
          close(s, prec, kFieldPrec);
        },
        st);
    push(s);
  }

  std::string& out_;
  std::vector<Task> stack_;
};

// The rest is appended after the finished node, outside any parentheses, so a caller can put this
// text in front of its own.
template <class T>
std::string showWith(Task::Kind kind, int prec, const T& x, std::string rest) {
  std::string out;
  Printer(out).run({kind, prec, &x, nullptr, {}});
  out += rest;
  return out;
}

// Each item gets a run of its own at precedence 0, all appending to the same string, so only one
// item's pieces are pending at a time.
template <class T>
std::string showListWith(Task::Kind kind, const std::vector<T>& xs, std::string rest) {
  std::string out = "[";
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (i) out.push_back(',');
    Printer(out).run({kind, 0, &xs[i], nullptr, {}});
  }
  out.push_back(']');
  out += rest;
  return out;
}

}  // namespace

std::string showsPrec(int prec, const Pattern& p, std::string rest) {
  return showWith(Task::kPattern, prec, p, std::move(rest));
}
std::string showsPrec(int prec, const Expr& e, std::string rest) {
  return showWith(Task::kExpr, prec, e, std::move(rest));
}
std::string showsPrec(int prec, const Statement& s, std::string rest) {
  return showWith(Task::kStatement, prec, s, std::move(rest));
}
std::string showsPrec(int prec, const StatementI& s, std::string rest) {
  return showWith(Task::kStatementI, prec, s, std::move(rest));
}
std::string show(const Pattern& p) { return showsPrec(0, p); }
std::string show(const Expr& e) { return showsPrec(0, e); }
std::string show(const Statement& s) { return showsPrec(0, s); }
std::string show(const StatementI& s) { return showsPrec(0, s); }
std::string showList(const std::vector<Pattern>& ps, std::string rest) {
  return showListWith(Task::kPattern, ps, std::move(rest));
}
std::string showList(const std::vector<Expr>& es, std::string rest) {
  return showListWith(Task::kExpr, es, std::move(rest));
}
std::string showList(const std::vector<StatementI>& ss, std::string rest) {
  return showListWith(Task::kStatementI, ss, std::move(rest));
}

// ---- Equality -------------------------------------------------------------

namespace {

// Pairs of nodes still to compare; a mismatch anywhere ends the walk.
class Comparer {
 public:
  // Takes statements first, then expressions, then patterns. The order does not change the result,
  // because equality needs every pair to match and the first mismatch ends the run.
  bool run() {
    while (!pats_.empty() || !exprs_.empty() || !stmts_.empty()) {
      if (!stmts_.empty()) {
        // The two pointers are copied out before the pop, as the comparison may push new pairs
        // onto this stack.
        auto [a, b] = stmts_.back();
        stmts_.pop_back();
        if (!statement(*a, *b)) return false;
      } else if (!exprs_.empty()) {
        auto [a, b] = exprs_.back();
        exprs_.pop_back();
        if (!expr(*a, *b)) return false;
      } else {
        auto [a, b] = pats_.back();
        pats_.pop_back();
        if (!pattern(*a, *b)) return false;
      }
    }
    return true;
  }
  void add(const Pattern& a, const Pattern& b) { pats_.push_back({&a, &b}); }
  void add(const Expr& a, const Expr& b) { exprs_.push_back({&a, &b}); }
  void add(const Statement& a, const Statement& b) { stmts_.push_back({&a, &b}); }
  // Line numbers take part, so the same statements one line further down are not equal. The
  // lengths are compared first, which keeps the index valid for both vectors.
  bool addStmts(const std::vector<StatementI>& a, const std::vector<StatementI>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i].line != b[i].line) return false;
      add(a[i].statement, b[i].statement);
    }
    return true;
  }
  // Queues the items in pairs without comparing them; only a difference in length is reported at
  // once.
  template <class T>
  bool addAll(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) add(a[i], b[i]);
    return true;
  }

 private:
  // True means that no difference was found in this node itself, since its children are only
  // queued. The same holds for the expression and statement forms.
  bool pattern(const Pattern& x, const Pattern& y) {
    // Equal indexes mean that both sides hold the same alternative, so the pointers taken from y
    // below are not null.
    if (x.index() != y.index()) return false;
    if (const auto* a = x.as<Name>()) return a->name == y.as<Name>()->name;
    if (const auto* a = x.as<ListP>()) return addAll(a->items, y.as<ListP>()->items);
    if (x.as<Wild>()) return true;
    const auto* a = x.as<AsPattern>();
    const auto* b = y.as<AsPattern>();
    if (a->name != b->name) return false;
    add(a->pattern, b->pattern);
    return true;
  }

  bool expr(const Expr& x, const Expr& y) {
    if (x.index() != y.index()) return false;
    if (const auto* a = x.as<Var>()) return a->name == y.as<Var>()->name;
    // Literals are settled here by the equality of their values instead of being queued.
    if (const auto* a = x.as<LitE>()) return a->value == y.as<LitE>()->value;
    if (const auto* a = x.as<ListE>()) return addAll(a->items, y.as<ListE>()->items);
    if (const auto* a = x.as<LamE>()) {
      const auto* b = y.as<LamE>();
      // Returning with pairs still queued is fine, since a false result ends the whole run.
      if (!addAll(a->params, b->params)) return false;
      add(a->body, b->body);
      return true;
    }
    const auto* a = x.as<Apply>();
    const auto* b = y.as<Apply>();
    add(a->callee, b->callee);
    return addAll(a->args, b->args);
  }

  bool statement(const Statement& x, const Statement& y) {
    if (x.index() != y.index()) return false;
    if (const auto* a = x.as<Include>()) {
      const auto* b = y.as<Include>();
      return a->path == b->path && a->isInclude == b->isInclude;
    }
    if (const auto* a = x.as<Assign>()) {
      const auto* b = y.as<Assign>();
      add(a->target, b->target);
      add(a->value, b->value);
      return true;
    }
    if (const auto* a = x.as<Echo>()) return addAll(a->args, y.as<Echo>()->args);
    if (const auto* a = x.as<For>()) {
      const auto* b = y.as<For>();
      add(a->pattern, b->pattern);
      add(a->iterated, b->iterated);
      return addStmts(a->body, b->body);
    }
    if (const auto* a = x.as<If>()) {
      const auto* b = y.as<If>();
      add(a->condition, b->condition);
      return addStmts(a->thenBody, b->thenBody) && addStmts(a->elseBody, b->elseBody);
    }
    if (const auto* a = x.as<NewModule>()) {
      const auto* b = y.as<NewModule>();
      if (a->name != b->name || a->params.size() != b->params.size()) return false;
      for (std::size_t i = 0; i < a->params.size(); ++i) {
        const auto& [na, da] = a->params[i];
        const auto& [nb, db] = b->params[i];
        // A default on one side only is a difference. Past this test both sides have one or
        // neither has, so both can be read when the first is present.
        if (na != nb || da.has_value() != db.has_value()) return false;
        if (da) add(*da, *db);
      }
      return addStmts(a->body, b->body);
    }
    if (const auto* a = x.as<ModuleCall>()) {
      const auto* b = y.as<ModuleCall>();
      if (a->name != b->name || a->args.size() != b->args.size()) return false;
      for (std::size_t i = 0; i < a->args.size(); ++i) {
        // An argument without a name equals only another without one: cube(1) and cube(r = 1)
        // differ. Arguments are matched by position, so the same named arguments in another order
        // differ too.
        if (a->args[i].first != b->args[i].first) return false;
        add(a->args[i].second, b->args[i].second);
      }
      return addStmts(a->children, b->children);
    }
    return true;  // DoNothing
  }

  // Pairs found equal so far but with children left to check; the trees are equal once all three
  // stacks are empty.
  std::vector<std::pair<const Pattern*, const Pattern*>> pats_;
  std::vector<std::pair<const Expr*, const Expr*>> exprs_;
  std::vector<std::pair<const Statement*, const Statement*>> stmts_;
};

}  // namespace

bool operator==(const Pattern& a, const Pattern& b) {
  Comparer c;
  c.add(a, b);
  return c.run();
}
bool operator==(const Expr& a, const Expr& b) {
  Comparer c;
  c.add(a, b);
  return c.run();
}
bool operator==(const Statement& a, const Statement& b) {
  Comparer c;
  c.add(a, b);
  return c.run();
}
bool operator==(const StatementI& a, const StatementI& b) {
  // The cheap line test comes first and can spare the walk through the statement.
  if (a.line != b.line) return false;
  return a.statement == b.statement;
}

}  // namespace sorvane
