// The library's interface: object trees and their fields, packing, meshing and outlining, the
// writers and formatters, the generic writers, and the script entry with its parser.
#pragma once

#include <sorvane/definitions.hpp>
#include <sorvane/deravuredur.hpp>
#include <sorvane/deravuredur/parse_error.hpp>
#include <sorvane/deravuredur/parser/program.hpp>
#include <sorvane/export/binary_stl.hpp>
#include <sorvane/export/discrete_aprox.hpp>
#include <sorvane/export/export.hpp>
#include <sorvane/export/gcode.hpp>
#include <sorvane/export/marching_squares.hpp>
#include <sorvane/export/marching_squares_fill.hpp>
#include <sorvane/export/obj.hpp>
#include <sorvane/export/picture_writers.hpp>
#include <sorvane/export/render/get_contour.hpp>
#include <sorvane/export/render/get_mesh.hpp>
#include <sorvane/export/scad2.hpp>
#include <sorvane/export/scad3.hpp>
#include <sorvane/export/scad_writers.hpp>
#include <sorvane/export/stl.hpp>
#include <sorvane/export/svg.hpp>
#include <sorvane/export/symbolic_mesh.hpp>
#include <sorvane/export/symbolic_obj2.hpp>
#include <sorvane/export/three_js.hpp>
#include <sorvane/export/writers.hpp>
#include <sorvane/export/writers_2d.hpp>
#include <sorvane/object_util/get_box.hpp>
#include <sorvane/object_util/get_sorvane.hpp>
#include <sorvane/pack.hpp>
#include <sorvane/primitives.hpp>
