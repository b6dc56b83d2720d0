// The check of outline points before a writer turns them into text.
#include "sorvane/export/finite_points.hpp"

#include <cmath>
#include <string>

#include "sorvane/number_styles.hpp"

namespace sorvane {

void checkFinitePoints(const std::vector<Polyline>& polylines, const char* format) {
  for (std::size_t i = 0; i < polylines.size(); ++i) {
    for (std::size_t j = 0; j < polylines[i].size(); ++j) {
      R2 p = polylines[i][j];
      if (!std::isfinite(p.x) || !std::isfinite(p.y))
        throw Error(std::string("cannot write ") + format + ": point " + std::to_string(j + 1) +
                    " of polyline " + std::to_string(i + 1) + " is (" + showDouble(p.x) + ", " +
                    showDouble(p.y) + "), not finite");
    }
  }
}

}  // namespace sorvane
