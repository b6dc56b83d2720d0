// Module argument builders (argument, doc, defaultTo, example, test,
// eulerCharacteristic) and the matcher that runs a grammar against a call.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "sorvane/deravuredur/arg_parser.hpp"
#include "sorvane/deravuredur/definitions.hpp"
#include "sorvane/deravuredur/util/oval.hpp"

namespace sorvane {

// The empty result of example and test nodes. (Our own type: a grammar whose
// result type lives in std would let sequencing meet std::bind by
// argument-dependent lookup.)
struct Unit {};

// A call's arguments in source order; a pair without a name is positional.
using CallArgs = std::vector<std::pair<std::optional<std::string>, OVal>>;
using NamedArgs = std::map<std::string, OVal>;

// A match: a result and no message (clean), a result and "unused arguments",
// or no result and exactly one message (failure).
template <class T>
struct MatchResult {
  std::optional<T> result;
  std::vector<std::string> messages;
  bool clean() const { return result && messages.empty(); }
};

namespace arg_detail {
std::string argumentMessage(const std::string& name, const OVal& v);
[[noreturn]] void impossible();
}  // namespace arg_detail

// One argument read by name, by position or from its default, converted to T.
template <class T>
ArgParser<T> argument(std::string name) {
  return AP<T>{name, std::nullopt, "", [name](const OVal& v) -> ArgParser<T> {
                 std::optional<T> converted = fromOObj<T>(v);
                 if (!converted) {
                   return APFailIf<T>{true, arg_detail::argumentMessage(name, v),
                                      Lazy<ArgParser<T>>([]() -> ArgParser<T> {
                                        throw Error("the rest of a failed argument was asked for");
                                      })};
                 }
                 return APFailIf<T>{false, "",
                                    Lazy<ArgParser<T>>(ArgParser<T>(APTerminator<T>{*converted}))};
               }};
}

// The same argument node with its documentation replaced.
template <class T>
ArgParser<T> doc(const ArgParser<T>& p, std::string text) {
  const AP<T>* a = p.template as<AP<T>>();
  if (!a) arg_detail::impossible();
  AP<T> out = *a;
  out.doc = std::move(text);
  return out;
}

// The same argument node with the default replaced by the value of x.
template <class T, class X>
ArgParser<T> defaultTo(const ArgParser<T>& p, const X& x) {
  const AP<T>* a = p.template as<AP<T>>();
  if (!a) arg_detail::impossible();
  AP<T> out = *a;
  out.defaultValue = toOObj(x);
  return out;
}

ArgParser<Unit> example(std::string script);
ArgParser<Unit> test(std::string script);

// The same test node with EulerCharacteristic n in front of its invariants.
template <class T>
ArgParser<T> eulerCharacteristic(const ArgParser<T>& p, long long n) {
  const APTest<T>* t = p.template as<APTest<T>>();
  if (!t) arg_detail::impossible();
  APTest<T> out = *t;
  out.invariants.insert(out.invariants.begin(), TestInvariant(eulerCharacteristicOf(n)));
  return out;
}

// Walks a grammar against positional and named arguments. A named value wins
// over a positional one, and a positional one over the default. Branch
// alternatives each see the arguments that reached the branch.
template <class T>
MatchResult<T> argMap2(std::vector<OVal> positional, NamedArgs named, ArgParser<T> p) {
  std::size_t next = 0;  // first positional value not yet taken
  for (;;) {
    switch (p.index()) {
      case 0: {
        const AP<T>& a = *p.template as<AP<T>>();
        if (auto it = named.find(a.name); it != named.end()) {
          OVal v = std::move(it->second);
          named.erase(it);
          p = a.next(v);
        } else if (next < positional.size()) {
          p = a.next(positional[next++]);
        } else if (a.defaultValue) {
          p = a.next(*a.defaultValue);
        } else {
          return {std::nullopt, {"No value and no default for argument " + a.name}};
        }
        break;
      }
      case 1: {
        const APTerminator<T>& t = *p.template as<APTerminator<T>>();
        if (next < positional.size() || !named.empty()) return {t.result, {"unused arguments"}};
        return {t.result, {}};
      }
      case 2: {
        const APFailIf<T>& f = *p.template as<APFailIf<T>>();
        if (f.condition) return {std::nullopt, {f.message}};
        p = f.next.get();
        break;
      }
      case 3:
        p = p.template as<APExample<T>>()->next.get();
        break;
      case 4:
        p = p.template as<APTest<T>>()->next.get();
        break;
      default: {
        std::vector<ArgParser<T>> alts = p.template as<APBranch<T>>()->alternatives.get();
        if (alts.empty()) arg_detail::impossible();
        std::vector<OVal> rest(positional.begin() + static_cast<std::ptrdiff_t>(next),
                               positional.end());
        std::optional<MatchResult<T>> firstWithMessages;
        MatchResult<T> last;
        for (const ArgParser<T>& alt : alts) {
          MatchResult<T> r = argMap2(rest, named, alt);
          if (r.clean()) return r;
          if (r.result && !firstWithMessages) firstWithMessages = r;
          last = std::move(r);
        }
        if (firstWithMessages) return *firstWithMessages;
        return last;
      }
    }
  }
}

// Splits the call's arguments (a later named argument replaces an earlier one
// of the same name) and matches them.
template <class T>
MatchResult<T> argMap(const CallArgs& args, const ArgParser<T>& p) {
  std::vector<OVal> positional;
  NamedArgs named;
  for (const auto& [name, value] : args) {
    if (name) {
      named.insert_or_assign(*name, value);
    } else {
      positional.push_back(value);
    }
  }
  return argMap2(std::move(positional), std::move(named), p);
}

}  // namespace sorvane
