// Everything a caller of the library needs.
#pragma once

#include <sorvane/definitions.hpp>
#include <sorvane/export/marching_squares.hpp>
#include <sorvane/export/mesh_util.hpp>
#include <sorvane/export/number_styles.hpp>
#include <sorvane/export/picture_writers.hpp>
#include <sorvane/export/png.hpp>
#include <sorvane/export/render/get_loops.hpp>
#include <sorvane/export/render/get_mesh.hpp>
#include <sorvane/export/render/get_segs.hpp>
#include <sorvane/export/render/handle_polylines.hpp>
#include <sorvane/export/render/handle_squares.hpp>
#include <sorvane/export/render/interpolate.hpp>
#include <sorvane/export/render/refine_segs.hpp>
#include <sorvane/export/render/tesselate_loops.hpp>
#include <sorvane/export/render_picture.hpp>
#include <sorvane/export/symbolic/rebound2.hpp>
#include <sorvane/export/symbolic/rebound3.hpp>
#include <sorvane/export/symbolic_mesh.hpp>
#include <sorvane/export/symbolic_obj2.hpp>
#include <sorvane/export/writers.hpp>
#include <sorvane/math_util.hpp>
#include <sorvane/object_util/get_box.hpp>
#include <sorvane/object_util/get_sorvane.hpp>
#include <sorvane/pack.hpp>
#include <sorvane/primitives.hpp>
