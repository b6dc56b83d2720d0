// The mesher's triangle store.
#include "sorvane/export/render/triangle_store.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <new>

#include "sorvane/export/render/handle_squares.hpp"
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

// The same for the two triangles of each quad of q[0..m), whose marks are skip[2i] and
// skip[2i + 1]: they are made into a buffer of the caller's, a buffer at a time.
template <class Fn>
void forKept(const Quad* q, const std::uint8_t* skip, std::size_t m, Fn fn) {
  constexpr std::size_t kBuffer = 256;
  Triangle buf[kBuffer];
  std::size_t k = 0;
  for (std::size_t i = 0; i < m; ++i) {
    const std::array<Triangle, 2> ts = loopCornerTriangles(q[i].a0, q[i].a1, q[i].a2, q[i].a3);
    for (std::size_t h = 0; h < 2; ++h) {
      if (!skip[2 * i + h]) buf[k++] = ts[h];
    }
    if (k + 2 > kBuffer) {
      fn(buf, buf + k);
      k = 0;
    }
  }
  if (k > 0) fn(buf, buf + k);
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

namespace {

// A run of one list's triangles, or quads, within one room, and the end of the run in the list.
// Places are counted as triangles: a quad takes two, whether its triangles are kept or not.
struct Part {
  std::span<const Triangle> tris;
  std::span<const Quad> quads;
  TriangleBlocks* from;
  QuadBlocks* quadsFrom;
  std::size_t end;
  std::size_t places() const { return tris.size() + 2 * quads.size(); }
  Triangle at(std::size_t i) const {
    if (from) return tris[i];
    const Quad& q = quads[i / 2];
    return loopCornerTriangles(q.a0, q.a1, q.a2, q.a3)[i % 2];
  }
  void release() const {
    if (from) {
      from->releaseBelow(end);
    } else {
      quadsFrom->releaseBelow(end);
    }
  }
  // fn(first, last) for the runs of its kept triangles, whose marks start at skip.
  template <class Fn>
  void forKept(const std::uint8_t* skip, Fn fn) const {
    if (from) {
      detail::forKept(tris.data(), skip, tris.size(), fn);
    } else {
      detail::forKept(quads.data(), skip, quads.size(), fn);
    }
  }
};

// The pieces as runs within rooms, with the fin pairs among them marked: parts[p]'s triangles
// are dropped[firsts[p]] on, and its kept ones go to offs[p] on of the joined list.
struct Marked {
  std::vector<Part> parts;
  std::vector<std::uint8_t> dropped;
  std::vector<std::size_t> firsts, offs;
};

// Copies the kept triangles of parts [p0, p1) to dst, on all threads.
void copyKept(const Marked& m, std::size_t p0, std::size_t p1, Triangle* dst) {
  parallelFor(p1 - p0, [&](std::size_t q) {
    const std::size_t p = p0 + q;
    Triangle* to = dst + (m.offs[p] - m.offs[p0]);
    m.parts[p].forKept(m.dropped.data() + m.firsts[p],
                       [&](const Triangle* a, const Triangle* b) { to = std::copy(a, b, to); });
  });
}

void releaseParts(const Marked& m, std::size_t p0, std::size_t p1) {
  for (std::size_t p = p0; p < p1; ++p) m.parts[p].release();
}

Marked markPieces(const std::vector<TrianglePiece>& pieces) {
  Marked m;
  std::vector<Part>& parts = m.parts;
  for (const TrianglePiece& p : pieces) {
    if (p.from) {
      p.from->forSpans(p.begin, p.end, [&](std::span<const Triangle> s, std::size_t end) {
        parts.push_back({s, {}, p.from, nullptr, end});
      });
    } else {
      p.quads->forSpans(p.begin, p.end, [&](std::span<const Quad> s, std::size_t end) {
        parts.push_back({{}, s, nullptr, p.quads, end});
      });
    }
  }
  m.firsts.assign(parts.size() + 1, 0);
  m.offs.assign(parts.size() + 1, 0);
  for (std::size_t p = 0; p < parts.size(); ++p) m.firsts[p + 1] = m.firsts[p] + parts[p].places();
  const std::size_t n = m.firsts.back();
  // The keys are taken here, from all threads, rather than kept beside the triangles while
  // the grid is sampled: there they would add to the field's trees at the mesher's peak. A
  // quad's degenerate triangle holds its place without taking part.
  PageArray<std::uint32_t> keys(n);
  m.dropped.resize(n);
  parallelFor(parts.size(), [&](std::size_t p) {
    const Part& part = parts[p];
    std::uint32_t* k = keys.data() + m.firsts[p];
    std::uint8_t* d = m.dropped.data() + m.firsts[p];
    for (const Triangle& t : part.tris) {
      *k++ = finKey(t);
      *d++ = 0;
    }
    for (const Quad& q : part.quads) {
      for (const Triangle& t : loopCornerTriangles(q.a0, q.a1, q.a2, q.a3)) {
        *k++ = finKey(t);
        *d++ = nonDegenerateTriangle(t) ? 0 : 1;
      }
    }
  });
  markFinPairs(
      n,
      [&](std::size_t i) {
        const std::size_t p =
            static_cast<std::size_t>(std::upper_bound(m.firsts.begin(), m.firsts.end(), i) -
                                     m.firsts.begin()) -
            1;
        return parts[p].at(i - m.firsts[p]);
      },
      std::span<const std::uint32_t>(keys.data(), n), m.dropped);
  parallelFor(parts.size(), [&](std::size_t p) {
    std::size_t c = 0;
    for (std::size_t i = m.firsts[p]; i < m.firsts[p + 1]; ++i) c += m.dropped[i] == 0;
    m.offs[p + 1] = c;
  });
  for (std::size_t p = 0; p < parts.size(); ++p) m.offs[p + 1] += m.offs[p];
  return m;
}

// Steps of about kStep places of the parts whose places start at firsts: parts [steps[s],
// steps[s + 1]).
std::vector<std::size_t> stepsOf(const std::vector<std::size_t>& firsts) {
  std::vector<std::size_t> steps{0};
  const std::size_t parts = firsts.size() - 1;
  for (std::size_t p = 0; p < parts; ++p) {
    if (p + 1 == parts || firsts[p + 1] - firsts[steps.back()] >= kStep) steps.push_back(p + 1);
  }
  return steps;
}

}  // namespace

void streamPieces(const std::vector<TrianglePiece>& pieces, PagePool& pool,
                  const std::function<void(std::size_t)>& count,
                  const std::function<void(std::span<const Triangle>)>& each) {
  // Nothing is backed: the blocks' pages go back to the system as soon as they are left.
  pool.stopPooling();
  const Marked m = markPieces(pieces);
  count(m.offs.back());
  if (sequentialExecution() || parallelThreads() == 1) {
    for (std::size_t p = 0; p < m.parts.size(); ++p) {
      const Part& part = m.parts[p];
      part.forKept(m.dropped.data() + m.firsts[p], [&](const Triangle* a, const Triangle* b) {
        each(std::span<const Triangle>(a, static_cast<std::size_t>(b - a)));
      });
      part.release();
    }
    return;
  }
  // On several threads, a step at a time is put together from all of them, so that the taker
  // gets runs long enough to work on from all of them too.
  const std::vector<std::size_t> steps = stepsOf(m.firsts);
  std::vector<Triangle> buf;
  for (std::size_t s = 0; s + 1 < steps.size(); ++s) {
    const std::size_t b = m.offs[steps[s]], e = m.offs[steps[s + 1]];
    if (buf.size() < e - b) buf.resize(e - b);
    copyKept(m, steps[s], steps[s + 1], buf.data());
    releaseParts(m, steps[s], steps[s + 1]);
    if (e > b) each(std::span<const Triangle>(buf.data(), e - b));
  }
}

TriangleMesh joinPieces(const std::vector<TrianglePiece>& pieces, PagePool& pool) {
  const Marked marked = markPieces(pieces);
  const std::vector<Part>& parts = marked.parts;
  const std::vector<std::uint8_t>& dropped = marked.dropped;
  const std::vector<std::size_t>&firsts = marked.firsts, &offs = marked.offs;
  TriangleMesh mesh;
  mesh.reserve(offs.back());
  adviseHugePages(mesh.data(), offs.back() * sizeof(Triangle));
  const std::vector<std::size_t> steps = stepsOf(firsts);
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
  auto release = [&](std::size_t s) { releaseParts(marked, steps[s], steps[s + 1]); };
  auto append = [&](std::size_t s) {
    for (std::size_t p = steps[s]; p < steps[s + 1]; ++p) {
      parts[p].forKept(dropped.data() + firsts[p], [&](const Triangle* a, const Triangle* b) {
        mesh.insert(mesh.end(), a, b);
      });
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
    copyKept(marked, steps[s], steps[s + 1], out + offs[steps[s]]);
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
