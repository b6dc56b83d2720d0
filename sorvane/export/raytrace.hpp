// Ray-tracer records, camera rays, colour averaging, and ray marching with shading.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "sorvane/definitions.hpp"
#include "sorvane/export/picture.hpp"

namespace sorvane {

// An image plane spanned by two axes, centred focal * (xAxis x yAxis) from the position.
struct Camera {
  R3 position;
  R3 xAxis;
  R3 yAxis;
  R focal;
};

struct Ray {
  R3 origin;
  R3 direction;
};

struct Light {
  R3 position;
  R intensity;
};

// What the tracer sees: the object's field (negative inside), its colour, the lights and
// the background.
struct Scene {
  Field3 field;
  Colour objColour;
  std::vector<Light> lights;
  Colour background;
};

// The ray through image-plane point p = (x along xAxis, y along yAxis); it starts on the
// image plane and has a unit direction. A degenerate camera gives a NaN direction.
Ray cameraRay(const Camera& camera, R2 p);

// Per channel the mean rounded to nearest, ties to even; (0, 0, 0, 0) for no colours.
Colour average(std::span<const Colour> colours);

// The colour seen along the ray with base step `step` through `box`. Never throws on its
// own; an error of the scene's field reaches the caller.
Colour traceRay(const Ray& ray, R step, const Bounds3& box, const Scene& scene);

// The march's next parameter from t, where the field is v.
R marchStep(R t, R v, R step);

// Text forms at a precedence (enclosed in parentheses from 11 on), followed by `rest`.
std::string showsPrec(int prec, const Camera& c, std::string rest = {});
std::string showsPrec(int prec, const Ray& r, std::string rest = {});
std::string showsPrec(int prec, const Light& l, std::string rest = {});
std::string show(const Camera& c);
std::string show(const Ray& r);
std::string show(const Light& l);
std::string showList(const std::vector<Camera>& cs, std::string rest = {});
std::string showList(const std::vector<Ray>& rs, std::string rest = {});
std::string showList(const std::vector<Light>& ls, std::string rest = {});

}  // namespace sorvane
