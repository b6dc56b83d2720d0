// The two pictures: a flat raster of a 2D field and a ray-traced view of a 3D field.
#pragma once

#include "sorvane/definitions.hpp"
#include "sorvane/export/picture.hpp"
#include "sorvane/export/raytrace.hpp"

namespace sorvane {

// The pictureSide x pictureSide raster of a 2D object: its box fitted into the square and
// centred; inside (150, 150, 160, 255), outside transparent white, three samples a pixel.
// Throws the error of getBox2, getSorvane2 or the field.
Picture renderPicture2(const SymbolicObj2& obj);

// The pictureSide x pictureSide view of a 3D object from its -X side, one point light,
// four rays a pixel. Throws the error of getBox3, getSorvane3 or the field.
Picture renderPicture3(const SymbolicObj3& obj);

// The same pictures from a box and a field already built. If samples fail, the error of
// the first failing sample in row-major order is thrown.
Picture renderField2(const Bounds2& box, const Field2& field);
Picture renderField3(const Bounds3& box, const Field3& field);

// The camera and the scene (one light) that renderField3 sets up from a box.
Camera pictureCamera(const Bounds3& box);
Scene pictureScene(const Bounds3& box, const Field3& field);

}  // namespace sorvane
