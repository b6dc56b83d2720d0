// Tests of the interpreter state, the persistent name map, path joining and the diagnostics.
#include "sorvane/deravuredur/util/state.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <random>

namespace sorvane {
namespace {

// Exercises the interpreter state on its own: the list of produced values, the current path and
// the variable bindings. It also checks the output helpers, down to when a line leaves the buffer,
// and compares the persistent map with std::map while older copies of it are kept. The helper
// numbers unwraps a value list for comparison and expects nothing but numbers in it.
std::vector<R> numbers(const std::vector<OVal>& vs) {
  std::vector<R> out;
  for (const OVal& v : vs) out.push_back(v.as<ONum>()->value);
  return out;
}

TEST(InterpreterState, ProducedValuesGoInFront) {
  InterpreterState s;
  s.putVals({oNum(3)});
  // A pushed group goes in front as a block and keeps its own order, so 1, 2 before 3 reads 1, 2,
  // 3.
  s.pushVals({oNum(1), oNum(2)});
  EXPECT_EQ(numbers(s.getVals()), (std::vector<R>{1, 2, 3}));
  s.pushVals({oNum(0)});
  EXPECT_EQ(numbers(s.getVals()), (std::vector<R>{0, 1, 2, 3}));
  s.putVals({});
  EXPECT_TRUE(s.getVals().empty());
}

TEST(InterpreterState, PathJoin) {
  struct Case {
    const char* dir;
    const char* name;
    const char* joined;
  };
  // An absolute name replaces the directory, a trailing slash isn't doubled, and an empty side
  // yields the other one. The dot parts stay as written, since nothing is normalised.
  const Case cases[] = {
      {"/home/u", "a.scad", "/home/u/a.scad"},
      {"/home/u/", "a.scad", "/home/u/a.scad"},
      {"/home/u", "/etc/x.scad", "/etc/x.scad"},
      {"", "a.scad", "a.scad"},
      {"/home/u", "", "/home/u"},
      {"/home/u", "../b/./c", "/home/u/../b/./c"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InterpreterState::pathJoin(c.dir, c.name), c.joined) << c.dir << " + " << c.name;
    InterpreterState s({}, c.dir);
    EXPECT_EQ(s.getRelPath(c.name), c.joined);
  }
}

TEST(InterpreterState, PathShiftIsUndoneButOtherEffectsStay) {
  InterpreterState s({}, "/home/u");
  // The callback works on the same state: its binding and its value outlive the call, and only the
  // path is put back.
  std::string seen = s.withPathShiftedBy("lib", [](InterpreterState& t) {
    t.bind("x", oNum(1));
    t.pushVals({oNum(2)});
    return t.getPath();
  });
  EXPECT_EQ(seen, "/home/u/lib");
  EXPECT_EQ(s.getPath(), "/home/u");
  EXPECT_TRUE(s.lookupVar("x").has_value());
  EXPECT_EQ(s.getVals().size(), 1u);
  EXPECT_EQ(s.withPathShiftedBy("/abs", [](InterpreterState& t) { return t.getPath(); }), "/abs");
}

TEST(InterpreterState, ErrorLineAndMapMaybe) {
  testing::internal::CaptureStdout();
  errorC(7, "Do Nothing?");
  errorC(12, "Object called not module!");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "At 7: Do Nothing?\nAt 12: Object called not module!\n");
  auto twice = [](int x) { return 2 * x; };
  EXPECT_EQ(mapMaybeM(twice, std::optional<int>(4)), std::optional<int>(8));
  EXPECT_EQ(mapMaybeM(twice, std::optional<int>()), std::nullopt);
}

TEST(InterpreterState, LinesAreFlushedWhole) {
  // Standard output into a pipe is fully buffered; each line must reach the pipe at once.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Text still buffered from earlier output must go out first, or it would end up in the pipe and
  // spoil the comparison.
  std::fflush(stdout);
  int saved = dup(1);
  dup2(fds[1], 1);
  writeLine("first line");
  errorC(3, "second");
  char buf[64] = {};
  // If a line weren't flushed, a blocking read on the empty pipe would hang; this way it fails at
  // once and the comparison below reports it.
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  ssize_t n = read(fds[0], buf, sizeof buf - 1);
  // Standard output is restored before the check, so that a failure message reaches the real
  // output and not the pipe.
  dup2(saved, 1);
  close(saved);
  close(fds[0]);
  close(fds[1]);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0),
            "first line\nAt 3: second\n");
}

TEST(PersistentMap, AgreesWithStdMapAndKeepsSnapshots) {
  std::mt19937 rng(7);
  PersistentMap<int> m;
  std::map<std::string, int> ref;
  std::vector<std::pair<PersistentMap<int>, std::map<std::string, int>>> snapshots;
  for (int i = 0; i < 4000; ++i) {
    // 4000 writes over at most 1500 keys make sure that many of them overwrite an existing entry.
    // The fixed seed makes each run repeat the same sequence.
    std::string key = "k" + std::to_string(rng() % 1500);
    m.set(key, i);
    ref[key] = i;
    // Each snapshot pairs a copy of the map with a copy of the reference at that moment, so a
    // later write leaking into an old copy shows up.
    if (i % 500 == 0) snapshots.emplace_back(m, ref);
  }
  auto same = [](const PersistentMap<int>& a, const std::map<std::string, int>& b) {
    std::vector<std::pair<std::string, int>> want(b.begin(), b.end());
    // The entries must come out sorted by key, since they are compared in the order of std::map.
    return a.entries() == want && a.size() == b.size();
  };
  EXPECT_TRUE(same(m, ref));
  for (const auto& [snap, snapRef] : snapshots) EXPECT_TRUE(same(snap, snapRef));
  EXPECT_EQ(m.find("absent"), nullptr);
  PersistentMap<int> other;
  other.set("k1", -1);
  other.set("zz", -2);
  m.mergeFrom(other);
  // On a merge, the other map's value wins for a key that both hold.
  EXPECT_EQ(*m.find("k1"), -1);
  EXPECT_EQ(*m.find("zz"), -2);
}

TEST(PersistentMap, UpdatesNeverReachASnapshot) {
  PersistentMap<int> m;
  for (int i = 0; i < 100; ++i) m.set("k" + std::to_string(i), i);
  m.set("k50", -1);  // every node on the path is this map's own: updated in place
  PersistentMap<int> snapshot = m;
  // The first round writes right after the copy was taken, the later ones to entries already
  // changed since; neither may show in the snapshot.
  for (int round = 0; round < 3; ++round) {
    m.set("k50", round);
    m.set("k7", round);
  }
  EXPECT_EQ(*snapshot.find("k50"), -1);
  EXPECT_EQ(*snapshot.find("k7"), 7);
  EXPECT_EQ(*m.find("k50"), 2);
  // Unlike set, insert returns a new map and leaves the one it is called on unchanged.
  PersistentMap<int> copy = snapshot.insert("k7", 70);
  EXPECT_EQ(*snapshot.find("k7"), 7);
  EXPECT_EQ(*copy.find("k7"), 70);
}

TEST(PersistentMap, OrdersByCodePoint) {
  PersistentMap<int> m;
  // The escaped key is the UTF-8 form of a letter beyond ASCII. Its bytes are above 127, so a
  // comparison by signed char would put it first and not last.
  for (const char* k : {"b", "a", "Z", "\xc3\xa9", "ab", "+"}) m.set(k, 0);
  std::vector<std::string> keys;
  m.forEach([&](const std::string& k, int) { keys.push_back(k); });
  EXPECT_EQ(keys, (std::vector<std::string>{"+", "Z", "a", "ab", "b", "\xc3\xa9"}));
}

}  // namespace
}  // namespace sorvane
