// Loop tessellation by shape: triangle, quadrilateral, strip, or ears and a fan.
#include "sorvane/export/render/tesselate_loops.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

#include "sorvane/export/mesh_util.hpp"
#include "sorvane/export/render/handle_squares.hpp"

namespace sorvane {

namespace {

// Point storage that lives on the stack for the loops the mesher makes, left unset until
// written (clearing it would cost more than most loops take).
class PointBuf {
 public:
  explicit PointBuf(std::size_t n) {
    if (n > kInline) {
      heap_.reset(new R3[n]);
      data_ = heap_.get();
    } else {
      data_ = std::launder(reinterpret_cast<R3*>(inline_));
    }
  }
  PointBuf(const PointBuf&) = delete;
  PointBuf& operator=(const PointBuf&) = delete;
  R3& operator[](std::size_t i) { return data_[i]; }
  R3* data() { return data_; }

 private:
  static constexpr std::size_t kInline = 64;
  static_assert(std::is_trivially_copyable_v<R3> && std::is_trivially_destructible_v<R3>);
  alignas(R3) std::byte inline_[kInline * sizeof(R3)];
  std::unique_ptr<R3[]> heap_;
  R3* data_;
};

struct Tess {
  R res;
  const Field3& f;
  TriSquareSink& sink;

  R eval(R3 p) const { return f(p); }

  // The fan centre: the centroid of the remaining points, moved by one Newton step along the
  // loop's normal when that shrinks the field's magnitude below a third.
  R3 fanCentre(const R3* q, std::size_t m) const {
    R3 o0 = centroid(std::span<const R3>(q, m));
    R f0 = eval(o0);
    if (std::fabs(f0) <= res / 50 || std::isnan(f0)) return o0;
    R3 nsum{};
    for (std::size_t i = 0; i < m; ++i) nsum = nsum + cross(q[i], q[i + 1 == m ? 0 : i + 1]);
    R l = std::sqrt((nsum.x * nsum.x + nsum.y * nsum.y) + nsum.z * nsum.z);
    if (!(l > 0.5)) return o0;
    R3 nh = (1 / l) * nsum;
    R3 p1 = o0 + (res / 100) * nh;
    R d = ((eval(p1) - f0) / res) * 100;
    if (!(std::fabs(d) > 0.5)) return o0;
    R s = f0 / d;
    if (!(std::fabs(s) < res + res)) return o0;
    R3 o1 = o0 - s * nh;
    return 3 * std::fabs(eval(o1)) < std::fabs(f0) ? o1 : o0;
  }

  // Ears and fan over the corner list p[0..k).
  void general(const R3* p, std::size_t k) const {
    sink.beginTris();
    PointBuf rest(k < 3 ? 1 : k);
    std::size_t m = 0;
    if (k >= 3) {
      m = cutEars(p, k, rest.data());
    } else {
      for (std::size_t i = 0; i < k; ++i) rest[i] = p[i];
      m = k;
    }
    if (m == 0) return;
    R3 o = fanCentre(rest.data(), m);
    for (std::size_t i = 0; i < m; ++i)
      sink.tri(Triangle{rest[i], rest[i + 1 == m ? 0 : i + 1], o});
  }

  // The ear walk: the window (a, b, c) is a followed by the first two points of the queue q;
  // the rest of q is the list after c. Returns the remaining points, written to out.
  std::size_t cutEars(const R3* p, std::size_t k, R3* out) const {
    PointBuf ring(k);
    std::size_t head = 0, size = k - 1;
    for (std::size_t i = 1; i < k; ++i) ring[i - 1] = p[i];
    // The ring is read without a division: head and i are each below k.
    auto at = [&](std::size_t i) -> R3& { return ring[head + i >= k ? head + i - k : head + i]; };
    auto advance = [&] { head = head + 1 == k ? 0 : head + 1; };
    R3 a = p[0];
    std::size_t counter = 0;
    R tol = res / 50;
    for (;;) {
      R3 b = at(0), c = at(1);
      if (size == 2) {
        if (std::fabs(eval(centroid3(a, b, c))) < tol) {
          sink.tri(Triangle{a, b, c});
          return 0;
        }
        out[0] = a;
        out[1] = b;
        out[2] = c;
        return 3;
      }
      if (size + 1 <= counter) {
        out[0] = a;
        for (std::size_t i = 0; i < size; ++i) out[i + 1] = at(i);
        return size + 1;
      }
      if (std::fabs(eval(centroid2(a, c))) < tol) {
        sink.tri(Triangle{a, b, c});
        advance();
        --size;
        counter = 0;
      } else {
        advance();
        at(size - 1) = a;
        a = b;
        ++counter;
      }
    }
  }

  void quad(R3 a0, R3 a1, R3 a2, R3 a3) const {
    R3 h = centroid2(a0, a2);
    R3 h2 = centroid2(a1, a3);
    if (h.x == h2.x && h.y == h2.y && h.z == h2.z) {
      sink.square(a0, a1, a2, a3);
      return;
    }
    const R fh = eval(h);
    if (fh < res / 30 && fh >= -std::numeric_limits<R>::max()) {
      sink.beginTris();
      sink.tri(Triangle{a0, a1, a2});
      sink.tri(Triangle{a0, a2, a3});
      return;
    }
    R3 corners[4] = {a0, a1, a2, a3};
    general(corners, 4);
  }

  void loop(LoopView sides) const {
    std::size_t ns = sides.size();
    if (ns == 0) return;
    auto two = [&](std::size_t i) { return sides[i].size() == 2; };
    auto longSide = [&](std::size_t i) { return sides[i].size() >= 3; };
    if (ns == 3 && two(0) && two(1) && two(2)) {
      sink.beginTris();
      sink.tri(Triangle{sides[0][0], sides[0][1], sides[1][1]});
      return;
    }
    if (ns == 4) {
      if (two(0) && two(1) && two(2) && two(3)) {
        quad(sides[0][0], sides[1][0], sides[2][0], sides[3][0]);
        return;
      }
      std::span<const R3> l1, l2;
      if (longSide(0) && two(1) && longSide(2) && two(3)) {
        l1 = sides[0];
        l2 = sides[2];
      } else if (two(0) && longSide(1) && two(2) && longSide(3)) {
        l1 = sides[1];
        l2 = sides[3];
      }
      if (!l1.empty() && l1.size() == l2.size()) {
        // Rungs pair L1 read backwards with L2; each pair of rungs is a quadrilateral.
        std::size_t n = l1.size();
        for (std::size_t i = 0; i + 1 < n; ++i) {
          R3 p = l1[n - 1 - i], q = l2[i];
          R3 p2 = l1[n - 2 - i], q2 = l2[i + 1];
          quad(p, q, q2, p2);
        }
        return;
      }
    }
    std::size_t k = 0;
    for (const auto& s : sides) k += s.empty() ? 0 : s.size() - 1;
    PointBuf corners(k == 0 ? 1 : k);
    std::size_t j = 0;
    for (const auto& s : sides) {
      for (std::size_t i = 0; i + 1 < s.size(); ++i) corners[j++] = s[i];
    }
    general(corners.data(), k);
  }
};

class ListSink final : public TriSquareSink {
 public:
  std::vector<TriSquare> out;
  void beginTris() override { out.emplace_back(Tris{}); }
  void tri(const Triangle& t) override { std::get<Tris>(out.back()).tris.push_back(t); }
  void square(R3 a0, R3 a1, R3 a2, R3 a3) override {
    out.emplace_back(sqFromLoopCorners(a0, a1, a2, a3));
  }
};

}  // namespace

void tesselateLoopInto(R res, const Field3& f, LoopView loop, TriSquareSink& sink) {
  Tess{res, f, sink}.loop(loop);
}

std::vector<TriSquare> tesselateLoop(R res, const Field3& f,
                                     const std::vector<std::vector<R3>>& loop) {
  std::vector<std::span<const R3>> sides(loop.begin(), loop.end());
  ListSink sink;
  tesselateLoopInto(res, f, LoopView(sides), sink);
  return std::move(sink.out);
}

}  // namespace sorvane
