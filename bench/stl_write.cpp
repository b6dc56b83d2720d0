// Writing a one-million-triangle mesh as ASCII STL, against a plain loop that
// formats the same numbers with std::to_chars into one buffer and writes it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <random>
#include <string>

#include "sorvane/export/stl.hpp"

namespace {

using sorvane::R;
using sorvane::R3;
using sorvane::Triangle;

constexpr std::size_t kTriangles = 1000000;

const sorvane::LazyList<Triangle>& mesh() {
  static const sorvane::LazyList<Triangle> m = [] {
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> u(-50.0, 50.0);
    sorvane::TriangleMesh v;
    v.reserve(kTriangles);
    for (std::size_t i = 0; i < kTriangles; ++i) {
      // Braced lists evaluate left to right, so the fixed seed gives each coordinate the same draw
      // on every run.
      v.push_back({{u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)}});
    }
    return sorvane::LazyList<Triangle>(std::move(v));
  }();
  return m;
}

std::string outPath() { return "/tmp/sorvane-bench-" + std::to_string(::getpid()) + ".stl"; }

void BM_WriteSTL(benchmark::State& state) {
  const auto& m = mesh();
  const std::string path = outPath();
  struct Model {};
  for (auto _ : state) {
    sorvane::Export::writeSTL([&](R, const Model&) { return m; }, 1.0, path, Model{});
  }
  ::unlink(path.c_str());
  state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(BM_WriteSTL)->Unit(benchmark::kMillisecond);

// N counts the closing NUL, which is left out: "\nvertex " has N = 9 and copies 8 bytes.
template <std::size_t N>
char* put(char* p, const char (&text)[N]) {
  std::memcpy(p, text, N - 1);
  return p + (N - 1);
}

// The shortest form of a double takes at most 24 characters, so 32 is room enough for each
// coordinate. No NUL is written.
char* putPoint(char* p, R3 v) {
  p = std::to_chars(p, p + 32, v.x).ptr;
  *p++ = ' ';
  p = std::to_chars(p, p + 32, v.y).ptr;
  *p++ = ' ';
  return std::to_chars(p, p + 32, v.z).ptr;
}

void BM_ToCharsLoop(benchmark::State& state) {
  const auto& m = mesh();
  const std::string path = outPath();
  std::string buf;
  for (auto _ : state) {
    // A triangle needs at most 362 bytes: 12 numbers of 24, 8 spaces and 66 bytes of fixed text.
    // The extra 64 cover the 43 bytes of the solid and endsolid lines.
    buf.resize(kTriangles * 512 + 64);
    char* p = put(buf.data(), "solid DrellixExport\n");
    for (std::size_t i = 0; m.has(i); ++i) {
      const Triangle t = m[i];
      p = put(p, "facet normal ");
      p = putPoint(p, sorvane::facetNormal(t));
      p = put(p, "\nouter loop\nvertex ");
      p = putPoint(p, t.a);
      p = put(p, "\nvertex ");
      p = putPoint(p, t.b);
      p = put(p, "\nvertex ");
      p = putPoint(p, t.c);
      p = put(p, "\nendloop\nendfacet\n");
    }
    p = put(p, "endsolid DrellixExport\n");
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    std::size_t size = static_cast<std::size_t>(p - buf.data());
    // write may take fewer bytes than asked, so each call resumes at done.
    for (std::size_t done = 0; done < size;) {
      ssize_t n = ::write(fd, buf.data() + done, size - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }
  ::unlink(path.c_str());
  state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(BM_ToCharsLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
