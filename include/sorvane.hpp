/// @file
/// The library's interface: object trees and their fields, packing, meshing and outlining, the
/// writers and formatters, the generic writers, and the script entry with its parser. A caller
/// includes this header only.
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

/// @namespace sorvane
/// Everything of the library.
///
/// **Units.** Lengths are plain numbers in the caller's unit. The writers put them in the file
/// unchanged: SVG and G-code state millimetres, and STL and OBJ, which carry no unit, are read as
/// millimetres by the programs that print them. Angles of the C++ constructors (rotate, rotate3,
/// rotate3V) are radians; the twist of ExtrudeRM and ExtrudeRotateR, the sweep of
/// RotateExtrude, and every angle of the script language are degrees.
///
/// **Inside and outside.** An object is its field: a function from a point to a number that is
/// at most 0 inside (negative inside, positive outside, 0 on the surface). A sample that is NaN
/// or infinite counts as outside.
///
/// **Resolution.** Meshing and outlining sample the field on a grid whose step is the
/// resolution, in length units; see symbolicGetMesh and symbolicGetContour for what a zero,
/// negative, non-finite or tiny one does.
///
/// **Threads.** Meshing, outlining and formatting use every thread the current TBB arena
/// allows. To limit them, run the call inside a `tbb::task_arena` of N threads or hold a
/// `tbb::global_control(tbb::global_control::max_allowed_parallelism, N)`. The results are the
/// same bits, in the same order, on any number of threads.
///
/// **Errors.** Bad input throws sorvane::Error with a message; running out of memory is
/// reported as sorvane::Error "out of memory while ..." at the library's entry points.

/// @namespace sorvane::Export
/// The generic writers: a meshing or outlining function (such as symbolicGetMesh) and a
/// formatter bound onto the file writing of writeTextFile or writeBinaryFile.

/// @namespace sorvane::MarchingSquares
/// The plain marching-squares outline of a 2D field.
