// The mesher's triangle store.
#include "sorvane/export/render/triangle_store.hpp"

#include <algorithm>
#include <limits>

#include "sorvane/export/render/mesh_filter.hpp"
#include "sorvane/export/render/pages.hpp"
#include "sorvane/parallel.hpp"

namespace sorvane::detail {

namespace {

// fn(first, last) for each run of the triangles of t[0..m) not marked in skip.
template <class Fn>
void forKept(const Triangle* t, const std::uint8_t* skip, std::size_t m, Fn fn) {
  std::size_t i = 0;
  while (i < m) {
    while (i < m && skip[i]) ++i;
    std::size_t start = i;
    while (i < m && !skip[i]) ++i;
    if (i > start) fn(t + start, t + i);
  }
}

// Triangles copied per step: the list grows by this much at a time.
constexpr std::size_t kStep = std::size_t{1} << 16;

}  // namespace

TriangleArena::~TriangleArena() {
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    if (blocks_[i].base) unmapPages(blocks_[i].base, bytesOf(i), huge(i));
  }
}

TriangleArena::Room TriangleArena::take(std::size_t want) {
  std::lock_guard<std::mutex> lock(m_);
  if (rests_.empty()) {
    // Room for the entries first, so that a mapped block always finds its place.
    if (blocks_.size() == blocks_.capacity()) blocks_.reserve(2 * blocks_.size() + 4);
    if (rests_.capacity() == 0) rests_.reserve(4);
    if (blocks_.size() >= std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    const std::size_t i = blocks_.size();
    auto* base = static_cast<std::byte*>(pool_.carve(bytesOf(i), huge(i)));
    blocks_.push_back({base, 1});
    rests_.push_back({base, base + bytesOf(i), static_cast<std::uint32_t>(i)});
  }
  // The newest rest: the end of the block in use, or what the last list to finish left.
  Room& r = rests_.back();
  want = std::max(want, kLeastRest);
  if (static_cast<std::size_t>(r.end - r.begin) >= want + kLeastRest) {
    // Split: the taker holds the front, the rest keeps its own hold.
    Room front{r.begin, r.begin + want, r.block};
    r.begin += want;
    ++blocks_[r.block].holds;
    return front;
  }
  Room whole = r;
  rests_.pop_back();
  return whole;  // the rest's hold passes to the taker
}

void TriangleArena::giveBack(const Room& rest) {
  std::lock_guard<std::mutex> lock(m_);
  if (static_cast<std::size_t>(rest.end - rest.begin) < kLeastRest) return;
  if (rests_.size() == rests_.capacity()) rests_.reserve(2 * rests_.size() + 4);
  ++blocks_[rest.block].holds;
  rests_.push_back(rest);
}

void TriangleArena::leave(std::uint32_t block) {
  std::lock_guard<std::mutex> lock(m_);
  Block& b = blocks_[block];
  if (--b.holds == 0) {
    if (huge(block)) {
      pool_.give(b.base, bytesOf(block));
      b.base = nullptr;
    } else {
      releasePages(b.base, bytesOf(block), false);
    }
  }
}

void TriangleArena::close() {
  std::vector<Room> rests;
  {
    std::lock_guard<std::mutex> lock(m_);
    rests.swap(rests_);
  }
  for (const Room& r : rests) leave(r.block);
}

TriangleMesh joinPieces(const std::vector<TrianglePiece>& pieces, PagePool& pool) {
  struct Part {
    std::span<const Triangle> tris;
    TriangleBlocks* from;
    std::size_t end;  // in from, after the part
  };
  std::vector<Part> parts;
  std::vector<std::span<const Triangle>> spans;
  std::vector<std::span<const std::uint32_t>> keySpans;
  for (const TrianglePiece& p : pieces) {
    p.from->forSpans(p.begin, p.end, [&](std::span<const Triangle> s, std::size_t end) {
      parts.push_back({s, p.from, end});
      spans.push_back(s);
    });
    p.keys->forSpans(p.begin, p.end,
                     [&](std::span<const std::uint32_t> s, std::size_t) { keySpans.push_back(s); });
  }
  std::vector<std::uint8_t> dropped;
  markFinPairs(spans, keySpans, dropped);
  for (const TrianglePiece& p : pieces) p.keys->releaseBelow(p.keys->size());
  // firsts[p] is the index of part p's first triangle, offs[p] where its kept ones go.
  std::vector<std::size_t> firsts(parts.size() + 1, 0), offs(parts.size() + 1, 0);
  for (std::size_t p = 0; p < parts.size(); ++p) firsts[p + 1] = firsts[p] + parts[p].tris.size();
  parallelFor(parts.size(), [&](std::size_t p) {
    std::size_t c = 0;
    for (std::size_t i = firsts[p]; i < firsts[p + 1]; ++i) c += dropped[i] == 0;
    offs[p + 1] = c;
  });
  for (std::size_t p = 0; p < parts.size(); ++p) offs[p + 1] += offs[p];
  TriangleMesh mesh;
  mesh.reserve(offs.back());
  adviseHugePages(mesh.data(), offs.back() * sizeof(Triangle));
  // Steps of about kStep triangles: parts [steps[s], steps[s + 1]).
  std::vector<std::size_t> steps{0};
  for (std::size_t p = 0; p < parts.size(); ++p) {
    if (p + 1 == parts.size() || firsts[p + 1] - firsts[steps.back()] >= kStep)
      steps.push_back(p + 1);
  }
  // The storage's end, and the end of the pages looked at for backing so far.
  std::byte* const store = reinterpret_cast<std::byte*>(mesh.data());
  std::byte* const storeEnd = store + mesh.capacity() * sizeof(Triangle);
  std::byte* backed = store;
  // Backs the pages that step s of the list reaches, before anything is written on them.
  auto back = [&](std::size_t s) {
    const std::size_t b = offs[steps[s]], e = offs[steps[s + 1]];
    const auto end = reinterpret_cast<std::uintptr_t>(store + e * sizeof(Triangle));
    std::byte* to =
        std::min(storeEnd, reinterpret_cast<std::byte*>((end + kHugePage - 1) & ~(kHugePage - 1)));
    std::byte* from = store + b * sizeof(Triangle);
    if (to > from) backed = pool.back(from, static_cast<std::size_t>(to - from), backed);
  };
  auto release = [&](std::size_t s) {
    for (std::size_t p = steps[s]; p < steps[s + 1]; ++p) parts[p].from->releaseBelow(parts[p].end);
  };
  auto append = [&](std::size_t s) {
    for (std::size_t p = steps[s]; p < steps[s + 1]; ++p) {
      forKept(parts[p].tris.data(), dropped.data() + firsts[p], parts[p].tris.size(),
              [&](const Triangle* a, const Triangle* b) { mesh.insert(mesh.end(), a, b); });
    }
  };
  const std::size_t n = steps.size() - 1;
  if (sequentialExecution() || parallelThreads() == 1) {
    for (std::size_t s = 0; s < n; ++s) {
      back(s);
      append(s);
      release(s);
    }
    return mesh;
  }
  // The list grows a step at a time (its room is reserved), and each step is copied by all
  // threads: while they copy this step, one thread has the kernel back the pages of the next
  // and sizes the list over it, another moves pooled pages under the step after, and another
  // gives back the blocks the step before copied. So the blocks and the whole list are never
  // held at once, and what one thread does alone is only the sizing, which writes the step's
  // room once at the speed of memory.
  Triangle* const out = mesh.data();
  auto grow = [&](std::size_t s) {
    std::size_t b = offs[steps[s]], e = offs[steps[s + 1]];
    prefault(out + b, (e - b) * sizeof(Triangle));
    mesh.resize(e);
  };
  auto copy = [&](std::size_t s) {
    parallelFor(steps[s + 1] - steps[s], [&](std::size_t q) {
      const std::size_t p = steps[s] + q;
      Triangle* to = out + offs[p];
      forKept(parts[p].tris.data(), dropped.data() + firsts[p], parts[p].tris.size(),
              [&](const Triangle* a, const Triangle* b) { to = std::copy(a, b, to); });
    });
  };
  for (std::size_t s = 0; s < std::min<std::size_t>(n, 2); ++s) back(s);
  if (n > 0) grow(0);
  for (std::size_t s = 0; s < n; ++s) {
    parallelFor(4, [&](std::size_t q) {
      if (q == 0) {
        copy(s);
      } else if (q == 1) {
        if (s + 1 < n) grow(s + 1);
      } else if (q == 2) {
        if (s + 2 < n) back(s + 2);
      } else if (s > 0) {
        release(s - 1);
      }
    });
  }
  if (n > 0) release(n - 1);
  return mesh;
}

}  // namespace sorvane::detail
