// The mesher's triangle store.
#include "sorvane/export/render/triangle_store.hpp"

#include "sorvane/export/render/mesh_filter.hpp"
#include "sorvane/export/render/pages.hpp"
#include "sorvane/parallel.hpp"

namespace sorvane::detail {

namespace {

// Appends the triangles of t[0..m) not marked in skip, in runs.
void appendKept(const Triangle* t, const std::uint8_t* skip, std::size_t m, TriangleMesh& out) {
  std::size_t i = 0;
  while (i < m) {
    while (i < m && skip[i]) ++i;
    std::size_t start = i;
    while (i < m && !skip[i]) ++i;
    out.insert(out.end(), t + start, t + i);
  }
}

// Triangles copied per step: the list grows by this much at a time.
constexpr std::size_t kStep = std::size_t{1} << 18;

}  // namespace

void TriangleBlocks::grow() {
  std::size_t bytes = blocks_.empty() ? kFirstBytes : std::min(2 * blocks_.back().bytes, largest_);
  const bool huge = bytes >= kHugePage;
  void* p = huge ? ::operator new (bytes, std::align_val_t{kHugePage}) : ::operator new(bytes);
  if (huge) adviseHugePages(p, bytes);
  const std::size_t cap = bytes / sizeof(Triangle);
  blocks_.push_back({static_cast<Triangle*>(p), size_, cap, bytes});
  at_ = blocks_.back().p;
  end_ = at_ + cap;
}

void TriangleBlocks::free(Block& b) {
  if (!b.p) return;
  if (b.bytes >= kHugePage) {
    ::operator delete (b.p, std::align_val_t{kHugePage});
  } else {
    ::operator delete(b.p);
  }
  b.p = nullptr;
}

TriangleMesh joinPieces(const std::vector<TrianglePiece>& pieces) {
  struct Part {
    std::span<const Triangle> tris;
    TriangleBlocks* from;
    std::size_t end;  // in from, after the part
  };
  std::vector<Part> parts;
  std::vector<std::span<const Triangle>> spans;
  for (const TrianglePiece& p : pieces) {
    p.from->forSpans(p.begin, p.end, [&](std::span<const Triangle> s, std::size_t end) {
      parts.push_back({s, p.from, end});
      spans.push_back(s);
    });
  }
  std::vector<std::uint8_t> dropped;
  markFinPairs(spans, dropped);
  std::size_t kept = 0;
  for (std::uint8_t d : dropped) kept += d == 0;
  TriangleMesh mesh;
  mesh.reserve(kept);
  adviseHugePages(mesh.data(), kept * sizeof(Triangle));
  const bool parallel = !sequentialExecution() && parallelThreads() > 1;
  std::vector<std::size_t> offs;
  std::size_t at = 0;  // index of the first triangle of part p0
  for (std::size_t p0 = 0; p0 < parts.size();) {
    std::size_t p1 = p0, m = 0;
    while (p1 < parts.size() && m < kStep) m += parts[p1++].tris.size();
    const std::uint8_t* skip = dropped.data() + at;
    if (parallel) {
      // Counted, then copied, in parallel; the list's room is reserved, so it only grows.
      offs.assign(p1 - p0 + 1, 0);
      std::vector<std::size_t> firsts(p1 - p0);
      for (std::size_t p = p0, f = 0; p < p1; f += parts[p].tris.size(), ++p) firsts[p - p0] = f;
      parallelFor(p1 - p0, [&](std::size_t q) {
        std::size_t c = 0;
        const std::uint8_t* sk = skip + firsts[q];
        for (std::size_t i = 0; i < parts[p0 + q].tris.size(); ++i) c += sk[i] == 0;
        offs[q + 1] = c;
      });
      for (std::size_t q = 0; q < p1 - p0; ++q) offs[q + 1] += offs[q];
      std::size_t base = mesh.size();
      prefault(mesh.data() + base, offs.back() * sizeof(Triangle));
      mesh.resize(base + offs.back());
      Triangle* dst = mesh.data() + base;
      parallelFor(p1 - p0, [&](std::size_t q) {
        const std::span<const Triangle> t = parts[p0 + q].tris;
        const std::uint8_t* sk = skip + firsts[q];
        Triangle* o = dst + offs[q];
        for (std::size_t i = 0; i < t.size(); ++i) {
          if (!sk[i]) *o++ = t[i];
        }
      });
    } else {
      for (std::size_t p = p0, f = 0; p < p1; f += parts[p].tris.size(), ++p)
        appendKept(parts[p].tris.data(), skip + f, parts[p].tris.size(), mesh);
    }
    for (std::size_t p = p0; p < p1; ++p) parts[p].from->releaseBelow(parts[p].end);
    at += m;
    p0 = p1;
  }
  return mesh;
}

}  // namespace sorvane::detail
