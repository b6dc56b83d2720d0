/// @file
/// The grid mesher: a 3D field over a box becomes a triangle mesh.
#pragma once

#include <cstddef>
#include <functional>
#include <span>

#include "sorvane/definitions.hpp"

namespace sorvane {

/// The triangle mesh of the field f over the box from p1 to p2: the surface where f crosses 0.
///
/// Each axis of the box is cut into ceil((p2 - p1) / res) equal steps, so the grid step is at
/// most res. The crossing on every grid edge whose ends are one inside (value at most 0) and
/// one outside is found and refined against f; a sample that is NaN or infinite counts as
/// outside. Degenerate triangles, and pairs of triangles that cancel each other, are dropped.
/// Runs on every thread of the current TBB arena (see symbolicGetMesh to limit it); the result
/// is the same, bit for bit and in the same order, on any number of threads.
///
/// @param p1 the lower corner of the box.
/// @param p2 the upper corner of the box.
/// @param res the grid step, in length units. A box whose extent on an axis is below one step
/// in the direction of res (p2 below p1, or a negative res) gives the empty mesh.
/// @param f the field; called from many threads at once.
/// @throws Error "getMesh: the resolution must be a finite number other than 0", "getMesh: the
/// box has a side that is not finite", "getMesh: the grid is too large to build: ..." (all before
/// any sampling), "unclosed loop in paths given", "out of memory while meshing", and whatever f
/// throws.
TriangleMesh getMesh(R3 p1, R3 p2, R res, const Field3& f);

namespace detail {
/// getMesh for a caller that hands its field over: where that was the field's last handle, its
/// memory goes back to the system once sampling ends, before the triangles are joined.
TriangleMesh getMeshTaking(R3 p1, R3 p2, R res, Field3 f);

/// The triangles getMeshTaking makes, handed out rather than joined: count gets their number
/// once every one is known, then each gets them in order, a run at a time, in a span that lasts
/// only for the call. Errors as getMesh, except that those of count and each go on unchanged.
void streamMesh(R3 p1, R3 p2, R res, Field3 f, const std::function<void(std::size_t)>& count,
                const std::function<void(std::span<const Triangle>)>& each);
}  // namespace detail

}  // namespace sorvane
