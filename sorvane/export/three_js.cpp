// The three.js geometry script.
#include "sorvane/export/three_js.hpp"

#include <cstdint>
#include <cstring>

#include "sorvane/export/format_each.hpp"
#include "sorvane/export/text_builder.hpp"
#include "sorvane/number_styles.hpp"

namespace sorvane {
namespace {

// Writes a mesh as a script in which each triangle adds three vertices of its own and one face
// that refers to them by number. Corners are not shared, so triangle t owns vertices 3t to 3t + 2
// and the face pass needs no lookup. Both passes must therefore number the triangles in the same
// order.
constexpr std::size_t kMaxVertexChars = 8 + 3 * kMaxBfChars;
// The 8 covers the fixed characters: 6 in a face, 7 in a vertex line.
constexpr std::size_t kMaxFaceChars = 8 + 3 * kMaxIntChars;

inline char* putVertex(char* p, R3 v) {
  std::memcpy(p, "v(", 2);
  p = writeBf(p + 2, v.x);
  *p++ = ',';
  p = writeBf(p, v.y);
  *p++ = ',';
  p = writeBf(p, v.z);
  std::memcpy(p, ");\n", 3);
  return p + 3;
}

}  // namespace

ChunkedText jsTHREE(LazyList<Triangle> mesh) {
  TextBuilder vertices = writerText([mesh](TextSink& sink) {
    appendEach(sink, mesh, 3 * kMaxVertexChars, [](const Triangle& t, char* p) {
      // The innermost call runs first, so the corners come out as a, b, c.
      return putVertex(putVertex(putVertex(p, t.a), t.b), t.c);
    });
  });
  // The faces need only the number of triangles; the vertex pass computed them all.
  TextBuilder faces = writerText([mesh](TextSink& sink) {
    appendEach(sink, IndexList{mesh.size()}, kMaxFaceChars, [](std::size_t t, char* p) {
      // Triangle 2 gives f(6,7,8).
      std::int64_t i = static_cast<std::int64_t>(3 * t);
      std::memcpy(p, "f(", 2);
      p = writeInt(p + 2, i);
      *p++ = ',';
      p = writeInt(p, i + 1);
      *p++ = ',';
      p = writeInt(p, i + 2);
      std::memcpy(p, ");", 2);
      return p + 2;
    });
  });
  // The literal after the faces begins with the brace that closes the Shape function.
  return toLazyText(
      "var Shape = function(){\n"
      "var s = this;\n"
      "THREE.Geometry.call(this);\n"
      "function vec(x,y,z){return new THREE.Vector3(x,y,z);}\n"
      "function v(x,y,z){s.vertices.push(vec(x,y,z));}\n"
      "function f(a,b,c){"
      "s.faces.push(new THREE.Face3(a,b,c));"
      "}\n" +
      std::move(vertices) + std::move(faces) +
      "}\n"
      "Shape.prototype = new THREE.Geometry();\n"
      "Shape.prototype.constructor = Shape;\n");
}

}  // namespace sorvane
