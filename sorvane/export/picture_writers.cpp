// The public picture writers: an object's picture sent down the PNG road.
#include "sorvane/export/picture_writers.hpp"

#include "sorvane/export/png.hpp"
#include "sorvane/export/render_picture.hpp"
#include "sorvane/out_of_memory.hpp"

namespace sorvane {

// Renders an object either to a tagged picture in memory or to a PNG file. The file writers hand
// the rendering over as a callback, so that writePngFile can open the file before the costly work
// starts.
PictureVariant DiscreteAproxable<SymbolicObj2, PictureVariant>::discreteAprox(
    R, const SymbolicObj2& obj) {
  return dynamicImage(renderPicture2(obj));
}

PictureVariant DiscreteAproxable<SymbolicObj3, PictureVariant>::discreteAprox(
    R, const SymbolicObj3& obj) {
  return dynamicImage(renderPicture3(obj));
}

void writePNG2(R, const std::string& path, const SymbolicObj2& obj) try {
  Export::writePngFile(path, [&] { return dynamicImage(renderPicture2(obj)); });
} catch (...) {
  // Leaving this handler normally would end the function as a success, so the call has to throw.
  rethrowOutOfMemoryAs("writing", path);
}

void writePNG3(R, const std::string& path, const SymbolicObj3& obj) try {
  Export::writePngFile(path, [&] { return dynamicImage(renderPicture3(obj)); });
} catch (...) {
  rethrowOutOfMemoryAs("writing", path);
}

}  // namespace sorvane
