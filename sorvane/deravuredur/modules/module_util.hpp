// How the built-in modules write their grammars: the shared argument definitions, sequencing
// helpers, and the module functions that the table lists.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "sorvane/deravuredur/modules/helpers.hpp"
#include "sorvane/deravuredur/util/arg_parser.hpp"
#include "sorvane/deravuredur/util/oval.hpp"

namespace sorvane::modules {

using Children = std::vector<OVal>;
using Grammar = ArgParser<ModuleAction>;

// Target types beyond the plain ones.
using NumOrInterval = std::variant<R, Interval>;
using NumOrR3 = std::variant<R, R3>;
// A number, then a list of two numbers, then a list of three.
using VectorArg = std::variant<R, std::variant<R2, R3>>;
// A function of (x, y), applied to x and then its result to y.
using HeightFn = std::function<std::function<R(R)>(R)>;
using HeightArg = std::variant<R, HeightFn>;
using RampArg = std::variant<R, FnRR>;
using ShiftArg = std::variant<R2, FnRR2>;
using OptRamp = std::optional<RampArg>;
using OptShift = std::optional<ShiftArg>;

// The shared argument definitions: a name at a target type, no default, no documentation.
inline ArgParser<R> rArg() { return argument<R>("r"); }
inline ArgParser<bool> centerArg() { return argument<bool>("center"); }
inline ArgParser<Integer> fnArg() { return argument<Integer>("$fn"); }
inline ArgParser<NumOrInterval> intervalArg(std::string name) {
  return argument<NumOrInterval>(std::move(name));
}
inline ArgParser<R> bottomRadiusArg() { return argument<R>("r1"); }
inline ArgParser<R> topRadiusArg() { return argument<R>("r2"); }
inline ArgParser<R> sweepAngleArg() { return argument<R>("a"); }
inline ArgParser<OVal> rotateAngleArg() { return argument<OVal>("a"); }
inline ArgParser<R> widthArg() { return argument<R>("w"); }
inline ArgParser<R> sepArg() { return argument<R>("sep"); }
inline ArgParser<R2> sizeArg() { return argument<R2>("size"); }
inline ArgParser<OptShift> extrudeTranslateArg() { return argument<OptShift>("translate"); }
inline ArgParser<ShiftArg> sweepTranslateArg() { return argument<ShiftArg>("translate"); }

// An argument refined with its documentation, and with a default.
template <class T>
ArgParser<T> documented(const ArgParser<T>& p, std::string text) {
  return doc(p, std::move(text));
}
template <class T, class X>
ArgParser<T> documented(const ArgParser<T>& p, const X& byDefault, std::string text) {
  return doc(defaultTo(p, byDefault), std::move(text));
}

// The example nodes, in order, in front of `rest`.
template <class T>
ArgParser<T> withExamples(const std::vector<std::string>& texts, ArgParser<T> rest) {
  for (auto it = texts.rbegin(); it != texts.rend(); ++it) rest = then(example(*it), rest);
  return rest;
}

struct TestText {
  std::string script;
  long long eulerCharacteristic;
};
// The test nodes, each with its Euler characteristic, in order, in front of `rest`.
template <class T>
ArgParser<T> withTests(const std::vector<TestText>& tests, ArgParser<T> rest) {
  for (auto it = tests.rbegin(); it != tests.rend(); ++it) {
    rest = then(eulerCharacteristic(test(it->script), it->eulerCharacteristic), rest);
  }
  return rest;
}

// The end of a grammar: the action that yields `vals` when run.
inline Grammar yielding(std::vector<OVal> vals) {
  return pure(ModuleAction([vals = std::move(vals)] { return vals; }));
}
template <class F>
Grammar acting(F f) {
  return pure(ModuleAction(std::move(f)));
}

// The module functions of the table.
Grammar sphereModule(const Children&);
Grammar cubeModule(const Children&);
Grammar squareModule(const Children&);
Grammar cylinderModule(const Children&);
Grammar circleModule(const Children&);
Grammar polygonModule(const Children&);
Grammar unionModule(const Children&);
Grammar differenceModule(const Children&);
Grammar intersectionModule(const Children&);
Grammar translateModule(const Children&);
Grammar scaleModule(const Children&);
Grammar rotateModule(const Children&);
Grammar linearExtrudeModule(const Children&);
Grammar packModule(const Children&);
Grammar shellModule(const Children&);
Grammar rotateExtrudeModule(const Children&);
Grammar unitModule(const Children&);

}  // namespace sorvane::modules
