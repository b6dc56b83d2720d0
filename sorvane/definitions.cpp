// Text forms of the 2D and 3D object trees: one recursive rule for every alternative.
#include "sorvane/definitions.hpp"

#include <cmath>

#include "sorvane/number_styles.hpp"

namespace sorvane {
namespace {

constexpr int kFieldPrec = 11;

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

template <class Obj>
void appendObjList(std::string& out, const std::vector<Obj>& os) {
  out += '[';
  for (std::size_t i = 0; i < os.size(); ++i) {
    if (i) out += ',';
    appendShow(out, 0, os[i]);
  }
  out += ']';
}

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

void appendOptFn(std::string& out, bool present, const char* placeholder) {
  if (!present) {
    out += "Nothing";
    return;
  }
  appendWrapped(out, "Just ", [&] { out += placeholder; });
}

// Opens the alternative's text: "(" at field precedence, then the name text.
struct Alt {
  std::string& out;
  bool paren;
  Alt(std::string& o, int prec, const char* name) : out(o), paren(prec >= kFieldPrec) {
    if (paren) out += '(';
    out += name;
  }
  ~Alt() {
    if (paren) out += ')';
  }
  Alt& num(R x) { return sep(), appendNumber(out, kFieldPrec, x), *this; }
  Alt& pair(R2 p) { return sep(), appendPair(out, p), *this; }
  Alt& triple(R3 p) { return sep(), appendTriple(out, p), *this; }
  Alt& points(const std::vector<R2>& ps) { return sep(), appendPoints(out, ps), *this; }
  template <class Obj>
  Alt& list(const std::vector<Obj>& os) {
    return sep(), appendObjList(out, os), *this;
  }
  template <class Obj>
  Alt& obj(const Obj& o) {
    return sep(), appendShow(out, kFieldPrec, o), *this;
  }
  Alt& raw(const std::string& s) { return sep(), out += s, *this; }
  template <class F>
  Alt& with(F f) {
    return sep(), f(), *this;
  }

 private:
  bool first = true;
  void sep() {
    if (!first) out += ' ';
    first = false;
  }
};

}  // namespace

void appendShow(std::string& out, int prec, const SymbolicObj2& o) {
  visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, RectR>) {
          Alt(out, prec, "RectR ").num(v.r).pair(v.lo).pair(v.hi);
        } else if constexpr (std::is_same_v<T, Circle>) {
          Alt(out, prec, "Circle ").num(v.r);
        } else if constexpr (std::is_same_v<T, PolygonR>) {
          Alt(out, prec, "PolygonR ").num(v.r).points(v.points);
        } else if constexpr (std::is_same_v<T, Complement2>) {
          Alt(out, prec, "Complement2 ").obj(v.obj);
        } else if constexpr (std::is_same_v<T, UnionR2>) {
          Alt(out, prec, "UnionR2 ").num(v.r).list(v.objs);
        } else if constexpr (std::is_same_v<T, DifferenceR2>) {
          Alt(out, prec, "DifferenceR2 ").num(v.r).list(v.objs);
        } else if constexpr (std::is_same_v<T, IntersectR2>) {
          Alt(out, prec, "IntersectR2 ").num(v.r).list(v.objs);
        } else if constexpr (std::is_same_v<T, Translate2>) {
          Alt(out, prec, "Translate2 ").pair(v.offset).obj(v.obj);
        } else if constexpr (std::is_same_v<T, Scale2>) {
          Alt(out, prec, "Scale2 ").pair(v.factors).obj(v.obj);
        } else if constexpr (std::is_same_v<T, Rotate2>) {
          Alt(out, prec, "Rotate2 ").num(v.angle).obj(v.obj);
        } else if constexpr (std::is_same_v<T, Outset2>) {
          Alt(out, prec, "Outset2 ").num(v.d).obj(v.obj);
        } else if constexpr (std::is_same_v<T, Shell2>) {
          Alt(out, prec, "Shell2 ").num(v.w).obj(v.obj);
        } else {
          static_assert(std::is_same_v<T, EmbedBoxedObj2>);
          Alt(out, prec, "EmbedBoxedObj2 ").with([&] {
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

void appendShow(std::string& out, int prec, const SymbolicObj3& o) {
  visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Rect3R>) {
          Alt(out, prec, "Rect3R ").num(v.r).triple(v.lo).triple(v.hi);
        } else if constexpr (std::is_same_v<T, Sphere>) {
          Alt(out, prec, "Sphere ").num(v.r);
        } else if constexpr (std::is_same_v<T, Cylinder>) {
          Alt(out, prec, "Cylinder ").num(v.h).num(v.r1).num(v.r2);
        } else if constexpr (std::is_same_v<T, Complement3>) {
          Alt(out, prec, "Complement3 ").obj(v.obj);
        } else if constexpr (std::is_same_v<T, UnionR3>) {
          Alt(out, prec, "UnionR3 ").num(v.r).list(v.objs);
        } else if constexpr (std::is_same_v<T, DifferenceR3>) {
          Alt(out, prec, "DifferenceR3 ").num(v.r).list(v.objs);
        } else if constexpr (std::is_same_v<T, IntersectR3>) {
          Alt(out, prec, "IntersectR3 ").num(v.r).list(v.objs);
        } else if constexpr (std::is_same_v<T, Translate3>) {
          Alt(out, prec, "Translate3 ").triple(v.offset).obj(v.obj);
        } else if constexpr (std::is_same_v<T, Scale3>) {
          Alt(out, prec, "Scale3 ").triple(v.factors).obj(v.obj);
        } else if constexpr (std::is_same_v<T, Rotate3>) {
          Alt(out, prec, "Rotate3 ").triple(v.angles).obj(v.obj);
        } else if constexpr (std::is_same_v<T, Rotate3V>) {
          Alt(out, prec, "Rotate3V ").num(v.angle).triple(v.axis).obj(v.obj);
        } else if constexpr (std::is_same_v<T, Outset3>) {
          Alt(out, prec, "Outset3 ").num(v.d).obj(v.obj);
        } else if constexpr (std::is_same_v<T, Shell3>) {
          Alt(out, prec, "Shell3 ").num(v.w).obj(v.obj);
        } else if constexpr (std::is_same_v<T, EmbedBoxedObj3>) {
          Alt(out, prec, "EmbedBoxedObj3 ").with([&] {
            out += '(';
            out += kFnR3R;
            out += ",(";
            appendTriple(out, v.boxed.second.first);
            out += ',';
            appendTriple(out, v.boxed.second.second);
            out += "))";
          });
        } else if constexpr (std::is_same_v<T, ExtrudeR>) {
          Alt(out, prec, "ExtrudeR ").num(v.r).obj(v.profile).num(v.h);
        } else if constexpr (std::is_same_v<T, ExtrudeRotateR>) {
          Alt(out, prec, "ExtrudeRotateR ").num(v.r).num(v.twist).obj(v.profile).num(v.h);
        } else if constexpr (std::is_same_v<T, ExtrudeRM>) {
          Alt(out, prec, "ExtrudeRM ")
              .num(v.r)
              .with([&] { appendOptFn(out, v.twist.has_value(), kFnRR); })
              .with([&] { appendOptFn(out, v.scale.has_value(), kFnRR); })
              .with([&] { appendOptFn(out, v.translate.has_value(), kFnRR2); })
              .obj(v.profile)
              .with([&] {
                if (v.height.index() == 0) {
                  appendWrapped(out, "Left ",
                                [&] { appendNumber(out, kFieldPrec, std::get<0>(v.height)); });
                } else {
                  appendWrapped(out, "Right ", [&] { out += kFnR2R; });
                }
              });
        } else if constexpr (std::is_same_v<T, RotateExtrude>) {
          Alt(out, prec, "RotateExtrude ")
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
          Alt(out, prec, "ExtrudeOnEdgeOf ").obj(v.profile).obj(v.path);
        }
      },
      o);
}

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
