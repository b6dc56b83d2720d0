// Text forms of the ray-tracer records.
#include <cmath>

#include "sorvane/export/raytrace.hpp"
#include "sorvane/number_styles.hpp"

namespace sorvane {

namespace {

// A bare number field: negative values and -0.0 are parenthesised, NaN is not.
void appendNumber(std::string& out, R x) {
  // The sign bit is tested instead of x < 0 because -0.0 < 0 is false. NaN is ruled out first, as
  // it can carry a sign bit too.
  const bool paren = !std::isnan(x) && std::signbit(x);
  if (paren) out += '(';
  out += showDouble(x);
  if (paren) out += ')';
}

// Components skip appendNumber: commas and the outer parentheses already delimit them, so a
// negative x stays bare inside the triple.
void appendVector(std::string& out, R3 v) {
  out += '(';
  out += showDouble(v.x);
  out += ',';
  out += showDouble(v.y);
  out += ',';
  out += showDouble(v.z);
  out += ')';
}

// One overload per record type; showsPrecOf and showListOf pick theirs by argument type. A new
// record needs its own overload before either template accepts it.
void appendBody(std::string& out, const Camera& c) {
  out += "Camera ";
  appendVector(out, c.position);
  out += ' ';
  appendVector(out, c.xAxis);
  out += ' ';
  appendVector(out, c.yAxis);
  out += ' ';
  appendNumber(out, c.focal);
}

void appendBody(std::string& out, const Ray& r) {
  out += "Ray ";
  appendVector(out, r.origin);
  out += ' ';
  appendVector(out, r.direction);
}

void appendBody(std::string& out, const Light& l) {
  out += "Light ";
  appendVector(out, l.position);
  out += ' ';
  appendNumber(out, l.intensity);
}

// From precedence 11 up, the record is wrapped so that it reads as a single argument: a Ray at 11
// gives "(Ray (..) (..))", at 10 the same without the outer pair. The text in rest follows the
// closing parenthesis.
template <class T>
std::string showsPrecOf(int prec, const T& x, std::string rest) {
  std::string out;
  if (prec >= 11) out += '(';
  appendBody(out, x);
  if (prec >= 11) out += ')';
  out += rest;
  return out;
}

// Brackets and commas separate the elements, so no precedence is passed on and no record gets
// outer parentheses. An empty vector gives "[]" followed by rest.
template <class T>
std::string showListOf(const std::vector<T>& xs, std::string rest) {
  std::string out = "[";
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (i > 0) out += ',';
    appendBody(out, xs[i]);
  }
  out += ']';
  out += rest;
  return out;
}

}  // namespace

std::string showsPrec(int prec, const Camera& c, std::string rest) {
  return showsPrecOf(prec, c, std::move(rest));
}
std::string showsPrec(int prec, const Ray& r, std::string rest) {
  return showsPrecOf(prec, r, std::move(rest));
}
std::string showsPrec(int prec, const Light& l, std::string rest) {
  return showsPrecOf(prec, l, std::move(rest));
}
std::string show(const Camera& c) { return showsPrec(0, c); }
std::string show(const Ray& r) { return showsPrec(0, r); }
std::string show(const Light& l) { return showsPrec(0, l); }
std::string showList(const std::vector<Camera>& cs, std::string rest) {
  return showListOf(cs, std::move(rest));
}
std::string showList(const std::vector<Ray>& rs, std::string rest) {
  return showListOf(rs, std::move(rest));
}
std::string showList(const std::vector<Light>& ls, std::string rest) {
  return showListOf(ls, std::move(rest));
}

}  // namespace sorvane
