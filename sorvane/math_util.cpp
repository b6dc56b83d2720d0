// Rounded extrema and the distance tests that field functions and meshing use.
#include "sorvane/math_util.hpp"

namespace sorvane {

namespace detail {
void throwEmptyRminimum() { throw Error("rminimum: empty list"); }
void throwEmptyRmaximum() { throw Error("rmaximum: empty list"); }
}  // namespace detail

R rmax(R r, R x, R y) { return detail::rmaxK(r, x, y); }
R rmin(R r, R x, R y) { return detail::rminK(r, x, y); }

R rminimum(R r, std::span<const R> xs) {
  switch (xs.size()) {
    case 0:
      detail::throwEmptyRminimum();
    case 1:
      return xs[0];
    case 2:
      return detail::rminK(r, xs[0], xs[1]);
    default: {
      // One pass picks what a stable sort would put first and second.
      detail::LowTwo low;
      low.init(xs[0], xs[1]);
      for (std::size_t i = 2; i < xs.size(); ++i) low.add(xs[i]);
      return detail::rminK(r, low.s1, low.s2);
    }
  }
}

R rmaximum(R r, std::span<const R> xs) {
  switch (xs.size()) {
    case 0:
      detail::throwEmptyRmaximum();
    case 1:
      return xs[0];
    case 2:
      return detail::rmaxK(r, xs[0], xs[1]);
    default: {
      detail::HighTwo high;
      high.init(xs[0], xs[1]);
      for (std::size_t i = 2; i < xs.size(); ++i) high.add(xs[i]);
      return detail::rmaxK(r, high.s1, high.s2);
    }
  }
}

R distFromLineSeg(R2 p, std::pair<R2, R2> seg) {
  return detail::Seg::make(seg.first, seg.second).dist(p);
}

bool box3sWithin(R r, const Bounds3& a, const Bounds3& b) {
  const auto& [a1, a2] = a;
  const auto& [b1, b2] = b;
  if (a2.x + r < b1.x) return false;
  if (b2.x + r < a1.x) return false;
  if (a2.y + r < b1.y) return false;
  if (b2.y + r < a1.y) return false;
  if (a2.z + r < b1.z) return false;
  if (b2.z + r < a1.z) return false;
  return true;
}

}  // namespace sorvane
