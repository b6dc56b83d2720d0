// The 2D raster and the 3D ray-traced view, rows rendered in parallel.
#include "sorvane/export/render_picture.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "sorvane/object_util/get_box.hpp"
#include "sorvane/object_util/get_sorvane.hpp"
#include "sorvane/object_util/region_field.hpp"
#include "sorvane/parallel.hpp"

namespace sorvane {

namespace {

// Rows are independent; parallelFor reports the lowest failing row, and within a row the
// samples run in order, so the error is that of the first failing sample in row-major order.
template <class F>
void forEachRow(const F& renderRow) {
  parallelFor(static_cast<std::size_t>(pictureSide),
              [&](std::size_t j) { renderRow(static_cast<int>(j)); });
}

// The pixel's channels: a pixel is written exactly once.
void put(Picture& pic, int i, int j, Colour c) {
  const std::size_t at = 4 * (static_cast<std::size_t>(pictureSide) * j + i);
  pic.data[at] = c.r;
  pic.data[at + 1] = c.g;
  pic.data[at + 2] = c.b;
  pic.data[at + 3] = c.a;
}

Picture blankPicture() {
  return Picture{pictureSide, pictureSide, std::vector<std::uint8_t>(pictureByteCount, 0)};
}

constexpr Colour kInside2{150, 150, 160, 255};
constexpr Colour kOutside2{255, 255, 255, 0};
constexpr Colour kObjColour3{200, 200, 230, 255};
constexpr Colour kBackground3{255, 255, 255, 0};

// The picture's own max: with a NaN operand the left one is kept.
R maxP(R u, R w) { return u <= w ? w : u; }

}  // namespace

Picture renderField2(const Bounds2& box, const Field2& field) {
  const R x1 = box.first.x, y1 = box.first.y;
  const R x2 = box.second.x, y2 = box.second.y;
  const R w = x2 - x1;
  const R h = y2 - y1;
  const R s = w <= h ? h : w;
  const R mx = (s - w) * 0.5;
  const R my = (h - s) * 0.5;
  const R left = x1 - mx;
  const R top = y2 - my;
  constexpr std::array<R, 3> kOffsets{-0.25, 0, 0.25};

  Picture pic = blankPicture();
  forEachRow([&](int j) {
    for (int i = 0; i < pictureSide; ++i) {
      std::array<Colour, 3> samples;
      for (std::size_t k = 0; k < kOffsets.size(); ++k) {
        const R x = left + s * ((static_cast<R>(i) + kOffsets[k]) / 150.0);
        const R y = top - s * ((static_cast<R>(j) + kOffsets[k]) / 150.0);
        samples[k] = field(R2{x, y}) < 0 ? kInside2 : kOutside2;
      }
      put(pic, i, j, average(samples));
    }
  });
  return pic;
}

namespace {

// The box's centre in y and z and its largest half-extent d in those axes, folded left to
// right.
struct ViewSetUp {
  R cy, cz, d;
};

ViewSetUp viewSetUp(const Bounds3& box) {
  const auto& [lo, hi] = box;
  const R cy = (lo.y + hi.y) / 2;
  const R cz = (lo.z + hi.z) / 2;
  R d = std::fabs(lo.y - cy);
  d = maxP(d, std::fabs(hi.y - cy));
  d = maxP(d, std::fabs(lo.z - cz));
  d = maxP(d, std::fabs(hi.z - cz));
  return {cy, cz, d};
}

}  // namespace

Camera pictureCamera(const Bounds3& box) {
  const auto [cy, cz, d] = viewSetUp(box);
  return Camera{{box.first.x - d * 2.2, cy, cz}, {0, -1, 0}, {0, 0, -1}, 1};
}

Scene pictureScene(const Bounds3& box, const Field3& field) {
  const auto& [lo, hi] = box;
  const ViewSetUp su = viewSetUp(box);
  const Light light{{lo.x - su.d * 1.5, lo.y - (hi.y - lo.y) * 0.4, su.cz}, su.d * 0.03};
  return Scene{field, kObjColour3, {light}, kBackground3};
}

Picture renderField3(const Bounds3& box, const Field3& field) {
  const Camera camera = pictureCamera(box);
  const Scene scene = pictureScene(box, field);
  const R delta = 0.25 / 150;

  Picture pic = blankPicture();
  forEachRow([&](int j) {
    const R v = static_cast<R>(j) / 150.0 - 0.5;
    const R vp = v + delta, vm = v + (-delta);
    for (int i = 0; i < pictureSide; ++i) {
      const R u = static_cast<R>(i) / 150.0 - 0.5;
      const R up = u + delta, um = u + (-delta);
      const std::array<Colour, 4> samples{
          traceRay(cameraRay(camera, {up, vp}), 2.0, box, scene),
          traceRay(cameraRay(camera, {um, vp}), 0.5, box, scene),
          traceRay(cameraRay(camera, {up, vm}), 0.5, box, scene),
          traceRay(cameraRay(camera, {um, vm}), 0.5, box, scene),
      };
      put(pic, i, j, average(samples));
    }
  });
  return pic;
}

// A pruning cell of a picture: a 32nd of the box's longest side.
R cellFor(const Bounds2& b) {
  return std::max(b.second.x - b.first.x, b.second.y - b.first.y) / 32;
}
R cellFor(const Bounds3& b) {
  return std::max({b.second.x - b.first.x, b.second.y - b.first.y, b.second.z - b.first.z}) / 32;
}

// The box first, then the field: both once per picture.
Picture renderPicture2(const SymbolicObj2& obj) {
  const Bounds2 box = getBox2(obj);
  return renderField2(box, regionField2(getSorvane2(obj), box, cellFor(box)));
}

Picture renderPicture3(const SymbolicObj3& obj) {
  const Bounds3 box = getBox3(obj);
  return renderField3(box, regionField3(getSorvane3(obj), box, cellFor(box)));
}

}  // namespace sorvane
