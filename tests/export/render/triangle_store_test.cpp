// Tests of the mesher's triangle store: lists sharing an arena's blocks, and their join.
#include "sorvane/export/render/triangle_store.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "sorvane/export/render/handle_squares.hpp"
#include "sorvane/export/render/pages.hpp"
#include "sorvane/parallel.hpp"

namespace sorvane::detail {
namespace {

Triangle tri(std::size_t list, std::size_t i) {
  const R a = static_cast<R>(list), b = static_cast<R>(i);
  return {{a, b, 0}, {a, b, 1}, {a, b + 0.5, 2}};
}

bool same(const Triangle& s, const Triangle& t) { return s.a == t.a && s.b == t.b && s.c == t.c; }

// The pieces joined, or handed out (the count announced first), give want in order.
void expectPiecesGive(const std::vector<TrianglePiece>& pieces, PagePool& pool, bool stream,
                      const std::vector<Triangle>& want) {
  TriangleMesh got;
  if (stream) {
    std::size_t count = 0;
    streamPieces(
        pieces, pool, [&](std::size_t n) { count = n; },
        [&](std::span<const Triangle> ts) { got.insert(got.end(), ts.begin(), ts.end()); });
    EXPECT_EQ(count, want.size());
  } else {
    got = joinPieces(pieces, pool);
  }
  ASSERT_EQ(got.size(), want.size()) << stream;
  for (std::size_t i = 0; i < want.size(); ++i) ASSERT_TRUE(same(got[i], want[i])) << i;
}

// The lists of a tile, filled one after another from one arena as a worker's tiles fill
// them, each taking the room the one before left; blocks hold a few hundred triangles, the
// first fewer, so lists cross them. Joined or handed out, they give the same triangles.
TEST(TriangleStore, ListsSharingBlocksJoinInOrderAndGiveTheirBlocksBack) {
  for (bool stream : {false, true}) {
    PagePool pool;
    TriangleArena arena(300 * sizeof(Triangle), 100 * sizeof(Triangle), pool);
    const std::size_t sizes[] = {70, 1, 0, 650, 229, 300, 64, 5};
    // Triangle 7 of list 4 is the opposite of triangle 100 of list 3: a fin pair, both dropped.
    auto made = [&](std::size_t l, std::size_t i) {
      if (l == 4 && i == 7) {
        Triangle t = tri(3, 100);
        return Triangle{t.a, t.c, t.b};
      }
      return tri(l, i);
    };
    std::vector<std::unique_ptr<TriangleBlocks>> lists;
    for (std::size_t l = 0; l < std::size(sizes); ++l) {
      lists.push_back(std::make_unique<TriangleBlocks>());
      lists.back()->use(arena);
      for (std::size_t i = 0; i < sizes[l]; ++i) lists.back()->push(made(l, i));
      lists.back()->finish();
      ASSERT_EQ(lists.back()->size(), sizes[l]);
    }
    arena.close();
    // Pieces in an order that is not the order of filling, each list split in two.
    std::vector<TrianglePiece> pieces;
    std::vector<Triangle> want;
    for (std::size_t l : {3, 0, 7, 5, 1, 2, 6, 4}) {
      const std::size_t half = sizes[l] / 2;
      for (auto [b, e] : {std::pair{std::size_t{0}, half}, std::pair{half, sizes[l]}}) {
        if (e > b) pieces.push_back({lists[l].get(), b, e});
        for (std::size_t i = b; i < e; ++i) {
          if (!(l == 3 && i == 100) && !(l == 4 && i == 7)) want.push_back(tri(l, i));
        }
      }
    }
    // Blocks go while other lists in them are still to be read: a block miscounted would be
    // unmapped under them.
    expectPiecesGive(pieces, pool, stream, want);
  }
}

// Squares keep their four corners and become their two triangles when joined or handed out, in
// place among triangles of other lists: a degenerate one of them is left out, and one that is
// the opposite of a triangle elsewhere goes with it as a fin pair.
TEST(TriangleStore, QuadsJoinAsTheirTwoTrianglesWithoutDegenerateOnesOrFins) {
  for (bool stream : {false, true}) {
    PagePool pool;
    TriangleArena arena(300 * sizeof(Triangle), 100 * sizeof(Triangle), pool);
    TriangleBlocks tris;
    QuadBlocks quads;
    tris.use(arena);
    quads.use(arena);
    const std::size_t nq = 500;  // across several blocks
    auto quad = [](std::size_t i) {
      const R x = static_cast<R>(i);
      Quad q{{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}};
      if (i == 7) q.a1 = q.a0;  // (a0, a1, a3) degenerate; (a3, a1, a2) kept
      return q;
    };
    for (std::size_t i = 0; i < nq; ++i) quads.push(quad(i));
    // The opposite of the second triangle of quad 300: both go.
    const Triangle fin =
        loopCornerTriangles(quad(300).a0, quad(300).a1, quad(300).a2, quad(300).a3)[1];
    for (std::size_t i = 0; i < 40; ++i)
      tris.push(i == 30 ? Triangle{fin.a, fin.c, fin.b} : tri(9, i));
    tris.finish();
    quads.finish();
    arena.close();
    const std::vector<TrianglePiece> pieces = {
        {&tris, 0, 20}, {nullptr, 0, 250, &quads}, {&tris, 20, 40}, {nullptr, 250, nq, &quads}};
    std::vector<Triangle> want;
    auto addQuads = [&](std::size_t b, std::size_t e) {
      for (std::size_t i = b; i < e; ++i) {
        const Quad q = quad(i);
        const auto ts = loopCornerTriangles(q.a0, q.a1, q.a2, q.a3);
        if (i != 7) want.push_back(ts[0]);
        if (i != 300) want.push_back(ts[1]);
      }
    };
    for (std::size_t i = 0; i < 20; ++i) want.push_back(tri(9, i));
    addQuads(0, 250);
    for (std::size_t i = 20; i < 40; ++i) {
      if (i != 30) want.push_back(tri(9, i));
    }
    addQuads(250, nq);
    expectPiecesGive(pieces, pool, stream, want);
  }
}

// Lists of many huge pages, joined in pieces that alternate between them: the pages of the
// blocks copied first move on to back the list as it grows, on one thread and on all, and
// every triangle keeps its bits and place.
TEST(TriangleStore, LargeListsJoinOntoThePagesOfTheirCopiedBlocks) {
  for (bool oneThread : {true, false}) {
    std::optional<SequentialScope> seq;
    if (oneThread) seq.emplace();
    PagePool pool;
    TriangleArena arena(kHugePage, kHugePage, pool);
    const std::size_t n = 120000;  // about 8.6 MB a list
    TriangleBlocks lists[2];
    for (std::size_t l = 0; l < 2; ++l) lists[l].use(arena);
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t l = 0; l < 2; ++l) lists[l].push(tri(l, i));
    }
    for (std::size_t l = 0; l < 2; ++l) lists[l].finish();
    arena.close();
    std::vector<TrianglePiece> pieces;
    const std::size_t piece = 7001;
    for (std::size_t b = 0; b < n; b += piece) {
      for (std::size_t l = 0; l < 2; ++l) pieces.push_back({&lists[l], b, std::min(n, b + piece)});
    }
    const TriangleMesh got = joinPieces(pieces, pool);
    ASSERT_EQ(got.size(), 2 * n);
    std::size_t at = 0;
    for (std::size_t b = 0; b < n; b += piece) {
      for (std::size_t l = 0; l < 2; ++l) {
        for (std::size_t i = b; i < std::min(n, b + piece); ++i, ++at)
          ASSERT_TRUE(same(got[at], tri(l, i))) << oneThread << " " << at;
      }
    }
  }
}

}  // namespace
}  // namespace sorvane::detail
