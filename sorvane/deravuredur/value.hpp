// Script values (OVal): the one value type of the script language.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "sorvane/deep_release.hpp"
#include "sorvane/definitions.hpp"

namespace sorvane {

template <class T>
class ArgParser;
class OVal;

// What a module yields once its arguments have matched: when run it may
// write lines to standard output, and it returns the values it produces.
using ModuleAction = std::function<std::vector<OVal>()>;
// Functions held by values must be safe to call from several threads at once.
using OFn = std::function<OVal(const OVal&)>;
using OModuleFn = std::function<ArgParser<ModuleAction>(const std::vector<OVal>& children)>;

// ---- Script values ------------------------------------------------------

struct OUndefined {};
struct OError {
  std::vector<std::string> messages;  // at least one
};
struct OBool {
  bool value;
};
struct ONum {
  R value;
};
struct OList {
  std::vector<OVal> items;
};
struct OString {
  std::u32string value;  // one character per code point
};
struct OFunc {
  OFn fn;
};
struct OModule {
  OModuleFn fn;
};
struct OObj3 {
  SymbolicObj3 obj;
};
struct OObj2 {
  SymbolicObj2 obj;
};

// What a held failure's value is known to be before its content is needed: a
// Number whose digits are unknown, a one-character String whose character is
// unknown, or nothing known.
enum class PendingKind { Unknown, Number, String };

// A failure held for later. Values are computed eagerly, but a failure that
// ends the run ("%" by zero, a negative index) only ends it when the value is
// needed; until then it travels as this value. Scripts never see it: anything
// that needs the value ends the run with `message`. A caller of a run may find
// it in the final variables (kind() == OKind::Pending) and read the message.
struct OPending {
  std::string message;
  PendingKind kind = PendingKind::Unknown;
};

// The kinds of values, in the order of OVal's alternatives. Pending is no kind
// of the script language: it comes after the ten that scripts can tell apart.
enum class OKind : std::size_t {
  Undefined,
  Error,
  Bool,
  Number,
  List,
  String,
  Function,
  Module,
  Obj3,
  Obj2,
  Pending,
};

struct OValNode;

// A cheap handle to an immutable value; copies share the node. Deep lists
// are freed, shown and compared without deep recursion.
class OVal {
 public:
  OVal();            // OUndefined, one shared node
  OVal(OUndefined);  // NOLINT: each alternative converts implicitly
  OVal(OError a);    // NOLINT
  OVal(OBool a);     // NOLINT
  OVal(ONum a);      // NOLINT
  OVal(OList a);     // NOLINT
  OVal(OString a);   // NOLINT
  OVal(OFunc a);     // NOLINT
  OVal(OModule a);   // NOLINT
  OVal(OObj3 a);     // NOLINT
  OVal(OObj2 a);     // NOLINT
  OVal(OPending a);  // NOLINT
  OVal(const OVal&) = default;
  OVal(OVal&&) noexcept = default;
  OVal& operator=(const OVal&) = default;
  OVal& operator=(OVal&&) noexcept = default;
  ~OVal();

  // The kind index, in the alternatives' order.
  std::size_t index() const;
  OKind kind() const { return static_cast<OKind>(index()); }
  const OValNode& node() const { return *node_; }
  template <class Alt>
  const Alt* as() const;

 private:
  std::shared_ptr<const OValNode> node_;
};

struct OValNode : std::variant<OUndefined, OError, OBool, ONum, OList, OString, OFunc, OModule,
                               OObj3, OObj2, OPending> {
  using variant::variant;
};
static_assert(std::variant_size_v<OValNode::variant> ==
              static_cast<std::size_t>(OKind::Pending) + 1);

inline std::size_t OVal::index() const { return node_->index(); }
template <class Alt>
const Alt* OVal::as() const {
  return std::get_if<Alt>(static_cast<const OValNode::variant*>(node_.get()));
}

template <class F>
decltype(auto) visit(F&& f, const OVal& v) {
  return std::visit(std::forward<F>(f), static_cast<const OValNode::variant&>(v.node()));
}

// Constructor functions, fields in order.
OVal oUndefined();
OVal oError(std::string message);
OVal oError(std::vector<std::string> messages);
OVal oBool(bool b);
OVal oNum(R x);
OVal oList(std::vector<OVal> items);
OVal oString(std::u32string s);
OVal oString(std::string_view utf8);
OVal oFunc(OFn fn);
OVal oModule(OModuleFn fn);
OVal oObj3(SymbolicObj3 obj);
OVal oObj2(SymbolicObj2 obj);

// Equality: only booleans, numbers, strings and lists compare by value; lists
// of different lengths are unequal.
bool operator==(const OVal& a, const OVal& b);
inline bool operator!=(const OVal& a, const OVal& b) { return !(a == b); }

// Text forms. A value is never put in parentheses: `prec` is ignored. A held
// failure shows as "<pending failure: " message ">".
void appendShow(std::string& out, const OVal& v);
std::string show(const OVal& v);
std::string showsPrec(int prec, const OVal& v, std::string rest = {});
std::string showList(const std::vector<OVal>& vs, std::string rest = {});

// The quoted string text: double quotes, with the escapes of the value text.
void appendQuoted(std::string& out, std::u32string_view s);
std::string quoted(std::u32string_view s);
// The same for UTF-8 text.
std::string quotedUtf8(std::string_view s);

}  // namespace sorvane
