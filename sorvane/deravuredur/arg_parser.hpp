/// @file
/// The argument grammar of modules: ArgParser, its combinators, and TestInvariant.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "sorvane/definitions.hpp"
#include "sorvane/deravuredur/value.hpp"

namespace sorvane {

/// An Euler characteristic held as decimal text (an optional '-' and digits), so that any
/// integer fits; nothing computes with it.
struct EulerCharacteristic {
  std::string value;  ///< The decimal text.
};
/// The Euler characteristic n.
EulerCharacteristic eulerCharacteristicOf(long long n);

/// What a module's test example must satisfy: the Euler characteristic of what it makes.
struct TestInvariant : std::variant<EulerCharacteristic> {
  using variant::variant;
};
/// Equality of the alternative and its text.
bool operator==(const TestInvariant& a, const TestInvariant& b);
/// The text form, in parentheses when prec is above 10, followed by `rest`; show is
/// showsPrec(0, t); showList is the list "[a,b]".
/// @{
std::string showsPrec(int prec, const TestInvariant& t, std::string rest = {});
std::string show(const TestInvariant& t);
std::string showList(const std::vector<TestInvariant>& ts, std::string rest = {});

/// @}
/// A value computed when first asked for; the computation must be pure, since every get() runs
/// it again.
template <class X>
class Lazy {
 public:
  /// A ready value.
  Lazy(X value)  // NOLINT: a ready value
      : make_(std::make_shared<const std::function<X()>>([v = std::move(value)] { return v; })) {}
  /// A value that `make` computes.
  explicit Lazy(std::function<X()> make)
      : make_(std::make_shared<const std::function<X()>>(std::move(make))) {}
  /// The value, computed by the function each time.
  X get() const { return (*make_)(); }

 private:
  std::shared_ptr<const std::function<X()>> make_;
};

template <class T>
class ArgParser;

/// One argument of a module: its name, its default (none for a required one), its documentation
/// text, and the grammar of the rest given the argument's value.
template <class T>
struct AP {
  std::string name;  ///< The argument's name, also its keyword.
  /// The default when the call omits the argument; none for a required one.
  std::optional<OVal> defaultValue;
  std::string doc;  ///< What the argument is, for the reference.
  /// The grammar of the rest, given the argument's value.
  std::function<ArgParser<T>(const OVal&)> next;
};
/// The end of a grammar: its result.
template <class T>
struct APTerminator {
  T result;  ///< The result.
};
/// A check: when the condition holds, the call fails with the message.
template <class T>
struct APFailIf {
  bool condition;           ///< Whether the call fails.
  std::string message;      ///< The failure's message.
  Lazy<ArgParser<T>> next;  ///< The grammar of the rest.
};
/// An example call of the module, for the reference.
template <class T>
struct APExample {
  std::string script;       ///< The example script.
  Lazy<ArgParser<T>> next;  ///< The grammar of the rest.
};
/// A test call of the module with what its result must satisfy.
template <class T>
struct APTest {
  std::string script;                     ///< The test script.
  std::vector<TestInvariant> invariants;  ///< What the result must satisfy.
  Lazy<ArgParser<T>> next;                ///< The grammar of the rest.
};
/// Alternative grammars: the first that matches the call is taken.
template <class T>
struct APBranch {
  Lazy<std::vector<ArgParser<T>>> alternatives;  ///< The alternatives in order.
};

/// The alternatives of a grammar node.
template <class T>
using ArgParserNode =
    std::variant<AP<T>, APTerminator<T>, APFailIf<T>, APExample<T>, APTest<T>, APBranch<T>>;

/// A module's argument grammar with result type T: a cheap handle to an immutable node (one of
/// AP, APTerminator, APFailIf, APExample, APTest, APBranch).
template <class T>
class ArgParser {
 public:
  /// The result type.
  using Result = T;
  /// A grammar of one node alternative.
  template <class Alt, class = std::enable_if_t<
                           std::is_same_v<Alt, AP<T>> || std::is_same_v<Alt, APTerminator<T>> ||
                           std::is_same_v<Alt, APFailIf<T>> || std::is_same_v<Alt, APExample<T>> ||
                           std::is_same_v<Alt, APTest<T>> || std::is_same_v<Alt, APBranch<T>>>>
  ArgParser(Alt a)  // NOLINT
      : node_(std::make_shared<const ArgParserNode<T>>(std::move(a))) {}

  /// The node.
  const ArgParserNode<T>& node() const { return *node_; }
  /// The kind of the node: the index of its alternative.
  std::size_t index() const { return node_->index(); }
  /// The alternative Alt of the node, or null when it is of another kind.
  template <class Alt>
  const Alt* as() const {
    return std::get_if<Alt>(node_.get());
  }

 private:
  std::shared_ptr<const ArgParserNode<T>> node_;
};

/// The grammar that takes nothing and gives x.
template <class T>
ArgParser<std::decay_t<T>> pure(T&& x) {
  return APTerminator<std::decay_t<T>>{std::forward<T>(x)};
}

/// Sequencing (>>=): g is pushed to every end of p. Only p's top node is
/// looked at; what lies behind it is built when the matcher reaches it.
template <class A, class G>
auto bind(const ArgParser<A>& p, G g) -> std::invoke_result_t<const G&, const A&> {
  using PB = std::invoke_result_t<const G&, const A&>;
  using B = typename PB::Result;
  auto gs = std::make_shared<const G>(std::move(g));
  return std::visit(
      [&](const auto& n) -> PB {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, AP<A>>) {
          return AP<B>{n.name, n.defaultValue, n.doc,
                       [k = n.next, gs](const OVal& v) { return sorvane::bind(k(v), *gs); }};
        } else if constexpr (std::is_same_v<N, APTerminator<A>>) {
          return (*gs)(n.result);
        } else if constexpr (std::is_same_v<N, APFailIf<A>>) {
          return APFailIf<B>{n.condition, n.message,
                             Lazy<PB>([r = n.next, gs] { return sorvane::bind(r.get(), *gs); })};
        } else if constexpr (std::is_same_v<N, APExample<A>>) {
          return APExample<B>{n.script,
                              Lazy<PB>([r = n.next, gs] { return sorvane::bind(r.get(), *gs); })};
        } else if constexpr (std::is_same_v<N, APTest<A>>) {
          return APTest<B>{n.script, n.invariants,
                           Lazy<PB>([r = n.next, gs] { return sorvane::bind(r.get(), *gs); })};
        } else {
          return APBranch<B>{Lazy<std::vector<PB>>([bs = n.alternatives, gs] {
            std::vector<PB> out;
            for (const auto& b : bs.get()) out.push_back(sorvane::bind(b, *gs));
            return out;
          })};
        }
      },
      p.node());
}

/// >>: p, then q, ignoring p's result.
template <class A, class B>
ArgParser<B> then(const ArgParser<A>& p, ArgParser<B> q) {
  return sorvane::bind(p, [q = std::move(q)](const A&) { return q; });
}

/// The grammar p with f applied to its result.
template <class F, class A>
auto fmap(F f, const ArgParser<A>& p)
    -> ArgParser<std::decay_t<std::invoke_result_t<F&, const A&>>> {
  using B = std::decay_t<std::invoke_result_t<F&, const A&>>;
  return sorvane::bind(
      p, [f = std::move(f)](const A& v) { return ArgParser<B>(APTerminator<B>{f(v)}); });
}

/// <$: p's nodes with x as the result.
template <class X, class A>
ArgParser<X> replaceResult(X x, const ArgParser<A>& p) {
  return sorvane::bind(p,
                       [x = std::move(x)](const A&) { return ArgParser<X>(APTerminator<X>{x}); });
}

/// <*>: the nodes of pf, then those of px; the function applied to the value.
template <class FnT, class A>
auto ap(const ArgParser<FnT>& pf, ArgParser<A> px)
    -> ArgParser<std::decay_t<std::invoke_result_t<const FnT&, const A&>>> {
  using B = std::decay_t<std::invoke_result_t<const FnT&, const A&>>;
  return sorvane::bind(pf, [px = std::move(px)](const FnT& f) {
    return sorvane::bind(px, [f](const A& v) { return ArgParser<B>(APTerminator<B>{f(v)}); });
  });
}

/// The nodes of pa, then those of pb; f applied to both results.
template <class F, class A, class B>
auto liftA2(F f, const ArgParser<A>& pa, ArgParser<B> pb)
    -> ArgParser<std::decay_t<std::invoke_result_t<F&, const A&, const B&>>> {
  using C = std::decay_t<std::invoke_result_t<F&, const A&, const B&>>;
  return sorvane::bind(pa, [f = std::move(f), pb = std::move(pb)](const A& a) {
    return sorvane::bind(pb, [f, a](const B& b) { return ArgParser<C>(APTerminator<C>{f(a, b)}); });
  });
}

/// *>: the nodes of pa, then pb's; pb's result.
template <class A, class B>
ArgParser<B> seqRight(const ArgParser<A>& pa, ArgParser<B> pb) {
  return then(pa, std::move(pb));
}

/// <*: the nodes of pa, then pb's; pa's result.
template <class A, class B>
ArgParser<A> seqLeft(const ArgParser<A>& pa, ArgParser<B> pb) {
  return sorvane::bind(pa, [pb = std::move(pb)](const A& a) {
    return sorvane::bind(pb, [a](const B&) { return ArgParser<A>(APTerminator<A>{a}); });
  });
}

/// <|>: the alternatives of both, branches flattened, a's first.
template <class T>
ArgParser<T> choice(const ArgParser<T>& a, const ArgParser<T>& b) {
  std::vector<ArgParser<T>> alts;
  for (const ArgParser<T>* p : {&a, &b}) {
    if (const auto* br = p->template as<APBranch<T>>()) {
      for (auto& x : br->alternatives.get()) alts.push_back(x);
    } else {
      alts.push_back(*p);
    }
  }
  return APBranch<T>{std::move(alts)};
}
/// The same as choice(a, b).
template <class T>
ArgParser<T> operator|(const ArgParser<T>& a, const ArgParser<T>& b) {
  return choice(a, b);
}

/// empty / mzero: a grammar that always fails with the empty message.
template <class T>
ArgParser<T> emptyAP() {
  return APFailIf<T>{true, "", Lazy<ArgParser<T>>([]() -> ArgParser<T> {
                       throw Error("the rest of a failing grammar was asked for");
                     })};
}

/// fail: ends the run with an error carrying the message.
template <class T>
[[noreturn]] ArgParser<T> failAP(const std::string& message) {
  throw Error(message);
}

/// Zero or more results of v, as many as match.
template <class T>
ArgParser<std::vector<T>> many(const ArgParser<T>& v);

/// One result of v in front of the results of many v. v must start with a
/// node that takes an argument, or the recursion never ends.
template <class T>
ArgParser<std::vector<T>> some(const ArgParser<T>& v) {
  return sorvane::bind(v, [v](const T& x) {
    return fmap(
        [x](const std::vector<T>& xs) {
          std::vector<T> out;
          out.reserve(xs.size() + 1);
          out.push_back(x);
          out.insert(out.end(), xs.begin(), xs.end());
          return out;
        },
        many(v));
  });
}

/// Zero or more results of v: some(v), or no result.
template <class T>
ArgParser<std::vector<T>> many(const ArgParser<T>& v) {
  return choice(some(v), ArgParser<std::vector<T>>(APTerminator<std::vector<T>>{{}}));
}

}  // namespace sorvane
