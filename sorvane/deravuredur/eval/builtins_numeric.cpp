// The numeric built-in functions: pi, the trigonometric and hyperbolic functions, rounding,
// logarithms, max, min, atan2, pow and map.
#include <cmath>

#include "sorvane/deravuredur/eval/builtin_numbers.hpp"
#include "sorvane/deravuredur/eval/builtin_support.hpp"
#include "sorvane/deravuredur/eval/builtins.hpp"

namespace sorvane {

namespace {

using namespace builtins;

OVal number1(R (*f)(R)) {
  return builtin1(OKind::Number, PendingKind::Number,
                  [f](const OVal& x) { return oNum(f(numberIn(x))); });
}

OVal number2(R (*f)(R, R)) {
  return builtin2(OKind::Number, OKind::Number, PendingKind::Number,
                  [f](const OVal& x, const OVal& y) {
                    // The first operand is looked at first, as the order of application goes.
                    const R a = numberIn(x);
                    return oNum(f(a, numberIn(y)));
                  });
}

// Angles are in radians, so sin(90) is about 0.894, not 1.
R sinR(R x) { return std::sin(x); }
R cosR(R x) { return std::cos(x); }
R tanR(R x) { return std::tan(x); }
// Outside [-1, 1] the result is NaN rather than an error value; the same holds for acos.
R asinR(R x) { return std::asin(x); }
R acosR(R x) { return std::acos(x); }
R atanR(R x) { return std::atan(x); }
R sinhR(R x) { return std::sinh(x); }
R coshR(R x) { return std::cosh(x); }
R tanhR(R x) { return std::tanh(x); }
R absR(R x) { return std::fabs(x); }
// +0, -0 and NaN come back unchanged.
R signR(R x) { return x > 0 ? 1.0 : x < 0 ? -1.0 : x; }
R expR(R x) { return std::exp(x); }
// Natural logarithm: zero gives minus infinity and a negative number NaN.
R lnR(R x) { return std::log(x); }
R sqrtR(R x) { return std::sqrt(x); }
// A comparison with NaN is false, so the first operand comes back: max(NaN, 1) is NaN but max(1,
// NaN) is 1.
R maxOf(R x, R y) { return x <= y ? y : x; }
// Here NaN selects the second operand: min(NaN, 1) is 1 but min(1, NaN) is NaN.
R minOf(R x, R y) { return x <= y ? x : y; }
// The ordinate comes first: atan2(1, 0) is pi/2.
R atan2R(R y, R x) { return std::atan2(y, x); }
R powR(R x, R y) { return std::pow(x, y); }

OVal mapBuiltin() {
  return builtin2(
      OKind::List, OKind::Function, PendingKind::Unknown, [](const OVal& l, const OVal& f) {
        const auto& items = l.as<OList>()->items;
        const OFunc& fn = *f.as<OFunc>();
        std::vector<OVal> out;
        out.reserve(items.size());
        // A failure inside one application stays with its item.
        for (const OVal& item : items) {
          out.push_back(deferFailure(PendingKind::Unknown, [&] { return fn.fn(item); }));
        }
        return oList(std::move(out));
      });
}

}  // namespace

std::vector<NamedValue> numericBuiltins() {
  // Built once because two entries use it: `ln` and `log` are the same natural logarithm, not base
  // 10.
  const OVal ln = number1(lnR);
  const OVal sign = number1(signR);
  return {
      {"pi", oNum(3.141592653589793)},
      {"sin", number1(sinR)},
      {"cos", number1(cosR)},
      {"tan", number1(tanR)},
      {"asin", number1(asinR)},
      {"acos", number1(acosR)},
      {"atan", number1(atanR)},
      {"sinh", number1(sinhR)},
      {"cosh", number1(coshR)},
      {"tanh", number1(tanhR)},
      {"abs", number1(absR)},
      {"sign", sign},
      {"floor", number1(floorR)},
      {"ceil", number1(ceilR)},
      {"round", number1(roundR)},
      {"exp", number1(expR)},
      {"ln", ln},
      {"log", ln},
      {"sign", sign},
      {"sqrt", number1(sqrtR)},
      {"max", number2(maxOf)},
      {"min", number2(minOf)},
      {"atan2", number2(atan2R)},
      {"pow", number2(powR)},
      {"map", mapBuiltin()},
  };
}

}  // namespace sorvane
