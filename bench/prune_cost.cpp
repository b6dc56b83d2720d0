// What pruning per region costs and saves on inputs that stress it: many-sided polygons, long
// lists of overlapping members. Each row is meshed (or outlined) in a child process of its own,
// once with pruning and once without it (UnprunedScope), in turn, and the time of the call and
// the child's peak memory are printed side by side, with their ratios.
//
// bench_prune_cost [--rows SUBSTRING] [--limit SECONDS] [--seq]
//     --rows runs only the rows whose name holds SUBSTRING; --limit stops a child after so many
//     seconds (300 unless given) and prints "> limit"; --seq meshes on one thread.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sorvane.hpp>
#include <string>
#include <variant>
#include <vector>

#include "sorvane/object_util/region_field.hpp"
#include "sorvane/parallel.hpp"

namespace {

using namespace sorvane;

struct Row {
  const char* name;
  std::string script;  // empty: the object below
  R res;
  bool outline;
  std::size_t addressLimitGb = 0;  // 0: none
};

// A wavy closed outline of n vertices around the origin, radius 10 give or take 0.5.
SymbolicObj3 wavyPrism(std::size_t n) {
  std::vector<R2> pts(n);
  for (std::size_t i = 0; i < n; ++i) {
    const R a = 6.283185307179586 * static_cast<R>(i) / static_cast<R>(n);
    const R r = 10 + 0.5 * std::sin(7 * a);
    pts[i] = {r * std::cos(a), r * std::sin(a)};
  }
  return extrudeR(0, polygonR(0, pts), 5);
}

std::vector<Row> rows() {
  return {
      {"cylinder $fn=100000, 0.3", "cylinder(r=10, h=5, $fn=100000);", 0.3, false},
      {"cylinder $fn=100000, 0.15, 8 GB", "cylinder(r=10, h=5, $fn=100000);", 0.15, false, 8},
      {"extruded circle $fn=10000, 0.05", "linear_extrude(height=5) circle(r=10, $fn=10000);", 0.05,
       false},
      {"extruded 100000-vertex polygon, 0.3", "", 0.3, false},
      {"circle $fn=100000 outline, 0.01", "circle(r=10, $fn=100000);", 0.01, true},
      {"10000 spheres, 0.1", "union() { for (i = [0:9999]) sphere(1); }", 0.1, false},
      {"3000 equal spheres, 0.05", "union() { for (i = [0:2999]) sphere(1); }", 0.05, false},
  };
}

struct Outcome {
  bool ok = false;
  double ms = 0;
  double peakMb = 0;
  std::string note;
};

// In the child: builds the row's object, then times the one call.
[[noreturn]] void runChild(const Row& row, bool pruned, bool seq, int fd) {
  if (row.addressLimitGb > 0) {
    rlimit lim{row.addressLimitGb << 30, row.addressLimitGb << 30};
    setrlimit(RLIMIT_AS, &lim);
  }
  std::optional<UnprunedScope> unpruned;
  if (!pruned) unpruned.emplace();
  std::optional<SequentialScope> sequential;
  if (seq) sequential.emplace();
  char msg[256] = "";
  double ms = 0;
  try {
    std::optional<SymbolicObj3> obj3;
    std::optional<SymbolicObj2> obj2;
    if (row.script.empty()) {
      obj3 = wavyPrism(100000);
    } else {
      auto parsed = runOpenscad(row.script);
      const ScriptResult r = std::get<ScriptRun>(parsed)();
      if (row.outline) {
        obj2 = r.objs2.at(0);
      } else {
        obj3 = r.objs3.at(0);
      }
    }
    const auto t0 = std::chrono::steady_clock::now();
    std::size_t n = row.outline ? symbolicGetContour(row.res, *obj2).size()
                                : symbolicGetMesh(row.res, *obj3).size();
    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::snprintf(msg, sizeof msg, "ok %.3f %zu", ms, n);
  } catch (const std::exception& e) {
    std::snprintf(msg, sizeof msg, "error %s", e.what());
  }
  if (write(fd, msg, std::strlen(msg)) < 0) _exit(3);
  _exit(0);
}

Outcome measure(const Row& row, bool pruned, bool seq, int limitSeconds) {
  int p[2];
  if (pipe(p) != 0) return {false, 0, 0, "no pipe"};
  const pid_t pid = fork();
  if (pid == 0) {
    close(p[0]);
    alarm(static_cast<unsigned>(limitSeconds));
    runChild(row, pruned, seq, p[1]);
  }
  close(p[1]);
  int status = 0;
  rusage use{};
  wait4(pid, &status, 0, &use);
  char buf[256] = {};
  const ssize_t got = read(p[0], buf, sizeof buf - 1);
  close(p[0]);
  Outcome o;
  o.peakMb = static_cast<double>(use.ru_maxrss) / 1024;
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
    o.note = "> limit";
  } else if (got > 3 && std::strncmp(buf, "ok ", 3) == 0) {
    o.ok = true;
    o.ms = std::atof(buf + 3);
  } else {
    o.note = got > 0 ? buf : "failed";
  }
  return o;
}

std::string cell(const Outcome& o, bool time) {
  char b[64];
  if (!o.ok && time) return o.note;
  std::snprintf(b, sizeof b, time ? "%.0f ms" : "%.0f MB", time ? o.ms : o.peakMb);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  const char* only = nullptr;
  int limit = 300;
  bool seq = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc) {
      only = argv[++i];
    } else if (std::strcmp(argv[i], "--limit") == 0 && i + 1 < argc) {
      limit = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--seq") == 0) {
      seq = true;
    } else {
      std::fprintf(stderr, "usage: %s [--rows SUBSTRING] [--limit SECONDS] [--seq]\n", argv[0]);
      return 2;
    }
  }
  std::printf("%-38s %12s %12s %7s %9s %9s %7s\n", "row", "pruned", "unpruned", "time", "pruned",
              "unpruned", "memory");
  for (const Row& row : rows()) {
    if (only && !std::strstr(row.name, only)) continue;
    const Outcome a = measure(row, true, seq, limit);
    const Outcome b = measure(row, false, seq, limit);
    char t[16] = "-", m[16];
    if (a.ok && b.ok) std::snprintf(t, sizeof t, "%.2fx", a.ms / b.ms);
    std::snprintf(m, sizeof m, "%.2fx", a.peakMb / b.peakMb);
    std::printf("%-38s %12s %12s %7s %9s %9s %7s\n", row.name, cell(a, true).c_str(),
                cell(b, true).c_str(), t, cell(a, false).c_str(), cell(b, false).c_str(), m);
    std::fflush(stdout);
  }
  return 0;
}
