/// @file
/// The mesh front end: any 3D object becomes a triangle mesh at a resolution.
#pragma once

#include <cstddef>
#include <functional>
#include <span>

#include "sorvane/definitions.hpp"

namespace sorvane {

/// The triangle mesh of a 3D object, the surface where its field crosses 0.
///
/// The field is sampled on a grid over the object's box grown by a tenth on every side: each
/// axis is cut into ceil(extent / res) equal steps, so the step is at most res (in length
/// units). Features smaller than the step may be missed; an object smaller than the step may
/// give no triangles at all. A rounded union's members that come within the rounding radius of
/// no other member are meshed alone over their own boxes and come first, in member order; the
/// rest follow as one union. A sample that is NaN or infinite counts as outside.
///
/// Meshing runs on every thread of the current TBB arena: to limit it to N threads, make the
/// call inside `tbb::task_arena(N).execute(...)`, or hold a
/// `tbb::global_control(tbb::global_control::max_allowed_parallelism, N)`. The mesh is the
/// same, bit for bit and in the same order, on any number of threads.
///
/// @param res the grid step, in length units. A negative one gives an empty mesh.
/// @param obj the object.
/// @return the triangles, each counter-clockwise seen from outside.
/// @throws Error "getMesh: the resolution must be a finite number other than 0" for a
/// resolution of 0, NaN or infinite, before anything else; "getMesh: the grid is too large to
/// build: ..." (naming the grid it would need and the limit) for a resolution so small that the
/// grid would exceed 2^27 points in a plane, 2^43 in all, or 2^31 - 2 steps on an axis; "getMesh:
/// the box has a side that is not finite"; the errors of the object's box (getBox3) and field, and
/// of the mesher ("unclosed loop in paths given"); "out of memory while meshing".
TriangleMesh symbolicGetMesh(R res, const SymbolicObj3& obj);

/// The triangles of symbolicGetMesh(res, obj) handed out rather than made into one list, so that
/// they need not all be held at once: count gets their number once every one is known, then
/// each gets them in order, a run at a time, in a span that lasts only for the call. Errors as
/// symbolicGetMesh, before count is called; those of count and each go on unchanged.
void symbolicStreamMesh(R res, const SymbolicObj3& obj,
                        const std::function<void(std::size_t)>& count,
                        const std::function<void(std::span<const Triangle>)>& each);

/// The field of obj, the same values bit for bit near the mesh that symbolicGetMesh(res, obj)
/// makes, simplified as the mesher simplifies it over its grown box: sampling near the surface
/// evaluates only the members that decide there. Errors as symbolicGetMesh.
Field3 symbolicMeshField(R res, const SymbolicObj3& obj);

}  // namespace sorvane
