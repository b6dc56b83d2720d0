// Script values (OVal): construction, text form and equality.
#include "sorvane/deravuredur/value.hpp"

#include <utility>

#include "sorvane/deravuredur/utf8.hpp"
#include "sorvane/deravuredur/util/value_equal.hpp"
#include "sorvane/number_styles.hpp"

namespace sorvane {

namespace {

// Builds script values as shared immutable nodes and defines how they print and compare. The
// constructors wrap each alternative in a node, and the o* functions go through them. For
// printing, appendShow walks lists itself and hands other kinds to appendOne, which quotes strings
// through appendQuoted. Printing and equality keep their pending work in a heap vector, so list
// nesting does not use up the call stack.
const std::shared_ptr<const OValNode>& undefinedNode() {
  // Initialised once even if several threads arrive together; later default constructions only
  // share it and allocate nothing.
  static const std::shared_ptr<const OValNode> n = std::make_shared<const OValNode>(OUndefined{});
  return n;
}

template <class Alt>
std::shared_ptr<const OValNode> makeNode(Alt a) {
  return std::make_shared<const OValNode>(std::move(a));
}

// ASCII control names for codes 0..31 (14 is handled apart for its \& rule).
constexpr const char* kControlNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "a",
                                           "b",   "t",   "n",   "v",   "f",   "r",   "SO",  "SI",
                                           "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                           "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

}  // namespace

OVal::OVal() : node_(undefinedNode()) {}
OVal::OVal(OUndefined) : node_(undefinedNode()) {}
OVal::OVal(OError a) : node_(makeNode(std::move(a))) {}
OVal::OVal(OBool a) : node_(makeNode(a)) {}
OVal::OVal(ONum a) : node_(makeNode(a)) {}
OVal::OVal(OList a) : node_(makeNode(std::move(a))) {}
OVal::OVal(OString a) : node_(makeNode(std::move(a))) {}
OVal::OVal(OFunc a) : node_(makeNode(std::move(a))) {}
OVal::OVal(OModule a) : node_(makeNode(std::move(a))) {}
OVal::OVal(OObj3 a) : node_(makeNode(std::move(a))) {}
OVal::OVal(OObj2 a) : node_(makeNode(std::move(a))) {}
OVal::OVal(OPending a) : node_(makeNode(std::move(a))) {}
// Left to the member's own destructor, a deep list would recurse once per nesting level. A
// moved-from OVal has no node, so it may only be destroyed or assigned to.
OVal::~OVal() { releaseDeep(std::move(node_)); }

OVal oUndefined() { return OVal(); }
OVal oError(std::string message) { return OError{{std::move(message)}}; }
OVal oError(std::vector<std::string> messages) { return OError{std::move(messages)}; }
OVal oBool(bool b) { return OBool{b}; }
OVal oNum(R x) { return ONum{x}; }
OVal oList(std::vector<OVal> items) { return OList{std::move(items)}; }
OVal oString(std::u32string s) { return OString{std::move(s)}; }
OVal oString(std::string_view utf8) { return OString{fromUtf8(utf8)}; }
OVal oFunc(OFn fn) { return OFunc{std::move(fn)}; }
OVal oModule(OModuleFn fn) { return OModule{std::move(fn)}; }
OVal oObj3(SymbolicObj3 obj) { return OObj3{std::move(obj)}; }
OVal oObj2(SymbolicObj2 obj) { return OObj2{std::move(obj)}; }

// The result is printable ASCII only, with decimal escapes above 127. U+00E9 followed by the digit
// 1 becomes \233\&1, where \& keeps the escape from reading as \2331.
void appendQuoted(std::string& out, std::u32string_view s) {
  out.push_back('"');
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char32_t c = s[i];
    const bool hasNext = i + 1 < s.size();
    // Quote and backslash lie inside 32..126, so they must be tested before the branch that copies
    // printable characters unchanged.
    if (c == U'"') {
      out += "\\\"";
    } else if (c == U'\\') {
      out += "\\\\";
    } else if (c >= 32 && c <= 126) {
      out.push_back(static_cast<char>(c));
    } else if (c < 32) {
      out.push_back('\\');
      out += kControlNames[c];
      // \SO followed by H would read back as \SOH.
      if (c == 14 && hasNext && s[i + 1] == U'H') out += "\\&";
    } else if (c == 127) {
      out += "\\DEL";
    } else {
      out.push_back('\\');
      out += std::to_string(static_cast<unsigned long>(c));
      // A following digit would run into the decimal escape.
      if (hasNext && s[i + 1] >= U'0' && s[i + 1] <= U'9') out += "\\&";
    }
  }
  out.push_back('"');
}

std::string quoted(std::u32string_view s) {
  std::string out;
  appendQuoted(out, s);
  return out;
}

std::string quotedUtf8(std::string_view s) { return quoted(fromUtf8(s)); }

namespace {

// Every kind but OList, which the caller walks.
void appendOne(std::string& out, const OVal& v) {
  visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, OUndefined>) {
          out += "Undefined";
        } else if constexpr (std::is_same_v<A, OError>) {
          out += "Execution Error:\n";
          for (std::size_t i = 0; i < a.messages.size(); ++i) {
            if (i) out.push_back('\n');
            out += a.messages[i];
          }
        } else if constexpr (std::is_same_v<A, OBool>) {
          out += a.value ? "True" : "False";
        } else if constexpr (std::is_same_v<A, ONum>) {
          out += showDouble(a.value);
        } else if constexpr (std::is_same_v<A, OString>) {
          appendQuoted(out, a.value);
        } else if constexpr (std::is_same_v<A, OFunc>) {
          out += "<function>";
        } else if constexpr (std::is_same_v<A, OModule>) {
          out += "module";
        } else if constexpr (std::is_same_v<A, OObj3>) {
          out += "<obj3: ";
          appendShow(out, 0, a.obj);
          out.push_back('>');
        } else if constexpr (std::is_same_v<A, OObj2>) {
          out += "<obj2: ";
          appendShow(out, 0, a.obj);
          out.push_back('>');
        } else if constexpr (std::is_same_v<A, OPending>) {
          out += "<pending failure: ";
          out += a.message;
          out.push_back('>');
        } else {
          // A new alternative without its own branch fails to compile here. A list passes but adds
          // no text.
          static_assert(std::is_same_v<A, OList>);
        }
      },
      v);
}

}  // namespace

// For [True,[]] the outer list writes "[" and pushes a frame, True is written, then "," and the
// inner "[" follow. The inner frame is already at its end, so it writes "]" and is popped, and the
// outer frame closes the same way.
void appendShow(std::string& out, const OVal& v) {
  // Lists are walked with an explicit stack of (list, next element) frames.
  struct Frame {
    const std::vector<OVal>* items;
    std::size_t next;
  };
  std::vector<Frame> stack;
  const OVal* cur = &v;
  for (;;) {
    if (cur) {
      if (const auto* l = cur->as<OList>()) {
        out.push_back('[');
        stack.push_back({&l->items, 0});
      } else {
        appendOne(out, *cur);
      }
      cur = nullptr;
    }
    if (stack.empty()) return;
    // This reference is not used after the next push, which could move the frames.
    Frame& f = stack.back();
    if (f.next == f.items->size()) {
      out.push_back(']');
      stack.pop_back();
      continue;
    }
    if (f.next > 0) out.push_back(',');
    // The index advances before the element is written, so a parent resumes at the following item
    // once a nested list is popped.
    cur = &(*f.items)[f.next++];
  }
}

std::string show(const OVal& v) {
  std::string out;
  appendShow(out, v);
  return out;
}

std::string showsPrec(int, const OVal& v, std::string rest) {
  std::string out;
  appendShow(out, v);
  out += rest;
  return out;
}

// Wrapping a copy in a list lets appendShow supply the brackets and commas.
std::string showList(const std::vector<OVal>& vs, std::string rest) {
  std::string out = show(oList(vs));
  out += rest;
  return out;
}

bool operator==(const OVal& a, const OVal& b) {
  return valuesEqual(a, b, [](const OVal& x, const OVal& y) {
    const OKind k = x.kind();
    if (k != OKind::Bool && k != OKind::Number && k != OKind::List && k != OKind::String) {
      return PairEquality::Unequal;
    }
    if (y.kind() != k) return PairEquality::Unequal;
    bool same = true;
    if (const auto* p = x.as<OBool>()) {
      same = p->value == y.as<OBool>()->value;
    } else if (const auto* n = x.as<ONum>()) {
      same = n->value == y.as<ONum>()->value;
    } else if (const auto* s = x.as<OString>()) {
      same = s->value == y.as<OString>()->value;
    } else {
      return PairEquality::Lists;
    }
    return same ? PairEquality::Equal : PairEquality::Unequal;
  });
}

}  // namespace sorvane
