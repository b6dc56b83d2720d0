// The marching-squares fill: triangles covering the inside of a 2D field.
#include "sorvane/export/marching_squares_fill.hpp"

#include <algorithm>
#include <cmath>

#include "sorvane/export/render/inside.hpp"
#include "sorvane/export/square_grid.hpp"
#include "sorvane/out_of_memory.hpp"
#include "sorvane/parallel.hpp"

namespace sorvane {

namespace {

std::vector<Triangle2> fillRow(const SquareGrid& g, const std::vector<R>& below,
                               const std::vector<R>& above, std::size_t j, const Field2& f) {
  const std::size_t nx = g.xs.size() - 1;
  const R yB = g.ys[j];
  const R yT = g.ys[j + 1];
  const R dY = yT - yB;
  std::vector<Triangle2> out;
  for (std::size_t m = 0; m < nx; ++m) {
    const R vLB = below[m], vRB = below[m + 1], vLT = above[m], vRT = above[m + 1];
    const bool iLB = insideValue(vLB), iRB = insideValue(vRB), iLT = insideValue(vLT),
               iRT = insideValue(vRT);
    if (!iLB && !iRB && !iLT && !iRT) continue;
    const R xL = g.xs[m];
    const R xR = g.xs[m + 1];
    const R dX = xR - xL;
    const R2 lb{xL, yB}, rb{xR, yB}, lt{xL, yT}, rt{xR, yT};
    auto tri = [&](R2 a, R2 b, R2 c) { out.push_back({a, b, c}); };
    if (iLB && iRB && iLT && iRT) {
      tri(lb, rb, rt);
      tri(lb, rt, lt);
      continue;
    }
    // The edge crossings L, R, B and T.
    const R2 eL{xL, linearCrossing(yB, vLB, yT, vLT, dY)};
    const R2 eR{xL + dX, linearCrossing(yB, vRB, yT, vRT, dY)};
    const R2 eB{linearCrossing(xL, vLB, xR, vRB, dX), yB};
    const R2 eT{linearCrossing(xL, vLT, xR, vRT, dX), yB + dY};
    const unsigned idx = (iLB ? 8u : 0u) | (iRB ? 4u : 0u) | (iLT ? 2u : 0u) | (iRT ? 1u : 0u);
    switch (idx) {  // bits LB RB LT RT, 1 for inside
      case 0b1110:
        tri(eT, rb, eR);
        tri(rb, eT, lb);
        tri(lb, eT, lt);
        break;
      case 0b1101:
        tri(eL, lb, eT);
        tri(lb, rb, eT);
        tri(eT, rb, rt);
        break;
      case 0b1100:
        tri(lb, rb, eR);
        tri(lb, eR, eL);
        break;
      case 0b1011:
        tri(eB, eR, rt);
        tri(rt, lt, eB);
        tri(eB, lt, lb);
        break;
      case 0b1010:
        tri(lb, eB, eT);
        tri(lb, eT, lt);
        break;
      case 0b1001: {
        const R c = f(R2{(xL + xR) / 2, (yB + yT) / 2});
        // A NaN centre separates here and joins the inside corners of the other saddle.
        if (insideValue(c)) {
          // The hexagon lb, B, R, rt, T, L is convex: a fan from lb covers it.
          tri(lb, eB, eR);
          tri(lb, eR, rt);
          tri(lb, rt, eT);
          tri(lb, eT, eL);
        } else {
          tri(lb, eB, eL);
          tri(rt, eR, eT);
        }
        break;
      }
      case 0b1000:
        tri(eL, lb, eB);
        break;
      case 0b0111:
        tri(lt, eL, rt);
        tri(eL, eB, rt);
        tri(rt, eB, rb);
        break;
      case 0b0110: {
        const R c = f(R2{(xL + xR) / 2, (yB + yT) / 2});
        if (!insideValue(c) && !std::isnan(c)) {
          tri(lt, eL, eT);
          tri(rb, eB, eR);
        } else {
          // The convex hexagon L, B, rb, R, T, lt, fanned from L.
          tri(eL, eB, rb);
          tri(eL, rb, eR);
          tri(eL, eR, eT);
          tri(eL, eT, lt);
        }
        break;
      }
      case 0b0101:
        tri(eB, rb, rt);
        tri(eB, rt, eT);
        break;
      case 0b0100:
        tri(eR, eB, rb);
        break;
      case 0b0011:
        tri(eL, eR, rt);
        tri(eL, rt, lt);
        break;
      case 0b0010:
        tri(lt, eL, eT);
        break;
      case 0b0001:
        tri(eR, rt, eT);
        break;
    }
  }
  return out;
}

}  // namespace

std::vector<Triangle2> getContourMesh(R2 p1, R2 p2, R2 cell, const Field2& f) try {
  const SquareGrid g = squareGrid(p1, p2, cell, "getContourMesh");
  if (g.empty()) return {};
  const std::vector<std::vector<R>> samples = sampleSquareGrid(g, f);
  std::vector<std::vector<Triangle2>> rows = parallelMap<std::vector<Triangle2>>(
      static_cast<std::size_t>(g.ny), lookAheadWindow(g.ny),
      [&](std::size_t j) { return fillRow(g, samples[j], samples[j + 1], j, f); });
  // Rows are laid out at their final offsets in parallel: copying millions of triangles on one
  // thread would otherwise dominate.
  std::vector<std::size_t> offset(rows.size() + 1, 0);
  // Row sizes 3, 0 and 2 give offsets 0, 3, 3 and 5: rows are copied to disjoint ranges, and the
  // last entry is the total.
  for (std::size_t j = 0; j < rows.size(); ++j) offset[j + 1] = offset[j] + rows[j].size();
  std::vector<Triangle2> out(offset.back());
  parallelFor(rows.size(), [&](std::size_t j) {
    std::copy(rows[j].begin(), rows[j].end(), out.begin() + static_cast<std::ptrdiff_t>(offset[j]));
    // Swapping with an empty vector releases the row's memory at once; clear() would keep its
    // capacity.
    std::vector<Triangle2>().swap(rows[j]);
  });
  return out;
} catch (...) {
  rethrowOutOfMemoryAs("meshing the outline");
}

}  // namespace sorvane
