// Polyline joining and reduction: loose outline pieces become fewer, cleaner polylines.
#include "sorvane/export/render/handle_polylines.hpp"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>

namespace sorvane {

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// Exact point identity as a hash key: -0.0 folds onto 0.0, and a point with a NaN coordinate
// gets no key because it equals no point.
struct PointKey {
  std::uint64_t x, y;
  bool operator==(const PointKey&) const = default;
};

struct PointKeyHash {
  std::size_t operator()(const PointKey& k) const {
    std::uint64_t h = k.x * 0x9E3779B97F4A7C15ull;
    h ^= (k.y + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2));
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

std::optional<PointKey> keyOf(R2 p) {
  if (std::isnan(p.x) || std::isnan(p.y)) return std::nullopt;
  return PointKey{std::bit_cast<std::uint64_t>(p.x + 0.0), std::bit_cast<std::uint64_t>(p.y + 0.0)};
}

// Ascending piece indices with a cursor past the ones already used up.
struct IndexQueue {
  std::vector<std::size_t> items;
  std::size_t head = 0;

  std::size_t firstAlive(const std::vector<char>& alive) {
    while (head < items.size() && !alive[items[head]]) ++head;
    return head < items.size() ? items[head] : kNone;
  }
};

struct Ends {
  IndexQueue starts, ends;
};

}  // namespace

// The candidate scan of the definition, answered from an index of piece ends: the first
// remaining piece meeting the chain's end is the smallest live index among the pieces that
// start or end at that point, unless an empty piece comes before it.
std::vector<Polyline> joinSegs(const std::vector<Polyline>& pieces) {
  const std::size_t n = pieces.size();
  std::unordered_map<PointKey, Ends, PointKeyHash> index;
  index.reserve(n);
  IndexQueue empties;
  for (std::size_t i = 0; i < n; ++i) {
    const Polyline& p = pieces[i];
    if (p.empty()) {
      empties.items.push_back(i);
      continue;
    }
    if (auto k = keyOf(p.front())) index[*k].starts.items.push_back(i);
    if (auto k = keyOf(p.back())) index[*k].ends.items.push_back(i);
  }

  std::vector<char> alive(n, 1);
  std::vector<Polyline> out;
  for (std::size_t next = 0; next < n; ++next) {
    if (!alive[next]) continue;
    alive[next] = 0;
    Polyline chain = pieces[next];
    while (!chain.empty()) {
      const R2 e = chain.back();
      auto k = keyOf(e);
      if (!k) break;
      auto it = index.find(*k);
      if (it == index.end()) break;
      std::size_t s = it->second.starts.firstAlive(alive);
      std::size_t b = it->second.ends.firstAlive(alive);
      std::size_t m = s < b ? s : b;
      if (m == kNone || empties.firstAlive(alive) < m) break;
      alive[m] = 0;
      const Polyline& c = pieces[m];
      if (c.front() == e) {
        chain.insert(chain.end(), c.begin() + 1, c.end());
      } else {
        chain.insert(chain.end(), c.rbegin() + 1, c.rend());
      }
    }
    out.push_back(std::move(chain));
  }
  return out;
}

Polyline reducePolyline(const Polyline& line) {
  const std::size_t n = line.size();
  if (n < 2) return line;
  Polyline out;
  out.reserve(n);
  // The anchor p1 stays while the points after it are dropped; k indexes p2.
  R2 p1 = line[0];
  std::size_t k = 1;
  while (n - k >= 2) {
    const R2 p2 = line[k];
    const R2 p3 = line[k + 1];
    if (p1 == p2) {
      p1 = p2;
      ++k;
      continue;
    }
    const R m12 = (p2.y - p1.y) / (p2.x - p1.x);
    const R m13 = (p3.y - p1.y) / (p3.x - p1.x);
    if (std::abs(m12 - m13) <= 2e-16) {
      ++k;
      continue;
    }
    if (p2.x - p1.x == 0 && p3.x - p1.x == 0 && (p2.y - p1.y) * (p3.y - p1.y) > 0) {
      ++k;
      continue;
    }
    out.push_back(p1);
    p1 = p2;
    ++k;
  }
  const R2 last = line[k];
  if (!(p1 == last)) out.push_back(p1);
  out.push_back(last);
  return out;
}

std::vector<Polyline> cleanLoopsFromSegs(const std::vector<Polyline>& pieces) {
  std::vector<Polyline> kept;
  kept.reserve(pieces.size());
  for (const Polyline& p : pieces) {
    if (polylineNotNull(p)) kept.push_back(p);
  }
  std::vector<Polyline> joined = joinSegs(kept);
  for (Polyline& p : joined) p = reducePolyline(p);
  return joined;
}

}  // namespace sorvane
