// The argument grammar's test invariants: construction, text form, equality.
#include "sorvane/deravuredur/arg_parser.hpp"

#include <string>

namespace sorvane {

EulerCharacteristic eulerCharacteristicOf(long long n) { return {std::to_string(n)}; }

bool operator==(const TestInvariant& a, const TestInvariant& b) {
  // Compares text, not numbers: "7" and "07" would differ, but eulerCharacteristicOf gives each
  // number one spelling.
  return std::get<EulerCharacteristic>(a).value == std::get<EulerCharacteristic>(b).value;
}

std::string showsPrec(int prec, const TestInvariant& t, std::string rest) {
  const std::string& n = std::get<EulerCharacteristic>(t).value;
  // A negative number gets its own parentheses whatever prec is: -2 gives "EulerCharacteristic
  // (-2)" at 0 and "(EulerCharacteristic (-2))" at 11.
  const bool negative = !n.empty() && n[0] == '-';
  std::string out;
  if (prec >= 11) out += '(';
  out += "EulerCharacteristic ";
  out += negative ? "(" + n + ")" : n;
  if (prec >= 11) out += ')';
  out += rest;
  return out;
}

std::string show(const TestInvariant& t) { return showsPrec(0, t); }

std::string showList(const std::vector<TestInvariant>& ts, std::string rest) {
  std::string out = "[";
  for (std::size_t i = 0; i < ts.size(); ++i) {
    if (i) out += ',';
    // Elements are shown at precedence 0, so they get no outer parentheses; an empty list gives
    // "[]" followed by rest.
    out += show(ts[i]);
  }
  out += ']';
  out += rest;
  return out;
}

}  // namespace sorvane
