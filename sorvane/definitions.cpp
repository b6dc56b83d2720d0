// Text forms of the 2D and 3D object trees: one rule for every alternative.
#include "sorvane/definitions.hpp"

#include <cmath>

#include "sorvane/number_styles.hpp"

namespace sorvane {
namespace {

// Turns an object tree into constructor-style text, with fields separated by spaces and nested
// nodes in parentheses. The public functions all reach appendShowIter, which keeps the unwritten
// remainder of the text on a stack. For each node it calls showNode, which uses Alt to split that
// node into literal text and pointers to its children; a child is split in turn only when it is
// popped. The small append helpers write numbers, points and lists of points straight into the
// text. Functions held in a node have no readable form, so fixed placeholders stand for them.
constexpr int kFieldPrec = 11;

// Puts a negative number in parentheses where it stands as a field, so that its minus sign cannot
// read as a subtraction: -2 is wrapped at precedence 11 but bare at 0. Testing the sign bit makes
// -0.0 count as negative, and NaN is excluded because its sign bit may be set too.
void appendNumber(std::string& out, int prec, R x) {
  if (!std::isnan(x) && std::signbit(x)) {
    const bool paren = prec > 6;
    if (paren) out += '(';
    out += showDouble(x);
    if (paren) out += ')';
    return;
  }
  out += showDouble(x);
}

// Coordinates are written at precedence 0, because the commas and brackets already delimit them; a
// negative one stays bare.
void appendPair(std::string& out, R2 p) {
  out += '(';
  appendNumber(out, 0, p.x);
  out += ',';
  appendNumber(out, 0, p.y);
  out += ')';
}

void appendTriple(std::string& out, R3 p) {
  out += '(';
  appendNumber(out, 0, p.x);
  out += ',';
  appendNumber(out, 0, p.y);
  out += ',';
  appendNumber(out, 0, p.z);
  out += ')';
}

void appendPoints(std::string& out, const std::vector<R2>& ps) {
  out += '[';
  for (std::size_t i = 0; i < ps.size(); ++i) {
    if (i) out += ',';
    appendPair(out, ps[i]);
  }
  out += ']';
}

// Serves showList only. Each element is a complete appendShow run at precedence 0, while lists
// inside a node go through Alt::list so that their elements join the work list.
template <class Obj>
void appendObjList(std::string& out, const std::vector<Obj>& os) {
  out += '[';
  for (std::size_t i = 0; i < os.size(); ++i) {
    if (i) out += ',';
    appendShow(out, 0, os[i]);
  }
  out += ']';
}

// Two trees that differ only in the functions they hold give the same text.
constexpr const char* kFnRR = "<function \u211D>";
constexpr const char* kFnRR2 = "<expand \u211D -> \u211D2>";
constexpr const char* kFnR2R = "<collapse \u211D2 -> \u211D>";
constexpr const char* kFnR3R = "<collapse \u211D3 -> \u211D>";

// Optional or either value: "Just x" / "Left x" / "Right f", parenthesised as a field.
template <class F>
void appendWrapped(std::string& out, const char* tag, F body) {
  out += '(';
  out += tag;
  body();
  out += ')';
}

// A present function gives "(Just placeholder)"; the single word Nothing needs no parentheses.
void appendOptFn(std::string& out, bool present, const char* placeholder) {
  if (!present) {
    out += "Nothing";
    return;
  }
  appendWrapped(out, "Just ", [&] { out += placeholder; });
}

// The text form of one node, as literal texts and the children still to be written in
// between. Children are written from a work list, so trees of any depth are shown on a bounded
// stack.
struct Piece {
  // Written only when both pointers are null; a piece is either text or one child.
  std::string text;
  // Points at a handle inside the parent node and does not own it, so the root must stay alive
  // until the text is finished.
  const SymbolicObj2* obj2 = nullptr;
  const SymbolicObj3* obj3 = nullptr;
  int prec = 0;
};

struct Pieces {
  std::string text;  // the literal text since the last child
  std::vector<Piece> list;

  // Closes the current literal text as a piece, so that whatever is added next comes after it.
  // Empty text adds no piece. The clear is needed because a moved-from string has unspecified
  // contents.
  void flush() {
    if (!text.empty()) list.push_back({std::move(text)});
    text.clear();
  }
  void child(int prec, const SymbolicObj2& o) {
    flush();
    list.push_back({{}, &o, nullptr, prec});
  }
  void child(int prec, const SymbolicObj3& o) {
    flush();
    list.push_back({{}, nullptr, &o, prec});
  }
};

// Opens the alternative's text: "(" at field precedence, then the name text.
struct Alt {
  Pieces& pieces;
  // The same string that showNode calls out, so text written by a with() callback lands in field
  // order. A flush empties the string but leaves the reference valid.
  std::string& out;
  bool paren;
  Alt(Pieces& p, int prec, const char* name) : pieces(p), out(p.text), paren(prec >= kFieldPrec) {
    if (paren) out += '(';
    out += name;
  }
  // Alt is used as a temporary, so this runs at the end of the full expression, after every
  // chained field. The closing parenthesis therefore follows the last child.
  ~Alt() {
    if (paren) out += ')';
  }
  // The comma operator fixes the order: separator first, then the value, then the reference for
  // chaining.
  Alt& num(R x) { return sep(), appendNumber(out, kFieldPrec, x), *this; }
  Alt& pair(R2 p) { return sep(), appendPair(out, p), *this; }
  Alt& triple(R3 p) { return sep(), appendTriple(out, p), *this; }
  Alt& points(const std::vector<R2>& ps) { return sep(), appendPoints(out, ps), *this; }
  // Elements get precedence 0, since the brackets delimit them. Two elements give the text up to
  // "[", a child, ",", and a child; the "]" starts the text that follows.
  template <class Obj>
  Alt& list(const std::vector<Obj>& os) {
    sep();
    out += '[';
    for (std::size_t i = 0; i < os.size(); ++i) {
      if (i) out += ',';
      pieces.child(0, os[i]);
    }
    out += ']';
    return *this;
  }
  // Children are queued at field precedence, so a nested node comes out in parentheses, as in
  // "Complement2 (Circle r)".
  template <class Obj>
  Alt& obj(const Obj& o) {
    return sep(), pieces.child(kFieldPrec, o), *this;
  }
  Alt& raw(const std::string& s) { return sep(), out += s, *this; }
  // Counts as one field, however much the callback writes to out.
  template <class F>
  Alt& with(F f) {
    return sep(), f(), *this;
  }

 private:
  // The name text already ends in a space, so the first field adds none.
  bool first = true;
  void sep() {
    if (!first) out += ' ';
    first = false;
  }
};

void showNode(Pieces& pieces, int prec, const SymbolicObj2& o);
void showNode(Pieces& pieces, int prec, const SymbolicObj3& o);

// For a Translate2 around a Circle at precedence 0, the first expansion leaves the text
// "Translate2 (x,y) " and one child. The text is popped and written, then the child is popped and
// expands to "(Circle r)", which is written next.
template <class Obj>
void appendShowIter(std::string& out, int prec, const Obj& root) {
  std::vector<Piece> todo;  // the rest of the text, its next piece last
  Pieces pieces;
  auto expand = [&](int p, const auto& o) {
    showNode(pieces, p, o);
    pieces.flush();
    // Pushed in reverse, so the node's first piece ends on top and is written before its later
    // pieces and before anything already waiting.
    for (auto it = pieces.list.rbegin(); it != pieces.list.rend(); ++it)
      todo.push_back(std::move(*it));
    pieces.list.clear();
  };
  expand(prec, root);
  while (!todo.empty()) {
    Piece piece = std::move(todo.back());
    todo.pop_back();
    if (piece.obj2) {
      expand(piece.prec, *piece.obj2);
    } else if (piece.obj3) {
      expand(piece.prec, *piece.obj3);
    } else {
      out += piece.text;
    }
  }
}

// Splits one level only: children are queued, not entered. The last stretch of text stays in
// pieces.text until the caller flushes it. The handle must hold a node, since visit dereferences
// it.
void showNode(Pieces& pieces, int prec, const SymbolicObj2& o) {
  std::string& out = pieces.text;
  visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, RectR>) {
          Alt(pieces, prec, "RectR ").num(v.r).pair(v.lo).pair(v.hi);
        } else if constexpr (std::is_same_v<T, Circle>) {
          Alt(pieces, prec, "Circle ").num(v.r);
        } else if constexpr (std::is_same_v<T, PolygonR>) {
          Alt(pieces, prec, "PolygonR ").num(v.r).points(v.points);
        } else if constexpr (std::is_same_v<T, Complement2>) {
          Alt(pieces, prec, "Complement2 ").obj(v.obj);
        } else if constexpr (std::is_same_v<T, UnionR2>) {
          Alt(pieces, prec, "UnionR2 ").num(v.r).list(v.objs);
        } else if constexpr (std::is_same_v<T, DifferenceR2>) {
          Alt(pieces, prec, "DifferenceR2 ").num(v.r).list(v.objs);
        } else if constexpr (std::is_same_v<T, IntersectR2>) {
          Alt(pieces, prec, "IntersectR2 ").num(v.r).list(v.objs);
        } else if constexpr (std::is_same_v<T, Translate2>) {
          Alt(pieces, prec, "Translate2 ").pair(v.offset).obj(v.obj);
        } else if constexpr (std::is_same_v<T, Scale2>) {
          Alt(pieces, prec, "Scale2 ").pair(v.factors).obj(v.obj);
        } else if constexpr (std::is_same_v<T, Rotate2>) {
          Alt(pieces, prec, "Rotate2 ").num(v.angle).obj(v.obj);
        } else if constexpr (std::is_same_v<T, Outset2>) {
          Alt(pieces, prec, "Outset2 ").num(v.d).obj(v.obj);
        } else if constexpr (std::is_same_v<T, Shell2>) {
          Alt(pieces, prec, "Shell2 ").num(v.w).obj(v.obj);
        } else {
          // A new alternative without a branch of its own stops the build here instead of being
          // shown as a boxed field.
          static_assert(std::is_same_v<T, EmbedBoxedObj2>);
          Alt(pieces, prec, "EmbedBoxedObj2 ").with([&] {
            // Nested pairs, the function and then its bounds: "(placeholder,((x,y),(x,y)))".
            out += '(';
            out += kFnR2R;
            out += ",(";
            appendPair(out, v.boxed.second.first);
            out += ',';
            appendPair(out, v.boxed.second.second);
            out += "))";
          });
        }
      },
      o);
}

// Follows the same scheme as the 2D form; extrusions queue 2D children, which is why a Piece can
// point to either kind of tree.
void showNode(Pieces& pieces, int prec, const SymbolicObj3& o) {
  std::string& out = pieces.text;
  visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Rect3R>) {
          Alt(pieces, prec, "Rect3R ").num(v.r).triple(v.lo).triple(v.hi);
        } else if constexpr (std::is_same_v<T, Sphere>) {
          Alt(pieces, prec, "Sphere ").num(v.r);
        } else if constexpr (std::is_same_v<T, Cylinder>) {
          Alt(pieces, prec, "Cylinder ").num(v.h).num(v.r1).num(v.r2);
        } else if constexpr (std::is_same_v<T, Complement3>) {
          Alt(pieces, prec, "Complement3 ").obj(v.obj);
        } else if constexpr (std::is_same_v<T, UnionR3>) {
          Alt(pieces, prec, "UnionR3 ").num(v.r).list(v.objs);
        } else if constexpr (std::is_same_v<T, DifferenceR3>) {
          Alt(pieces, prec, "DifferenceR3 ").num(v.r).list(v.objs);
        } else if constexpr (std::is_same_v<T, IntersectR3>) {
          Alt(pieces, prec, "IntersectR3 ").num(v.r).list(v.objs);
        } else if constexpr (std::is_same_v<T, Translate3>) {
          Alt(pieces, prec, "Translate3 ").triple(v.offset).obj(v.obj);
        } else if constexpr (std::is_same_v<T, Scale3>) {
          Alt(pieces, prec, "Scale3 ").triple(v.factors).obj(v.obj);
        } else if constexpr (std::is_same_v<T, Rotate3>) {
          Alt(pieces, prec, "Rotate3 ").triple(v.angles).obj(v.obj);
        } else if constexpr (std::is_same_v<T, Rotate3V>) {
          Alt(pieces, prec, "Rotate3V ").num(v.angle).triple(v.axis).obj(v.obj);
        } else if constexpr (std::is_same_v<T, Outset3>) {
          Alt(pieces, prec, "Outset3 ").num(v.d).obj(v.obj);
        } else if constexpr (std::is_same_v<T, Shell3>) {
          Alt(pieces, prec, "Shell3 ").num(v.w).obj(v.obj);
        } else if constexpr (std::is_same_v<T, EmbedBoxedObj3>) {
          Alt(pieces, prec, "EmbedBoxedObj3 ").with([&] {
            out += '(';
            out += kFnR3R;
            out += ",(";
            appendTriple(out, v.boxed.second.first);
            out += ',';
            appendTriple(out, v.boxed.second.second);
            out += "))";
          });
        } else if constexpr (std::is_same_v<T, ExtrudeR>) {
          // Fields keep the order of the struct, so the height comes after the profile and lands
          // in the text piece behind that child.
          Alt(pieces, prec, "ExtrudeR ").num(v.r).obj(v.profile).num(v.h);
        } else if constexpr (std::is_same_v<T, ExtrudeRotateR>) {
          Alt(pieces, prec, "ExtrudeRotateR ").num(v.r).num(v.twist).obj(v.profile).num(v.h);
        } else if constexpr (std::is_same_v<T, ExtrudeRM>) {
          // With no functions set and a constant height h this gives "ExtrudeRM r Nothing Nothing
          // Nothing (profile) (Left h)".
          Alt(pieces, prec, "ExtrudeRM ")
              .num(v.r)
              .with([&] { appendOptFn(out, v.twist.has_value(), kFnRR); })
              .with([&] { appendOptFn(out, v.scale.has_value(), kFnRR); })
              .with([&] { appendOptFn(out, v.translate.has_value(), kFnRR2); })
              .obj(v.profile)
              .with([&] {
                if (v.height.index() == 0) {
                  // The number is itself a field of Left, so a negative height gets its own
                  // parentheses inside the outer pair.
                  appendWrapped(out, "Left ",
                                [&] { appendNumber(out, kFieldPrec, std::get<0>(v.height)); });
                } else {
                  appendWrapped(out, "Right ", [&] { out += kFnR2R; });
                }
              });
        } else if constexpr (std::is_same_v<T, RotateExtrude>) {
          Alt(pieces, prec, "RotateExtrude ")
              .num(v.totalAngle)
              .with([&] {
                if (!v.cap) {
                  out += "Nothing";
                } else {
                  appendWrapped(out, "Just ", [&] { appendNumber(out, kFieldPrec, *v.cap); });
                }
              })
              .with([&] {
                if (v.translate.index() == 0) {
                  // The pair brings its own parentheses, giving "(Left (x,y))".
                  appendWrapped(out, "Left ", [&] { appendPair(out, std::get<0>(v.translate)); });
                } else {
                  appendWrapped(out, "Right ", [&] { out += kFnRR2; });
                }
              })
              .with([&] {
                if (v.rotate.index() == 0) {
                  appendWrapped(out, "Left ",
                                [&] { appendNumber(out, kFieldPrec, std::get<0>(v.rotate)); });
                } else {
                  appendWrapped(out, "Right ", [&] { out += kFnRR; });
                }
              })
              .obj(v.profile);
        } else {
          static_assert(std::is_same_v<T, ExtrudeOnEdgeOf>);
          // Between the two children only the separator space is left, and it becomes a piece of
          // its own.
          Alt(pieces, prec, "ExtrudeOnEdgeOf ").obj(v.profile).obj(v.path);
        }
      },
      o);
}

}  // namespace

void appendShow(std::string& out, int prec, const SymbolicObj2& o) { appendShowIter(out, prec, o); }
void appendShow(std::string& out, int prec, const SymbolicObj3& o) { appendShowIter(out, prec, o); }

// rest is appended unchanged after the object, outside any parentheses.
std::string showsPrec(int prec, const SymbolicObj2& o, std::string rest) {
  std::string out;
  appendShow(out, prec, o);
  return out += rest;
}
std::string showsPrec(int prec, const SymbolicObj3& o, std::string rest) {
  std::string out;
  appendShow(out, prec, o);
  return out += rest;
}
std::string show(const SymbolicObj2& o) { return showsPrec(0, o); }
std::string show(const SymbolicObj3& o) { return showsPrec(0, o); }
// An empty list gives "[]" followed by rest.
std::string showList(const std::vector<SymbolicObj2>& os, std::string rest) {
  std::string out;
  appendObjList(out, os);
  return out += rest;
}
std::string showList(const std::vector<SymbolicObj3>& os, std::string rest) {
  std::string out;
  appendObjList(out, os);
  return out += rest;
}

}  // namespace sorvane
