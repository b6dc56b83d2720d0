// Conversion between script values and native types (OTypeMirror), kind names,
// the error check of a value, and the split of produced values by kind.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "sorvane/deravuredur/definitions.hpp"
#include "sorvane/deravuredur/util/pending.hpp"

namespace sorvane {

// An integer of any size a double can hold exactly: a whole, finite number.
// Doubles are exact for every whole number they can hold, so one serves.
struct Integer {
  R value = 0;
  // The value as a 64-bit integer, or nothing when it lies outside that range.
  std::optional<std::int64_t> toInt64() const;
  friend bool operator==(Integer a, Integer b) { return a.value == b.value; }
};

// The integer of a double when it is a whole finite number; -0.0 gives 0.
// Infinities and NaN have none.
std::optional<Integer> integerOf(R x);

// OTypeMirror<T>: fromOObj (the value as a T, or nothing), fromOObjList (the
// value as a list of T) and toOObj (the T as a value). A conversion that must
// look at a pending failure raises it (Error); everything else is pure.
template <class T>
struct OTypeMirror;

template <class T>
std::optional<T> fromOObj(const OVal& v) {
  return OTypeMirror<T>::fromOObj(v);
}
template <class T>
std::optional<std::vector<T>> fromOObjList(const OVal& v) {
  return OTypeMirror<T>::fromOObjList(v);
}
template <class T>
OVal toOObj(const T& x) {
  return OTypeMirror<T>::toOObj(x);
}

namespace oval_detail {

// A pending failure met where a value of kind `wanted` is read: one of unknown
// kind, or of the wanted kind (whose content is then needed), raises; one of
// another kind simply does not convert.
void checkPendingFor(const OVal& v, OKind wanted);

template <class T>
std::optional<std::vector<T>> listOf(const OVal& v) {
  checkPendingFor(v, OKind::List);
  const OList* l = v.as<OList>();
  if (!l) return std::nullopt;
  std::vector<T> out;
  out.reserve(l->items.size());
  for (const OVal& item : l->items) {
    std::optional<T> x = OTypeMirror<T>::fromOObj(item);
    if (!x) return std::nullopt;
    out.push_back(std::move(*x));
  }
  return out;
}

// The kind a converted result of type T has before its content is known:
// numbers are Numbers, everything else unknown.
template <class T>
PendingKind pendingKindOf() {
  if constexpr (std::is_same_v<T, R> || std::is_same_v<T, Integer>) {
    return PendingKind::Number;
  } else {
    return PendingKind::Unknown;
  }
}

[[noreturn]] void coercionError(const OVal& a, const OVal& r);

}  // namespace oval_detail

// Records with the default fromOObjList.
template <class T>
struct DefaultListMirror {
  static std::optional<std::vector<T>> fromOObjList(const OVal& v) {
    return oval_detail::listOf<T>(v);
  }
};

template <>
struct OTypeMirror<OVal> : DefaultListMirror<OVal> {
  static std::optional<OVal> fromOObj(const OVal& v) { return v; }
  static OVal toOObj(const OVal& v) { return v; }
};

template <>
struct OTypeMirror<R> : DefaultListMirror<R> {
  static std::optional<R> fromOObj(const OVal& v);
  static OVal toOObj(R x) { return oNum(x); }
};

template <>
struct OTypeMirror<Integer> : DefaultListMirror<Integer> {
  static std::optional<Integer> fromOObj(const OVal& v);
  static OVal toOObj(Integer n) { return oNum(n.value); }
};

template <>
struct OTypeMirror<bool> : DefaultListMirror<bool> {
  static std::optional<bool> fromOObj(const OVal& v);
  static OVal toOObj(bool b) { return oBool(b); }
};

// A character: the first of a string. An empty string has none.
template <>
struct OTypeMirror<char32_t> {
  static std::optional<char32_t> fromOObj(const OVal& v);
  // Only a string value reads as a list of characters.
  static std::optional<std::vector<char32_t>> fromOObjList(const OVal& v);
  static OVal toOObj(char32_t c) { return oString(std::u32string(1, c)); }
};

// A string is a list of characters: read only from a string value, written as
// a list of one-character strings.
template <>
struct OTypeMirror<std::u32string> : DefaultListMirror<std::u32string> {
  static std::optional<std::u32string> fromOObj(const OVal& v);
  static OVal toOObj(const std::u32string& s);
};

template <class A>
struct OTypeMirror<std::vector<A>> : DefaultListMirror<std::vector<A>> {
  static std::optional<std::vector<A>> fromOObj(const OVal& v) {
    return OTypeMirror<A>::fromOObjList(v);
  }
  static OVal toOObj(const std::vector<A>& xs) {
    std::vector<OVal> items;
    items.reserve(xs.size());
    for (const A& x : xs) items.push_back(OTypeMirror<A>::toOObj(x));
    return oList(std::move(items));
  }
};

// Optional A never fails: what does not convert to A is the empty value.
template <class A>
struct OTypeMirror<std::optional<A>> : DefaultListMirror<std::optional<A>> {
  static std::optional<std::optional<A>> fromOObj(const OVal& v) {
    return std::optional<std::optional<A>>(OTypeMirror<A>::fromOObj(v));
  }
  static OVal toOObj(const std::optional<A>& x) {
    return x ? OTypeMirror<A>::toOObj(*x) : oUndefined();
  }
};

namespace oval_detail {
// The items of an exactly n-item list, or nullptr.
const std::vector<OVal>* itemsOfLength(const OVal& v, std::size_t n);
}  // namespace oval_detail

template <class A, class B>
struct OTypeMirror<std::pair<A, B>> : DefaultListMirror<std::pair<A, B>> {
  static std::optional<std::pair<A, B>> fromOObj(const OVal& v) {
    const auto* items = oval_detail::itemsOfLength(v, 2);
    if (!items) return std::nullopt;
    auto a = OTypeMirror<A>::fromOObj((*items)[0]);
    if (!a) return std::nullopt;
    auto b = OTypeMirror<B>::fromOObj((*items)[1]);
    if (!b) return std::nullopt;
    return std::pair<A, B>(std::move(*a), std::move(*b));
  }
  static OVal toOObj(const std::pair<A, B>& p) {
    return oList({OTypeMirror<A>::toOObj(p.first), OTypeMirror<B>::toOObj(p.second)});
  }
};

template <class A, class B, class D>
struct OTypeMirror<std::tuple<A, B, D>> : DefaultListMirror<std::tuple<A, B, D>> {
  static std::optional<std::tuple<A, B, D>> fromOObj(const OVal& v) {
    const auto* items = oval_detail::itemsOfLength(v, 3);
    if (!items) return std::nullopt;
    auto a = OTypeMirror<A>::fromOObj((*items)[0]);
    if (!a) return std::nullopt;
    auto b = OTypeMirror<B>::fromOObj((*items)[1]);
    if (!b) return std::nullopt;
    auto d = OTypeMirror<D>::fromOObj((*items)[2]);
    if (!d) return std::nullopt;
    return std::tuple<A, B, D>(std::move(*a), std::move(*b), std::move(*d));
  }
  static OVal toOObj(const std::tuple<A, B, D>& t) {
    return oList({OTypeMirror<A>::toOObj(std::get<0>(t)), OTypeMirror<B>::toOObj(std::get<1>(t)),
                  OTypeMirror<D>::toOObj(std::get<2>(t))});
  }
};

// R2 and R3 are the pair and the triple of numbers.
template <>
struct OTypeMirror<R2> : DefaultListMirror<R2> {
  static std::optional<R2> fromOObj(const OVal& v) {
    auto p = OTypeMirror<std::pair<R, R>>::fromOObj(v);
    if (!p) return std::nullopt;
    return R2{p->first, p->second};
  }
  static OVal toOObj(R2 p) { return oList({oNum(p.x), oNum(p.y)}); }
};

template <>
struct OTypeMirror<R3> : DefaultListMirror<R3> {
  static std::optional<R3> fromOObj(const OVal& v) {
    auto t = OTypeMirror<std::tuple<R, R, R>>::fromOObj(v);
    if (!t) return std::nullopt;
    return R3{std::get<0>(*t), std::get<1>(*t), std::get<2>(*t)};
  }
  static OVal toOObj(R3 p) { return oList({oNum(p.x), oNum(p.y), oNum(p.z)}); }
};

// Applies a function value to one argument; a failure raised inside becomes a
// pending failure of the result, as if the result had not been looked at yet.
OVal applyFunction(const OFunc& f, const OVal& arg);

// A function value read as a native function. The native function converts
// its argument to a value, applies the function value and converts the result;
// a result that does not convert throws Error with the coercion message, only
// when the native function is called. It holds only immutable data, so it may
// be called from several threads at once.
template <class A, class B>
struct OTypeMirror<std::function<B(A)>> : DefaultListMirror<std::function<B(A)>> {
  static std::optional<std::function<B(A)>> fromOObj(const OVal& v) {
    oval_detail::checkPendingFor(v, OKind::Function);
    const OFunc* g = v.as<OFunc>();
    if (!g) return std::nullopt;
    return std::function<B(A)>([g = *g](A x) -> B {
      OVal a = OTypeMirror<A>::toOObj(x);
      OVal r = applyFunction(g, a);
      std::optional<B> y = OTypeMirror<B>::fromOObj(r);
      if (!y) oval_detail::coercionError(a, r);
      return std::move(*y);
    });
  }
  // The function value that converts its argument to A ("bad input type" when
  // it does not convert) and the native result back to a value.
  static OVal toOObj(std::function<B(A)> f) {
    return oFunc([f = std::move(f)](const OVal& v) -> OVal {
      try {
        std::optional<A> x = OTypeMirror<A>::fromOObj(v);
        if (!x) return oError("bad input type");
        return OTypeMirror<B>::toOObj(f(std::move(*x)));
      } catch (const Error& e) {
        return oPending(e.what(), oval_detail::pendingKindOf<B>());
      }
    });
  }
};

// Either A or B: A tried first. (A and B must differ.)
template <class A, class B>
struct OTypeMirror<std::variant<A, B>> : DefaultListMirror<std::variant<A, B>> {
  static std::optional<std::variant<A, B>> fromOObj(const OVal& v) {
    if (auto a = OTypeMirror<A>::fromOObj(v)) {
      return std::variant<A, B>(std::in_place_index<0>, std::move(*a));
    }
    if (auto b = OTypeMirror<B>::fromOObj(v)) {
      return std::variant<A, B>(std::in_place_index<1>, std::move(*b));
    }
    return std::nullopt;
  }
  static OVal toOObj(const std::variant<A, B>& e) {
    if (e.index() == 0) return OTypeMirror<A>::toOObj(std::get<0>(e));
    return OTypeMirror<B>::toOObj(std::get<1>(e));
  }
};

// The kind name of a value for messages ("Number", "2D Object", ...). A
// pending number or string is named by its kind; a pending value of unknown
// kind raises.
std::string oTypeStr(const OVal& v);

// caseOType v f: f applied to v, so a dispatch reads value first.
template <class F>
decltype(auto) caseOType(const OVal& v, F&& f) {
  return std::forward<F>(f)(v);
}

// f <||> g: the function that gives f of v converted to A when v converts, and
// g(v) otherwise. Chains nest to the right.
template <class A, class F, class G>
auto orOType(F f, G g) {
  return [f = std::move(f), g = std::move(g)](const OVal& v) {
    if (std::optional<A> x = OTypeMirror<A>::fromOObj(v)) return f(std::move(*x));
    return g(v);
  };
}

// What the error check finds in a value: nothing, an error message, or a
// pending failure of unknown kind (which examining the value raises).
struct ErrorScan {
  std::optional<std::string> message;
  std::optional<PendingFailure> pending;
  bool clean() const { return !message && !pending; }
};
// Walks v, then list items in order, depth first (without deep recursion),
// and stops at the first error value or pending value of unknown kind.
ErrorScan scanErrors(const OVal& v);

// getErrors: the first error message in v, looking into nested lists. Raises a
// pending failure of unknown kind that the walk meets first.
std::optional<std::string> getErrors(const OVal& v);

// divideObjs: the 2D objects, the 3D objects and the other values of a list,
// each in list order.
std::tuple<std::vector<SymbolicObj2>, std::vector<SymbolicObj3>, std::vector<OVal>> divideObjs(
    const std::vector<OVal>& vals);

}  // namespace sorvane
