// Tests of the text builder: chunk sizes, ready-made texts, elements and failures.
#include "sorvane/export/text_builder.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace sorvane {
namespace {

// Pins down where toLazyText cuts a builder's characters into chunks: without ready-made texts the
// first chunk holds up to 16367 characters and later ones up to 111, and a full chunk closes only
// when one more character arrives. The tests build texts from strings, numbers, ready-made texts
// and writer callbacks, then compare chunk contents or the sizes this helper collects. The later
// tests read batches through forEachBatch directly, to see what reaches a consumer before a
// failure.
std::vector<std::size_t> sizesOf(const ChunkedText& t) {
  std::vector<std::size_t> out;
  for (const std::string& c : chunksOf(t)) out.push_back(c.size());
  return out;
}

using Sizes = std::vector<std::size_t>;

TEST(TextBuilder, LiteralChunkSizes) {
  const struct {
    std::size_t length;
    Sizes sizes;
  } cases[] = {
      {0, {}},
      {1, {1}},
      {16367, {16367}},
      {16368, {16367, 1}},
      {16367 + 111, {16367, 111}},
      {16367 + 112, {16367, 111, 1}},
      {16367 + 500, {16367, 111, 111, 111, 111, 56}},
  };
  // Zero characters give no chunk at all, not an empty one. For 16367 + 500 the rest splits into
  // four full chunks, 444 characters, and a last one of 56.
  for (const auto& c : cases) {
    ChunkedText t = toLazyText(TextBuilder(std::string(c.length, 'a')));
    EXPECT_EQ(sizesOf(t), c.sizes) << c.length;
  }
}

TEST(TextBuilder, ElementsAppendCharacterWise) {
  // Boundaries fall inside number texts exactly as if each character were
  // appended alone: 16366 characters, then "1.0e0" closes after its first one.
  TextBuilder b = TextBuilder(std::string(16366, 'x')) + bf(1.0);
  EXPECT_EQ(chunksOf(toLazyText(b)),
            (std::vector<std::string>{std::string(16366, 'x') + "1", ".0e0"}));

  TextBuilder many;
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    double x = i * 0.37 - 400;
    many += bf(x) + character(' ') + buildTruncFloat(x) + " " + buildInt(-i) + "\n";
    expected += bfText(x) + " " + truncFloatText(x) + " " + intText(-i) + "\n";
  }
  std::vector<std::string> chunks = chunksOf(toLazyText(many));
  ASSERT_GE(chunks.size(), 2u);
  EXPECT_EQ(chunks[0].size(), 16367u);
  for (std::size_t i = 1; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i].size(), 111u);
  EXPECT_EQ(std::accumulate(chunks.begin(), chunks.end(), std::string()), expected);
}

TEST(TextBuilder, ReadyMadeTextsEndTheChunk) {
  // These two chunks must keep their own boundary and not merge with the text around them. A
  // ready-made text without characters adds no chunk but still closes the open one, so "ab" and
  // "cd" stay apart.
  ChunkedText two = ChunkedText::fromChunks({"xyz", "w"});
  const struct {
    TextBuilder b;
    std::vector<std::string> chunks;
  } cases[] = {
      {"ab" + readyMade(two) + "cd", {"ab", "xyz", "w", "cd"}},
      {readyMade(two) + "cd", {"xyz", "w", "cd"}},
      {"ab" + readyMade(two), {"ab", "xyz", "w"}},
      {"ab" + readyMade(ChunkedText()) + "cd", {"ab", "cd"}},
      {readyMade(ChunkedText()), {}},
      {"a" + readyMade(ChunkedText::fromChunks({"", "x", ""})), {"a", "x"}},
      {"ab" + readyMade(toLazyText("pq" + readyMade(two))) + "cd", {"ab", "pq", "xyz", "w", "cd"}},
  };
  for (const auto& c : cases) EXPECT_EQ(chunksOf(toLazyText(c.b)), c.chunks);
}

TEST(TextBuilder, ReadyMadeTextKeepsSizesAndBuildingGoesOnInTheSameBuffer) {
  // After 16000 characters and a ready-made text, 368 positions of the first
  // buffer are still free, so 367 more characters fit before it closes.
  ChunkedText inner = toLazyText(TextBuilder(std::string(20000, 'i')));
  TextBuilder b = TextBuilder(std::string(16000, 'a')) + readyMade(inner) + std::string(500, 'b');
  // The 20000 characters of inner split into 16367, 32 chunks of 111 (3552) and 81. The 500 that
  // follow split into 367, 111 and 22.
  Sizes expected = {16000, 16367};
  expected.insert(expected.end(), 32, 111);
  expected.insert(expected.end(), {81, 367, 111, 22});
  EXPECT_EQ(sizesOf(toLazyText(b)), expected);
}

TEST(TextBuilder, ConcatenationIsAssociativeWithTheEmptyBuilderAsIdentity) {
  ChunkedText rm = ChunkedText::fromChunks({"R"});
  // The number's text falls close to the end of the first chunk, and b starts with a ready-made
  // text that closes the chunk a left open, so a grouping that lost the fill position would move a
  // boundary.
  TextBuilder a = TextBuilder(std::string(16360, 'a')) + bf(0.1);
  TextBuilder b = readyMade(rm) + buildInt(42);
  TextBuilder c = std::string(300, 'c');
  auto left = chunksOf(toLazyText((a + b) + c));
  EXPECT_EQ(left, chunksOf(toLazyText(a + (b + c))));
  EXPECT_EQ(left, chunksOf(toLazyText(TextBuilder() + a + b + TextBuilder() + c)));
}

TEST(TextBuilder, WriterTextWritesLikeElements) {
  TextBuilder elements;
  for (int i = 0; i < 3000; ++i) elements += "v " + bf(i / 7.0) + character('\n');
  TextBuilder writer = writerText([](TextSink& s) {
    for (int i = 0; i < 3000; ++i) {
      s.append("v ");
      s.appendBf(i / 7.0);
      s.append('\n');
    }
  });
  EXPECT_EQ(chunksOf(toLazyText(elements)), chunksOf(toLazyText(writer)));
}

// Collects what a run hands out before it fails.
struct PartialRun {
  std::vector<std::string> chunks;
  std::string error;
};
// Cuts each batch's text by walking its sizes with a running offset and stores the pieces as
// strings of their own. Chunks gathered before an Error stay in the result; exceptions of other
// types pass through.
PartialRun runUntilFailure(const ChunkedText& t) {
  PartialRun out;
  try {
    t.forEachBatch([&](const ChunkBatch& b) {
      std::size_t at = 0;
      for (std::size_t n : b.sizes) {
        out.chunks.emplace_back(b.text.substr(at, n));
        at += n;
      }
    });
  } catch (const Error& e) {
    out.error = e.what();
  }
  return out;
}

TEST(TextBuilder, FailureHandsOutOnlyTheChunksFinishedBeforeIt) {
  // The writer fails after `count` lines of 11 characters.
  auto failingAfter = [](int count) {
    // The loop leaves only by throwing, so "tail\n" is never reached. With a count of 0 it throws
    // while just the five characters of "head\n" wait in the open chunk.
    return toLazyText("head\n" + writerText([count](TextSink& s) {
                        for (int i = 0;; ++i) {
                          if (i == count) throw Error("mesh failed");
                          s.append("line ");
                          s.appendInt(10000 + i);
                          s.append('\n');
                        }
                      }) +
                      "tail\n");
  };
  const struct {
    int lines;
    Sizes sizes;
  } cases[] = {
      {0, {}},
      {1000, {}},       // 11005 characters: the first chunk is still open
      {1487, {}},       // 16362
      {1488, {16367}},  // the chunk closed when the 16368th character came
      {1508, {16367, 111, 111}},
      {200000, {}},  // checked below
  };
  for (const auto& c : cases) {
    // After 1508 lines the text has 5 + 1508 * 11 = 16593 characters: 16367 + 2 * 111 = 16589 are
    // handed out, and the last 4 stay behind in the open chunk.
    PartialRun r = runUntilFailure(failingAfter(c.lines));
    EXPECT_EQ(r.error, "mesh failed");
    std::string full = "head\n";
    // From i = 90000 on the number has six digits, so the longest case also contains lines of 12
    // characters.
    for (int i = 0; i < c.lines; ++i) full += "line " + std::to_string(10000 + i) + "\n";
    std::string handed;
    for (const std::string& ch : r.chunks) handed += ch;
    // What was handed out is a prefix of the text, up to the open chunk.
    EXPECT_EQ(full.substr(0, handed.size()), handed);
    if (c.lines == 200000) {
      // Many batches: every finished chunk is out, the open one is not.
      EXPECT_GE(handed.size(), full.size() - 111);
      // For 200000 lines full has 2310005 characters: 16367 plus 20663 chunks of 111 are finished
      // and 45 remain open. An open chunk holds at most 111, hence the bound above.
      EXPECT_EQ((handed.size() - 16367) % 111, 0u);
    } else {
      EXPECT_EQ(sizesOf(ChunkedText::fromChunks(r.chunks)), c.sizes) << c.lines;
    }
  }
}

TEST(TextBuilder, LargeTextsComeInSeveralBatches) {
  TextBuilder b = writerText([](TextSink& s) {
    for (int i = 0; i < 400000; ++i) {
      s.appendBf(i * 1.5);
      s.append('\n');
    }
  });
  int batches = 0;
  std::size_t chunks = 0, bytes = 0;
  toLazyText(b).forEachBatch([&](const ChunkBatch& batch) {
    ++batches;
    std::size_t sum = 0;
    for (std::size_t n : batch.sizes) {
      EXPECT_GT(n, 0u);
      sum += n;
    }
    EXPECT_EQ(sum, batch.text.size());
    chunks += batch.sizes.size();
    bytes += sum;
  });
  EXPECT_GT(batches, 2);
  // Adding 110 before dividing rounds up, so a partly filled last chunk counts: 112 characters
  // beyond the first chunk give (112 + 110) / 111 = 2 more. The unsigned subtraction needs at
  // least 16367 bytes, which the 400000 newlines alone exceed.
  EXPECT_EQ(chunks, 1 + (bytes - 16367 + 110) / 111);
}

TEST(TextBuilder, ConsumerFailureStopsTheRun) {
  int calls = 0;
  ChunkedText t = toLazyText(TextBuilder(std::string(3 << 20, 'z')));
  // The consumer's own Error must reach the caller of forEachBatch, and the count of one shows
  // that no further batch is offered after it.
  EXPECT_THROW(t.forEachBatch([&](const ChunkBatch&) {
    ++calls;
    throw Error("disk full");
  }),
               Error);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace sorvane
