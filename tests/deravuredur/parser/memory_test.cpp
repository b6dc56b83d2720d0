// Memory that follows the script: the error arena and the kept replies stay
// small however often the same errors recur, and a large script's parse
// needs a few dozen bytes per byte.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "sorvane/deravuredur/parser/statements.hpp"
#include "sorvane/deravuredur/utf8.hpp"

namespace sorvane::parser {
namespace {

std::string repeated(const std::string& head, const std::string& unit, std::size_t n,
                     const std::string& tail) {
  std::string s = head;
  for (std::size_t i = 0; i < n; ++i) s += unit;
  return s + tail;
}

// The script kinds whose errors recur at every element, statement or link,
// read in full or broken off near the end.
struct Kind {
  const char* name;
  std::function<std::string(std::size_t)> script;
};
const Kind kKinds[] = {
    {"list", [](std::size_t n) { return repeated("x = [", "1, ", n, "2];"); }},
    {"open list", [](std::size_t n) { return repeated("x = [", "1, ", n, "2;"); }},
    {"statements", [](std::size_t n) { return repeated("", "cube(1);\n", n, ""); }},
    {"broken statements", [](std::size_t n) { return repeated("", "cube(1);\n", n, "cube("); }},
    {"index chain", [](std::size_t n) { return repeated("x = a", "[0]", n, ";"); }},
    {"splice chain", [](std::size_t n) { return repeated("x = a", "[0:1]", n, "[;"); }},
    {"call chain", [](std::size_t n) { return repeated("x = f", "(0)", n, ";"); }},
    {"conditional chain", [](std::size_t n) { return repeated("x = ", "a ? b : ", n, "c;"); }},
    {"sum", [](std::size_t n) { return repeated("x = ", "1 + ", n, "(;"); }},
};

std::size_t errNodesFor(const std::string& script) {
  const std::u32string text = decodeUtf8(script).text;
  Ctx ctx(text);
  parseProgram2()(ctx, Pos{});
  return ctx.errNodeCount();
}

TEST(ParseMemory, RecurringErrorsAddNoArenaNodes) {
  for (const Kind& k : kKinds) {
    const std::size_t few = errNodesFor(k.script(200));
    const std::size_t many = errNodesFor(k.script(2000));
    EXPECT_EQ(many, few) << k.name;
  }
}

long maxRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// The growth of the peak resident memory over parsing `script` in a child
// process, per byte of script; negative when the child failed.
double peakBytesPerByte(const std::string& script) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const long before = maxRssKb();
    const auto r = parseProgram(script);
    const double growth =
        std::holds_alternative<ParseError>(r) ? -1.0 : double(maxRssKb() - before) * 1024.0;
    _exit(write(fds[1], &growth, sizeof growth) == sizeof growth ? 0 : 1);
  }
  close(fds[1]);
  double growth = -1;
  if (pid < 0 || read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(fds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return growth < 0 ? growth : growth / double(script.size());
}

TEST(ParseMemory, LargeScriptsNeedAFewDozenBytesPerByte) {
#if defined(SORVANE_SANITIZED)
  GTEST_SKIP() << "the sanitizers' own memory hides the parser's";
#endif
  // About 1 MB each; the parse used to need 230 to 460 bytes per byte.
  const std::pair<const Kind*, std::size_t> cases[] = {
      {&kKinds[0], 350000}, {&kKinds[2], 110000}, {&kKinds[4], 350000},
      {&kKinds[6], 350000}, {&kKinds[7], 125000},
  };
  for (const auto& [kind, n] : cases) {
    const double perByte = peakBytesPerByte(kind->script(n));
    EXPECT_GT(perByte, 0) << kind->name;
    EXPECT_LT(perByte, 60) << kind->name;
  }
}

}  // namespace
}  // namespace sorvane::parser
