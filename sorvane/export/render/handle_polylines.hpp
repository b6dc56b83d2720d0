// Polyline joining and reduction: loose outline pieces become fewer, cleaner polylines.
#pragma once

#include <vector>

#include "sorvane/definitions.hpp"

namespace sorvane {

// Chains pieces whose ends meet. A chain grows only at its end, taking the first remaining
// piece (in input order) that starts there, or else ends there (then reversed). Chains appear
// in the order they were started. An empty piece ends the search of the chain that reaches it;
// an empty first piece of a chain is emitted as it is.
std::vector<Polyline> joinSegs(const std::vector<Polyline>& pieces);

// Removes repeated points and points on a straight run seen from the last kept point.
Polyline reducePolyline(const Polyline& line);

// True when the polyline has at least two points.
inline bool polylineNotNull(const Polyline& line) { return line.size() >= 2; }

// Drops pieces of fewer than two points, joins the rest and reduces every result.
std::vector<Polyline> cleanLoopsFromSegs(const std::vector<Polyline>& pieces);

}  // namespace sorvane
