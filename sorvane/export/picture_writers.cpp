// Pictures of objects: box and field built once, then rendered and sent down the PNG road.
#include "sorvane/export/picture_writers.hpp"

#include "sorvane/export/png.hpp"
#include "sorvane/export/render_picture.hpp"
#include "sorvane/object_util/get_box.hpp"
#include "sorvane/object_util/get_sorvane.hpp"

namespace sorvane {

Picture renderPicture2(const SymbolicObj2& obj) {
  const Bounds2 box = getBox2(obj);
  return renderField2(box, getSorvane2(obj));
}

Picture renderPicture3(const SymbolicObj3& obj) {
  const Bounds3 box = getBox3(obj);
  return renderField3(box, getSorvane3(obj));
}

PictureVariant DiscreteAproxable<SymbolicObj2, PictureVariant>::discreteAprox(
    R, const SymbolicObj2& obj) {
  return dynamicImage(renderPicture2(obj));
}

PictureVariant DiscreteAproxable<SymbolicObj3, PictureVariant>::discreteAprox(
    R, const SymbolicObj3& obj) {
  return dynamicImage(renderPicture3(obj));
}

void writePNG2(R, const std::string& path, const SymbolicObj2& obj) {
  Export::writePngFile(path, [&] { return dynamicImage(renderPicture2(obj)); });
}

void writePNG3(R, const std::string& path, const SymbolicObj3& obj) {
  Export::writePngFile(path, [&] { return dynamicImage(renderPicture3(obj)); });
}

}  // namespace sorvane
