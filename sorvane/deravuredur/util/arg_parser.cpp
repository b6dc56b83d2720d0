// Module argument builders (argument, doc, defaultTo, example, test,
// eulerCharacteristic) and the matcher that runs a grammar against a call.
#include "sorvane/deravuredur/util/arg_parser.hpp"

namespace sorvane {

namespace arg_detail {

std::string argumentMessage(const std::string& name, const OVal& v) {
  if (const OError* e = v.as<OError>()) {
    std::string m = "error in computing value for arugment " + name + ": ";
    for (const std::string& s : e->messages) m += s;
    return m;
  }
  // Showing a value that holds a run-ending failure would end the run, yet no
  // caller shows a failed match's message: carry the failure's own text
  // instead, so that the match simply fails.
  if (std::optional<PendingFailure> p = firstPending(v)) return p->message;
  return "arg " + show(v) + " not compatible with " + name;
}

void impossible() { throw Error("Impossible!"); }

}  // namespace arg_detail

ArgParser<Unit> example(std::string script) {
  return APExample<Unit>{std::move(script), Lazy<ArgParser<Unit>>(pure(Unit{}))};
}

ArgParser<Unit> test(std::string script) {
  return APTest<Unit>{std::move(script), {}, Lazy<ArgParser<Unit>>(pure(Unit{}))};
}

}  // namespace sorvane
