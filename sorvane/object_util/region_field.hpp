// Fields pruned per cell of a grid over a box, for the meshers, outlines and pictures.
#pragma once

#include <cstddef>
#include <vector>

#include "sorvane/definitions.hpp"

namespace sorvane {

// While some UnprunedScope is alive, process-wide, regionField2 and regionField3 return the
// field unchanged: the front ends then evaluate the full field everywhere, with the same
// results. Meant for benchmarks that weigh what pruning costs against what it saves.
class UnprunedScope {
 public:
  UnprunedScope();
  ~UnprunedScope();
  UnprunedScope(const UnprunedScope&) = delete;
  UnprunedScope& operator=(const UnprunedScope&) = delete;
};

// A field that gives f's value at every point, bit for bit, and inside the box evaluates in
// each cell (of side about `cell`) only the members and edges that can decide the value there.
// With a reach above 0 it also finds the cells whose points, and all points within the reach of
// them, have one sign class (value <= 0 or not); see sampleBatch. Returns f itself when no cell
// prunes or proves anything, or when f is not a built field.
Field2 regionField2(const Field2& f, const Bounds2& box, R cell, R reach = 0);
Field3 regionField3(const Field3& f, const Bounds3& box, R cell, R reach = 0);

// The field to evaluate single points of f with: the full field when f is a region field whose
// cells all keep it, which spares finding the cell; otherwise f.
Field3 pointField(const Field3& f);

// The grid samplers' row call: out[i] is f's value at ps[i], except in the cells of a region
// field whose sign is proven up to its reach, where it is a value of that sign. A grid sampler
// whose step is at most the reach, and that reads a sample's value only where a neighbouring
// grid point (within one step on every axis) has the other sign class, reads the same values.
void sampleBatch(const Field2& f, const R2* ps, R* out, std::size_t n);
void sampleBatch(const Field3& f, const R3* ps, R* out, std::size_t n);

// A run [begin, end) of a grid row whose sign class a region field proves.
struct SignRun {
  std::size_t begin, end;
  bool inside;  // value <= 0
};

// The runs of a grid row's points (xs[i], ...) that one cell along x serves, as the row call
// of a region field splits any row with these x; empty when f is not a region field. The x
// must be strictly increasing.
struct RowCell {
  std::size_t cell;  // along x, or ~0 for none
  std::size_t begin, end;
};
std::vector<RowCell> gridRowCells(const Field2& f, const R* xs, std::size_t n);
std::vector<RowCell> gridRowCells(const Field3& f, const R* xs, std::size_t n);

// sampleBatch for a grid row: the points (ps[i].x, y, z), with x set by the caller and split
// by `cells` from gridRowCells of f and these x. Runs of proven sign are appended to `proven`,
// and neither their values nor their points are written; every other point gets its y and z
// and its value, as sampleBatch gives it. Returns false, having done nothing, when f is not a
// region field or the row misses its cells.
bool sampleGridRow(const Field2& f, const std::vector<RowCell>& cells, R2* ps, R y, R* out,
                   std::vector<SignRun>& proven);
bool sampleGridRow(const Field3& f, const std::vector<RowCell>& cells, R3* ps, R y, R z, R* out,
                   std::vector<SignRun>& proven);

// The points of a grid row (split by `cells` as for sampleGridRow) whose sign is not proven, so
// that sampleGridRow evaluates the field there: a measure of the work the row takes. All of
// them when f is not a region field or the row misses its cells.
std::size_t unprovenPoints(const Field3& f, const std::vector<RowCell>& cells, R y, R z);

}  // namespace sorvane
