// Conversion between script values and native types (OTypeMirror), kind names,
// the error check of a value, and the split of produced values by kind.
#include "sorvane/deravuredur/util/oval.hpp"

#include <future>

namespace sorvane {

std::optional<std::int64_t> Integer::toInt64() const {
  // 2^63 is the first double past the range; -2^63 is inside it.
  if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

std::optional<Integer> integerOf(R x) {
  if (!std::isfinite(x)) return std::nullopt;
  // The floor of a finite double is exact, so the whole-number test is exact.
  if (std::floor(x) != x) return std::nullopt;
  return Integer{x + 0.0};  // -0.0 becomes 0
}

namespace oval_detail {

void checkPendingFor(const OVal& v, OKind wanted) {
  const PendingFailure* p = pendingOf(v);
  if (!p) return;
  if (p->kind == PendingKind::Unknown) raisePending(*p);
  if (kindOf(v) == wanted) raisePending(*p);
}

const std::vector<OVal>* itemsOfLength(const OVal& v, std::size_t n) {
  checkPendingFor(v, OKind::List);
  const OList* l = v.as<OList>();
  if (!l || l->items.size() != n) return nullptr;
  return &l->items;
}

void coercionError(const OVal& a, const OVal& r) {
  // Showing the values looks at everything in them.
  needWhole(a);
  needWhole(r);
  throw Error("coercing OVal to a -> b isn't always safe; use a -> Maybe b (trace: " + show(a) +
              " -> " + show(r) + " )");
}

}  // namespace oval_detail

std::optional<R> OTypeMirror<R>::fromOObj(const OVal& v) {
  oval_detail::checkPendingFor(v, OKind::Number);
  if (const ONum* n = v.as<ONum>()) return n->value;
  return std::nullopt;
}

std::optional<Integer> OTypeMirror<Integer>::fromOObj(const OVal& v) {
  oval_detail::checkPendingFor(v, OKind::Number);
  if (const ONum* n = v.as<ONum>()) return integerOf(n->value);
  return std::nullopt;
}

std::optional<bool> OTypeMirror<bool>::fromOObj(const OVal& v) {
  oval_detail::checkPendingFor(v, OKind::Bool);
  if (const OBool* b = v.as<OBool>()) return b->value;
  return std::nullopt;
}

std::optional<char32_t> OTypeMirror<char32_t>::fromOObj(const OVal& v) {
  oval_detail::checkPendingFor(v, OKind::String);
  const OString* s = v.as<OString>();
  if (!s || s->value.empty()) return std::nullopt;
  return s->value.front();
}

std::optional<std::vector<char32_t>> OTypeMirror<char32_t>::fromOObjList(const OVal& v) {
  oval_detail::checkPendingFor(v, OKind::String);
  const OString* s = v.as<OString>();
  if (!s) return std::nullopt;
  return std::vector<char32_t>(s->value.begin(), s->value.end());
}

std::optional<std::u32string> OTypeMirror<std::u32string>::fromOObj(const OVal& v) {
  oval_detail::checkPendingFor(v, OKind::String);
  const OString* s = v.as<OString>();
  if (!s) return std::nullopt;
  return s->value;
}

OVal OTypeMirror<std::u32string>::toOObj(const std::u32string& s) {
  std::vector<OVal> items;
  items.reserve(s.size());
  for (char32_t c : s) items.push_back(oString(std::u32string(1, c)));
  return oList(std::move(items));
}

OVal applyFunction(const OFunc& f, const OVal& arg) {
  try {
    return f.fn(arg);
  } catch (const Error& e) {
    return oPending(e.what());
  }
}

std::string oTypeStr(const OVal& v) {
  static const char* const kNames[] = {"Undefined", "Error",    "Bool",   "Number",    "List",
                                       "String",    "Function", "Module", "3D Object", "2D Object"};
  return kNames[static_cast<std::size_t>(kindOf(v))];
}

ErrorScan scanErrors(const OVal& v) {
  std::vector<const OVal*> stack{&v};
  while (!stack.empty()) {
    const OVal* x = stack.back();
    stack.pop_back();
    if (const PendingFailure* p = pendingOf(*x)) {
      if (p->kind == PendingKind::Unknown) return {std::nullopt, *p};
      continue;  // a pending number or string is no error
    }
    if (const OError* e = x->as<OError>()) return {e->messages.front(), std::nullopt};
    if (const OList* l = x->as<OList>()) {
      for (auto it = l->items.rbegin(); it != l->items.rend(); ++it) stack.push_back(&*it);
    }
  }
  return {};
}

std::optional<std::string> getErrors(const OVal& v) {
  ErrorScan s = scanErrors(v);
  if (s.pending) raisePending(*s.pending);
  return s.message;
}

namespace {

std::vector<OVal> othersOf(const std::vector<OVal>& vals) {
  std::vector<OVal> out;
  for (const OVal& v : vals) {
    if (!v.as<OObj2>() && !v.as<OObj3>()) out.push_back(v);
  }
  return out;
}

// Below this many values a second thread costs more than the split itself.
constexpr std::size_t kParallelSplitFrom = 1 << 14;

}  // namespace

std::tuple<std::vector<SymbolicObj2>, std::vector<SymbolicObj3>, std::vector<OVal>> divideObjs(
    const std::vector<OVal>& vals) {
  // The third list may start early on a second thread; it reads only immutable
  // values, so the result is the same either way.
  std::future<std::vector<OVal>> others;
  if (vals.size() >= kParallelSplitFrom) {
    others = std::async(std::launch::async, [&vals] { return othersOf(vals); });
  }
  std::vector<SymbolicObj2> objs2;
  std::vector<SymbolicObj3> objs3;
  for (const OVal& v : vals) {
    if (const OObj2* o = v.as<OObj2>()) objs2.push_back(o->obj);
  }
  for (const OVal& v : vals) {
    if (const OObj3* o = v.as<OObj3>()) objs3.push_back(o->obj);
  }
  std::vector<OVal> rest = others.valid() ? others.get() : othersOf(vals);
  return {std::move(objs2), std::move(objs3), std::move(rest)};
}

}  // namespace sorvane
