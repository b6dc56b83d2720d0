// Real inputs: the OpenSCAD scripts shipped by Debian's openscad and openscad-testing-data
// packages, each run in its own process with a time bound, from its own directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sorvane/deravuredur.hpp"
#include "sorvane/export/symbolic_mesh.hpp"
#include "sorvane/export/symbolic_obj2.hpp"
#include "sorvane/object_util/get_box.hpp"

namespace sorvane::testing {
namespace {

namespace fs = std::filesystem;

const char* const kCorpusDirs[] = {"/usr/share/openscad/examples", "/usr/share/openscad/testdata"};

#ifdef SORVANE_SANITIZED
// The one script of several megabytes (88,000 statements) is left out.
constexpr std::uintmax_t kLargestScript = 1 << 18;
#else
constexpr std::uintmax_t kLargestScript = 1 << 23;
#endif
constexpr int kSecondsPerScript = 60;
// Objects meshed per script and dimension; a few scripts make tens of thousands.
constexpr std::size_t kMeshedPerScript = 32;
// Cells along the longest side of an object's box.
constexpr R kCellsPerSide = 16;

std::vector<fs::path> corpus() {
  std::vector<fs::path> files;
  for (const char* dir : kCorpusDirs) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) continue;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
      if (e.is_regular_file() && e.path().extension() == ".scad" && e.file_size() <= kLargestScript)
        files.push_back(e.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Whether a line of standard output is a diagnostic of the interpreter or of a module.
bool isDiagnostic(const std::string& line) {
  if (line.rfind("At ", 0) == 0 && line.size() > 3 &&
      std::isdigit(static_cast<unsigned char>(line[3])))
    return true;
  return line == "Do Nothing?" || line.rfind("Error parsing ", 0) == 0 ||
         line == "Can't pack given objects in given box with present algorithm" ||
         line.rfind("unrecognized unit ", 0) == 0;
}

R longestSide(const Bounds3& b) {
  R3 d = b.second - b.first;
  return std::max({d.x, d.y, d.z});
}
R longestSide(const Bounds2& b) {
  R2 d = b.second - b.first;
  return std::max(d.x, d.y);
}

bool finiteBox(const Bounds3& b) {
  return std::isfinite(b.first.x) && std::isfinite(b.first.y) && std::isfinite(b.first.z) &&
         std::isfinite(b.second.x) && std::isfinite(b.second.y) && std::isfinite(b.second.z);
}
bool finiteBox(const Bounds2& b) {
  return std::isfinite(b.first.x) && std::isfinite(b.first.y) && std::isfinite(b.second.x) &&
         std::isfinite(b.second.y);
}

// Meshes (3D) or outlines (2D) the first objects at a coarse resolution. Objects whose box
// is not finite, or that have none (an empty polygon or union), are refused by the geometry
// with an error of its own and only counted; any other failure is reported.
template <class Obj, class Box, class Mesh>
std::string meshObjects(const std::vector<Obj>& objs, Box box, Mesh mesh, int& refused) {
  for (std::size_t i = 0; i < objs.size() && i < kMeshedPerScript; ++i) {
    decltype(box(objs[i])) b;
    try {
      b = box(objs[i]);
    } catch (const Error&) {
      ++refused;
      continue;
    }
    if (!finiteBox(b)) {
      ++refused;
      continue;
    }
    try {
      const R side = longestSide(b);
      mesh(side > 0 ? side / kCellsPerSide : 1, objs[i]);
    } catch (const Error& e) {
      return std::string(" mesh error: ") + e.what() + " in " + show(objs[i]).substr(0, 200);
    }
  }
  return "";
}

// What one script did, as the child process reports it: a first word and details.
//   parse LINE COLUMN        the text did not parse
//   ended MESSAGE            the run ended in failure
//   ran DIAGNOSTICS OBJS2 OBJS3 REFUSED [mesh error: MESSAGE]
std::string runOne(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string script = text.str();
  auto parsed = runOpenscad(script);
  if (const auto* e = std::get_if<ParseError>(&parsed)) {
    return "parse " + std::to_string(e->line) + " " + std::to_string(e->column);
  }
  // Standard output goes to a file, read back for the diagnostics.
  std::FILE* out = std::tmpfile();
  std::fflush(stdout);
  dup2(fileno(out), STDOUT_FILENO);
  std::string result;
  try {
    ScriptResult r = std::get<ScriptRun>(parsed)();
    std::fflush(stdout);
    std::rewind(out);
    int diagnostics = 0;
    char buf[4096];
    std::string line;
    while (std::fgets(buf, sizeof buf, out)) {
      line += buf;
      if (!line.empty() && line.back() == '\n') {
        line.pop_back();
        diagnostics += isDiagnostic(line);
        line.clear();
      }
    }
    int refused = 0;
    std::string failure = meshObjects(r.objs3, getBox3, symbolicGetMesh, refused);
    failure += meshObjects(r.objs2, getBox2, symbolicGetContour, refused);
    result = "ran " + std::to_string(diagnostics) + " " + std::to_string(r.objs2.size()) + " " +
             std::to_string(r.objs3.size()) + " " + std::to_string(refused) + failure;
  } catch (const Error& e) {
    result = std::string("ended ") + e.what();
  }
  return result;
}

struct Child {
  pid_t pid;
  int fd;
  fs::path file;
  std::chrono::steady_clock::time_point start;
};

struct Tally {
  int scripts = 0, parsed = 0, clean = 0, withObjects = 0, ended = 0, refused = 0;
  std::vector<std::string> failures;
  std::map<std::string, int> endings;
};

void record(Tally& t, const fs::path& file, int status, const std::string& report) {
  ++t.scripts;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    t.failures.push_back(file.string() + ": crashed (status " + std::to_string(status) + ") " +
                         report);
    return;
  }
  std::istringstream words(report);
  std::string kind;
  words >> kind;
  if (kind == "parse") {
    int line = 0, column = 0;
    words >> line >> column;
    if (line < 1 || column < 1) t.failures.push_back(file.string() + ": parse error without place");
    return;
  }
  ++t.parsed;
  if (kind == "ended") {
    ++t.ended;
    std::string message;
    std::getline(words, message);
    ++t.endings[message.substr(0, 40)];
    return;
  }
  if (kind != "ran") {
    t.failures.push_back(file.string() + ": " + report);
    return;
  }
  int diagnostics = 0, objs2 = 0, objs3 = 0, refused = 0;
  words >> diagnostics >> objs2 >> objs3 >> refused;
  t.refused += refused;
  std::string rest;
  std::getline(words, rest);
  if (!rest.empty()) t.failures.push_back(file.string() + ":" + rest);
  t.clean += diagnostics == 0;
  t.withObjects += objs2 + objs3 > 0;
}

std::string readAll(int fd) {
  std::string s;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) s.append(buf, static_cast<std::size_t>(n));
  return s;
}

TEST(Corpus, OpenScadScriptsRunWithoutCrashOrHang) {
  const std::vector<fs::path> files = corpus();
  if (files.empty()) GTEST_SKIP() << "no corpus installed (scripts/setup --test installs it)";
  const std::size_t parallel = std::max(2u, std::thread::hardware_concurrency() / 2);
  Tally tally;
  std::vector<Child> running;
  std::size_t next = 0;
  while (next < files.size() || !running.empty()) {
    while (next < files.size() && running.size() < parallel) {
      int fds[2];
      ASSERT_EQ(pipe(fds), 0);
      std::fflush(stdout);
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        close(fds[0]);
        std::string report;
        std::error_code ec;
        fs::current_path(files[next].parent_path(), ec);
        report = runOne(files[next]);
        report.resize(std::min<std::size_t>(report.size(), 2000));
        if (write(fds[1], report.data(), report.size()) < 0) _exit(3);
        _exit(0);
      }
      close(fds[1]);
      fcntl(fds[0], F_SETFL, O_NONBLOCK);
      running.push_back({pid, fds[0], files[next], std::chrono::steady_clock::now()});
      ++next;
    }
    bool reaped = false;
    for (auto it = running.begin(); it != running.end();) {
      int status = 0;
      const pid_t done = waitpid(it->pid, &status, WNOHANG);
      if (done == 0) {
        if (std::chrono::steady_clock::now() - it->start >
            std::chrono::seconds(kSecondsPerScript)) {
          kill(it->pid, SIGKILL);
          waitpid(it->pid, &status, 0);
          close(it->fd);
          ++tally.scripts;
          tally.failures.push_back(it->file.string() + ": no result within the time bound");
          it = running.erase(it);
          reaped = true;
          continue;
        }
        ++it;
        continue;
      }
      record(tally, it->file, status, readAll(it->fd));
      close(it->fd);
      it = running.erase(it);
      reaped = true;
    }
    if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  std::cout << "corpus: " << tally.scripts << " scripts, " << tally.parsed << " parse, "
            << tally.clean << " run without a diagnostic, " << tally.withObjects
            << " produce objects, " << tally.ended << " end in failure; " << tally.refused
            << " objects without a finite box not meshed\n";
  for (const auto& [message, count] : tally.endings)
    std::cout << "  ended " << count << "x:" << message << "\n";
  for (const std::string& f : tally.failures) ADD_FAILURE() << f;
}

}  // namespace
}  // namespace sorvane::testing
