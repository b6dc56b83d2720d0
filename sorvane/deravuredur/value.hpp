/// @file
/// Script values (OVal): the one value type of the script language.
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

/// What a module yields once its arguments have matched: when run it may write lines to standard
/// output, and it returns the values it produces.
using ModuleAction = std::function<std::vector<OVal>()>;
/// A function value of the script: one argument (a list for several) to one value. Functions
/// held by values must be safe to call from several threads at once.
using OFn = std::function<OVal(const OVal&)>;
/// A module value of the script: given the values of its children, the grammar of its
/// arguments, ending in the action to run.
using OModuleFn = std::function<ArgParser<ModuleAction>(const std::vector<OVal>& children)>;

// ---- Script values ------------------------------------------------------

/// The undefined value, such as the result of a failed lookup.
struct OUndefined {};
/// An error value, as a failed built-in call gives.
struct OError {
  std::vector<std::string> messages;  ///< The messages, at least one.
};
/// A boolean.
struct OBool {
  bool value;  ///< The truth value.
};
/// A number.
struct ONum {
  R value;  ///< The value.
};
/// A list, as written `[a, b, c]`.
struct OList {
  std::vector<OVal> items;  ///< The items in order.
};
/// A string.
struct OString {
  std::u32string value;  ///< The text, one character per code point.
};
/// A function.
struct OFunc {
  OFn fn;  ///< The function.
};
/// A module, built in or defined by the script.
struct OModule {
  OModuleFn fn;  ///< The module.
};
/// A 3D object.
struct OObj3 {
  SymbolicObj3 obj;  ///< The object.
};
/// A 2D object.
struct OObj2 {
  SymbolicObj2 obj;  ///< The object.
};

/// What a held failure's value is known to be before its content is needed: a Number whose
/// digits are unknown, a one-character String whose character is unknown, or nothing known.
enum class PendingKind { Unknown, Number, String };

/// A failure held for later. Values are computed eagerly, but a failure that ends the run ("%"
/// by zero, a negative index) only ends it when the value is needed; until then it travels as
/// this value. Scripts never see it: anything that needs the value ends the run with `message`.
/// A caller of a run may find it in the final variables (kind() == OKind::Pending) and read the
/// message.
struct OPending {
  std::string message;  ///< The message the run ends with once the value is needed.
  PendingKind kind = PendingKind::Unknown;  ///< What the value is known to be.
};

/// The kinds of values, in the order of OVal's alternatives. Pending is no kind
/// of the script language: it comes after the ten that scripts can tell apart.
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

/// A script value: a cheap handle to an immutable value; copies share it. Deep lists are freed,
/// shown and compared without deep recursion. Every alternative converts to it implicitly.
class OVal {
 public:
  /// The undefined value (one shared node).
  OVal();  ///< OUndefined, one shared node
  /// The value of one alternative.
  /// @{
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
  /// @}
  /// Copies and assignments share the value.
  /// @{
  OVal(const OVal&) = default;
  OVal(OVal&&) noexcept = default;
  OVal& operator=(const OVal&) = default;
  OVal& operator=(OVal&&) noexcept = default;
  /// @}
  /// Releases the value; the last owner frees it without deep recursion.
  ~OVal();

  /// The kind as an index, in the order of the alternatives of OValNode.
  std::size_t index() const;
  /// The kind of the value.
  OKind kind() const { return static_cast<OKind>(index()); }
  /// The value's alternative, to visit.
  const OValNode& node() const { return *node_; }
  /// The alternative Alt of the value, or null when the value is of another kind.
  template <class Alt>
  const Alt* as() const;

 private:
  std::shared_ptr<const OValNode> node_;
};

/// The alternatives of a script value, in the order of OKind.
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

/// Calls f with the alternative of the value, as std::visit does.
template <class F>
decltype(auto) visit(F&& f, const OVal& v) {
  return std::visit(std::forward<F>(f), static_cast<const OValNode::variant&>(v.node()));
}

/// The undefined value.
OVal oUndefined();
/// An error value with one message, or several.
/// @{
OVal oError(std::string message);
OVal oError(std::vector<std::string> messages);
/// @}
/// A boolean value.
OVal oBool(bool b);
/// A number value.
OVal oNum(R x);
/// A list value.
OVal oList(std::vector<OVal> items);
/// A string value, from code points or from UTF-8 text.
/// @{
OVal oString(std::u32string s);
OVal oString(std::string_view utf8);
/// @}
/// A function value.
OVal oFunc(OFn fn);
/// A module value.
OVal oModule(OModuleFn fn);
/// A 3D object value.
OVal oObj3(SymbolicObj3 obj);
/// A 2D object value.
OVal oObj2(SymbolicObj2 obj);

/// Equality as the script's `==`: only booleans, numbers, strings and lists compare by value;
/// lists of different lengths are unequal; any other value is unequal to everything, itself
/// included.
/// @{
bool operator==(const OVal& a, const OVal& b);
inline bool operator!=(const OVal& a, const OVal& b) { return !(a == b); }

/// @}
/// Text forms as the script's `echo` and `str` write them: booleans as `True` and `False`,
/// numbers as showDouble. A value is never put in parentheses: `prec` is ignored. A held failure
/// shows as "<pending failure: " message ">". appendShow appends show(v) to `out`; showsPrec and
/// showList put `rest` after the text.
/// @{
void appendShow(std::string& out, const OVal& v);
std::string show(const OVal& v);
std::string showsPrec(int prec, const OVal& v, std::string rest = {});
std::string showList(const std::vector<OVal>& vs, std::string rest = {});

/// @}
/// The quoted string text: double quotes, with the escapes of the value text. appendQuoted
/// appends it to `out`.
/// @{
void appendQuoted(std::string& out, std::u32string_view s);
std::string quoted(std::u32string_view s);
/// @}
/// The quoted string text of UTF-8 text.
std::string quotedUtf8(std::string_view s);

}  // namespace sorvane
