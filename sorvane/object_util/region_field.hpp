// Fields pruned per cell of a grid over a box, for the meshers, outlines and pictures.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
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
// them, have one sign class (value <= 0 or not); see GridSampler::sample. Returns f itself when no
// cell prunes or proves anything, or when f is not a built field.
Field2 regionField2(const Field2& f, const Bounds2& box, R cell, R reach = 0);
Field3 regionField3(const Field3& f, const Bounds3& box, R cell, R reach = 0);

// A run [begin, end) of a grid row whose sign class a region field proves.
struct SignRun {
  std::size_t begin, end;
  bool inside;  // value <= 0
};

// How a grid row's points fall into the cells along x: cell i serves the points
// [from[i], from[i + 1]) (none when equal); those before from[0] and from the last on, none.
struct RowCells {
  std::vector<std::uint32_t> from;  // one per cell, and one past the last
  std::size_t points = 0;
};

namespace detail {
template <class P>
struct RegionField;
}

// What the grid samplers ask of a field, made once per grid: it finds once whether f is a
// region field and, for a grid whose rows have the x in xs (strictly increasing; 3D), how
// the row call splits them.
template <class P>
class GridSampler {
 public:
  explicit GridSampler(const FieldHandle<P>& f);
  GridSampler(const FieldHandle<P>& f, const R* xs, std::size_t n) requires std::same_as<P, R3>;

  // The field to evaluate single points of f with: the full field when f is a region field
  // whose cells all keep it, which spares finding the cell; otherwise f.
  const FieldHandle<P>& pointField() const { return point_; }

  // True when pointField's batch call groups scattered points by cell (a region field that
  // prunes): batches of points from many places then evaluate each cell's tree at once.
  bool groupsByCell() const { return region_ != nullptr && point_.impl() == f_.impl(); }

  // The grid samplers' row call: out[i] is f's value at ps[i], except in the cells of a region
  // field whose sign is proven up to its reach, where it is a value of that sign. A grid
  // sampler whose step is at most the reach, and that reads a sample's value only where a
  // neighbouring grid point (within one step on every axis) has the other sign class, reads
  // the same values.
  void sample(const P* ps, R* out, std::size_t n) const;

  // The row call for the grid row of the points (ps[i].x, y, z), with x set by the caller as
  // the grid's xs. Runs of proven sign are appended to `proven`, and neither their values nor
  // their points are written; every other point gets its y and z and its value, as sample
  // gives it. Returns false, having done nothing, when f is not a region field, the x do not
  // increase, or the row misses its cells.
  bool sampleRow(R3* ps, R y, R z, R* out,
                 std::vector<SignRun>& proven) const requires std::same_as<P, R3>;

  // The points of the grid row at y, z whose sign is not proven, so that sampleRow evaluates
  // the field there: a measure of the work the row takes. All of them when sampleRow would
  // decline.
  std::size_t unproven(R y, R z) const requires std::same_as<P, R3>;

 private:
  FieldHandle<P> f_, point_;
  const detail::RegionField<P>* region_ = nullptr;  // f's, or none
  RowCells cells_;                                  // of the row's x; from empty for none
  std::size_t points_ = 0;                          // of a row
};

}  // namespace sorvane
