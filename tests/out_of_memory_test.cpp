// Tests of running out of memory: the conversion itself, allocation failures raised inside the
// meshers' workers, the files a failed write leaves, and real exhaustion under an address-space
// limit in a child process.
#include "sorvane/out_of_memory.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "file_util.hpp"
#include "sorvane/deravuredur.hpp"
#include "sorvane/export/binary_stl.hpp"
#include "sorvane/export/export.hpp"
#include "sorvane/export/marching_squares.hpp"
#include "sorvane/export/marching_squares_fill.hpp"
#include "sorvane/export/render/get_contour.hpp"
#include "sorvane/export/render/get_mesh.hpp"
#include "sorvane/export/symbolic_mesh.hpp"
#include "sorvane/export/symbolic_obj2.hpp"
#include "sorvane/export/writers.hpp"
#include "sorvane/export/writers_2d.hpp"
#include "sorvane/object_util/get_sorvane.hpp"
#include "sorvane/parallel.hpp"
#include "sorvane/primitives.hpp"

namespace sorvane {
namespace {

using testing::readFile;
using testing::TempDir;

// The message of the error f throws, or what escaped instead.
std::string failureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("escaped: ") + e.what();
  }
  return "no error";
}

TEST(OutOfMemory, AllocationFailuresBecomeErrorsAndTheRestPasses) {
  struct Case {
    std::function<void()> raise;
    const char* what;
    const char* object;
    std::string expected;
  };
  const Case cases[] = {
      {[] { throw std::bad_alloc(); }, "meshing", "", "out of memory while meshing"},
      {[] { throw std::bad_array_new_length(); }, "outlining", "", "out of memory while outlining"},
      {[] { throw std::length_error("vector::reserve"); }, "writing", "/tmp/x.stl",
       "out of memory while writing /tmp/x.stl"},
      {[] { throw Error("getMesh: the grid is too large to build"); }, "meshing", "",
       "getMesh: the grid is too large to build"},
      {[] { throw std::runtime_error("other"); }, "meshing", "", "escaped: other"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failureOf([&] {
                try {
                  c.raise();
                } catch (...) {
                  rethrowOutOfMemoryAs(c.what, c.object);
                }
              }),
              c.expected);
  }
}

// A field that fails at every point above a height: out of memory up to a second height and
// with an Error beyond it, or the other way round. The failures arise on worker threads; the
// one of the first failing item in grid order must be reported.
R failingAt(R h, R value, bool oomFirst) {
  if (h > 0.5) {
    if ((h <= 0.8) == oomFirst) throw std::bad_alloc();
    throw Error("the field failed");
  }
  return value;
}

TEST(OutOfMemory, WorkerFailuresOfTheMeshersAreReportedInItemOrder) {
  struct Case {
    const char* name;
    std::function<void(bool oomFirst)> run;
    std::string message;
  };
  const Case cases[] = {
      {"getMesh",
       [](bool oomFirst) {
         getMesh({-1, -1, -1}, {1, 1, 1}, 0.05, Field3([oomFirst](R3 p) {
                   return failingAt(p.z, p.x * p.x + p.y * p.y + p.z * p.z - 0.25, oomFirst);
                 }));
       },
       "out of memory while meshing"},
      {"getContour",
       [](bool oomFirst) {
         getContour({-1, -1}, {1, 1}, 0.01, Field2([oomFirst](R2 p) {
                      return failingAt(p.y, p.x * p.x + p.y * p.y - 0.25, oomFirst);
                    }));
       },
       "out of memory while outlining"},
      {"MarchingSquares::getContour",
       [](bool oomFirst) {
         MarchingSquares::getContour({-1, -1}, {1, 1}, {0.01, 0.01}, Field2([oomFirst](R2 p) {
                                       return failingAt(p.y, p.x * p.x + p.y * p.y - 0.25,
                                                        oomFirst);
                                     }));
       },
       "out of memory while outlining"},
      {"getContourMesh",
       [](bool oomFirst) {
         getContourMesh({-1, -1}, {1, 1}, {0.01, 0.01}, Field2([oomFirst](R2 p) {
                          return failingAt(p.y, p.x * p.x + p.y * p.y - 0.25, oomFirst);
                        }));
       },
       "out of memory while meshing the outline"},
  };
  for (const Case& c : cases) {
    for (bool sequential : {false, true}) {
      std::optional<SequentialScope> scope;
      if (sequential) scope.emplace();
      EXPECT_EQ(failureOf([&] { c.run(true); }), c.message) << c.name << " " << sequential;
      EXPECT_EQ(failureOf([&] { c.run(false); }), "the field failed")
          << c.name << " " << sequential;
    }
  }
}

TEST(OutOfMemory, FailedWritesLeaveWhatOtherFailuresLeave) {
  TempDir dir;
  const std::string text = dir.file("text.txt");
  const std::string bin = dir.file("mesh.stl");
  const SymbolicObj3 ball = sphere(1);
  // Two chunks are finished when the formatter runs out of memory: the text road keeps them.
  auto formatter = [](const TriangleMesh&) {
    return ChunkedText([](ChunkStore& store) {
      for (const char* chunk : {"one\n", "two\n"}) {
        const std::size_t n = std::char_traits<char>::length(chunk);
        std::memcpy(store.reserve(n), chunk, n);
        store.commit(n);
        store.closeChunk();
      }
      throw std::bad_alloc();
    });
  };
  auto mesher = [](R, const SymbolicObj3&) { return TriangleMesh{}; };
  EXPECT_EQ(failureOf([&] { Export::writeObject(mesher, 1, formatter, text, ball); }),
            "out of memory while formatting");
  EXPECT_EQ(readFile(text), "one\ntwo\n");
  // The binary road: nothing written.
  auto noRoom = [](R, const SymbolicObj3&) -> LazyList<Triangle> { throw std::bad_alloc(); };
  EXPECT_EQ(failureOf([&] { Export::writeBinSTL(noRoom, 1, bin, ball); }),
            "out of memory while writing " + bin);
  EXPECT_EQ(readFile(bin), "");
}

// Real exhaustion: each case runs in a fresh child process (gtest runs the test binary again)
// under an address-space limit of 256 MiB beyond what it uses when it starts, checks the error
// and that the file it wrote is empty, and exits 0. The sanitizers reserve far more address
// space than that, so they cannot run under such a limit.
constexpr rlim_t kHeadroom = rlim_t{1} << 28;

// The address space the process uses now, in bytes (0 when unknown).
rlim_t addressSpaceInUse() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  unsigned long kb = 0;
  while (std::fgets(line, sizeof line, f)) {
    if (std::sscanf(line, "VmSize: %lu kB", &kb) == 1) break;
  }
  std::fclose(f);
  return static_cast<rlim_t>(kb) * 1024;
}

// Starts the worker threads, with their stacks and memory arenas, before the limit, as a
// program that has been meshing for a while has them.
void startWorkers() {
  parallelFor(parallelThreads() * 8, [](std::size_t i) {
    std::vector<char> scratch(1 << 16, static_cast<char>(i));
    volatile char sink = 0;
    for (int k = 0; k < 1000000; ++k) sink = scratch[k % scratch.size()];
    (void)sink;
  });
}

struct Exhaustion {
  const char* name;
  std::function<void(const std::string& dir)> run;
  const char* message;
  const char* file;  // written in the case's directory, "" for none
};

// Grids whose first plane or row of coordinates needs more than the limit at once, so that
// the memory runs out before anything is sampled. The symbolic front ends grow the box by a
// fifth; the union has no exact shortcut.
const SymbolicObj3 kSlab = rect3R(0, {0, 0, 0}, {9000, 9000, 1});
const SymbolicObj2 kStrip = unionR(0, {rectR(0, {0, 0}, {5e7, 0.5}), circle(0.1)});
const R2 kStripEnd{6e7, 1};

[[maybe_unused]] const std::vector<Exhaustion>& exhaustions() {
  static const std::vector<Exhaustion> cases = {
      {"getMesh",
       [](const std::string&) {
         getMesh({0, 0, 0}, {11000, 11000, 2}, 1,
                 getSorvane3(rect3R(0, {1, 1, 0.5}, {10999, 10999, 1.5})));
       },
       "out of memory while meshing", ""},
      {"symbolicGetMesh", [](const std::string&) { symbolicGetMesh(1, kSlab); },
       "out of memory while meshing", ""},
      {"writeSTL", [](const std::string& d) { writeSTL(1, d + "/slab.stl", kSlab); },
       "out of memory while meshing", "slab.stl"},
      {"writeBinSTL", [](const std::string& d) { writeBinSTL(1, d + "/slab.stl", kSlab); },
       "out of memory while meshing", "slab.stl"},
      {"getContour",
       [](const std::string&) {
         getContour({0, 0}, kStripEnd, 1, getSorvane2(kStrip));
       },
       "out of memory while outlining", ""},
      {"MarchingSquares::getContour",
       [](const std::string&) {
         MarchingSquares::getContour({0, 0}, kStripEnd, {1, 1}, getSorvane2(kStrip));
       },
       "out of memory while outlining", ""},
      {"getContourMesh",
       [](const std::string&) {
         getContourMesh({0, 0}, kStripEnd, {1, 1}, getSorvane2(kStrip));
       },
       "out of memory while meshing the outline", ""},
      {"symbolicGetContour", [](const std::string&) { symbolicGetContour(1, kStrip); },
       "out of memory while outlining", ""},
      {"writeSVG", [](const std::string& d) { writeSVG(1, d + "/strip.svg", kStrip); },
       "out of memory while outlining", "strip.svg"},
      {"symbolicGetContourMesh", [](const std::string&) { symbolicGetContourMesh(1, kStrip); },
       "out of memory while meshing the outline", ""},
      {"script",
       [](const std::string& d) {
         // A file of 3 GiB that takes no room on disk.
         const std::string big = d + "/big.scad";
         const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
         if (fd < 0 || ::ftruncate(fd, off_t{3} << 30) != 0) throw Error("cannot make " + big);
         ::close(fd);
         auto parsed = runOpenscad("echo(1);\ninclude <" + big + ">;");
         std::get<ScriptRun>(parsed)();
       },
       "out of memory while running the script", ""},
  };
  return cases;
}

// 0 when the case ends as expected; its directory is gone by then.
[[maybe_unused]] int exhausted(const Exhaustion& c) {
  startWorkers();
  const rlim_t bytes = addressSpaceInUse() + kHeadroom;
  const rlimit limit{bytes, bytes};
  if (::setrlimit(RLIMIT_AS, &limit) != 0) {
    std::fprintf(stderr, "setrlimit failed\n");
    return 2;
  }
  TempDir dir;
  const std::string root = std::filesystem::path(dir.file("x")).parent_path().string();
  const std::string got = failureOf([&] { c.run(root); });
  if (got != c.message) {
    std::fprintf(stderr, "got \"%s\"\n", got.c_str());
    return 1;
  }
  if (*c.file != '\0' && !readFile(dir.file(c.file)).empty()) {
    std::fprintf(stderr, "the file is not empty\n");
    return 1;
  }
  std::fprintf(stderr, "ok\n");
  return 0;
}

TEST(OutOfMemory, ExhaustionUnderAnAddressSpaceLimitIsAnError) {
#ifdef SORVANE_SANITIZED
  GTEST_SKIP() << "the sanitizers cannot run under an address-space limit";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Exhaustion& c : exhaustions()) {
    EXPECT_EXIT(std::_Exit(exhausted(c)), ::testing::ExitedWithCode(0), "ok") << c.name;
  }
#endif
}

}  // namespace
}  // namespace sorvane
