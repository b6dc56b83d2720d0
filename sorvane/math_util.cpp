// Rounded extrema and the distance tests that field functions and meshing use.
#include "sorvane/math_util.hpp"

namespace sorvane {

namespace detail {
void throwEmptyRminimum() { throw Error("rminimum: empty list"); }
void throwEmptyRmaximum() { throw Error("rmaximum: empty list"); }
}  // namespace detail

R rmax(R r, R x, R y) { return detail::rmaxK(r, x, y); }
R rmin(R r, R x, R y) { return detail::rminK(r, x, y); }

namespace {

// A list's rounded extremum: the kernel blends the two values that Two picks,
// as a stable sort would put them first and second, in one pass.
template <class Two, R (*kKernel)(R, R, R), void (*kThrowEmpty)()>
R roundedExtremum(R r, std::span<const R> xs) {
  switch (xs.size()) {
    case 0:
      kThrowEmpty();
      return 0;
    case 1:
      return xs[0];
    case 2:
      return kKernel(r, xs[0], xs[1]);
    default: {
      Two two;
      two.init(xs[0], xs[1]);
      for (std::size_t i = 2; i < xs.size(); ++i) two.add(xs[i]);
      return kKernel(r, two.s1, two.s2);
    }
  }
}

}  // namespace

R rminimum(R r, std::span<const R> xs) {
  return roundedExtremum<detail::LowTwo, detail::rminK, detail::throwEmptyRminimum>(r, xs);
}

R rmaximum(R r, std::span<const R> xs) {
  return roundedExtremum<detail::HighTwo, detail::rmaxK, detail::throwEmptyRmaximum>(r, xs);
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
