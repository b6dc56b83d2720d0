// Meshes and file helpers shared by the export tests.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "sorvane/definitions.hpp"

namespace sorvane::testing {

// A unit sphere approximated by a subdivided icosahedron, outward-oriented,
// with equal corners bit for bit where triangles meet.
inline TriangleMesh icosphere(int subdivisions, R radius = 1.0) {
  // The golden ratio: with it the twelve points below, (0, +-1, +-t) and its cyclic shifts, are
  // the corners of a regular icosahedron.
  const R t = (1.0 + std::sqrt(5.0)) / 2.0;
  std::vector<R3> v = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                       {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
  // Corners run counter-clockwise seen from outside; the subdivision below relies on this to keep
  // the mesh outward-oriented.
  std::vector<std::array<int, 3>> f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                       {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                       {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                       {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  for (R3& p : v) p = (radius / norm(p)) * p;
  for (int s = 0; s < subdivisions; ++s) {
    // Lives for one pass and gives the two triangles at an edge the same midpoint index, hence
    // identical coordinates.
    std::map<std::pair<int, int>, int> mid;
    auto midpoint = [&](int a, int b) {
      // Neighbours walk their common edge in opposite directions, so the key is sorted to make (a,
      // b) and (b, a) one entry.
      auto key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
      auto it = mid.find(key);
      if (it != mid.end()) return it->second;
      R3 m = 0.5 * (v[a] + v[b]);
      // Pushed out to the sphere, since the middle of a chord lies inside it.
      v.push_back((radius / norm(m)) * m);
      return mid[key] = static_cast<int>(v.size()) - 1;
    };
    std::vector<std::array<int, 3>> next;
    for (const auto& tri : f) {
      int ab = midpoint(tri[0], tri[1]), bc = midpoint(tri[1], tri[2]),
          ca = midpoint(tri[2], tri[0]);
      // Three corner triangles and the middle one, each wound like its parent, so every pass
      // multiplies the count by four.
      next.push_back({tri[0], ab, ca});
      next.push_back({tri[1], bc, ab});
      next.push_back({tri[2], ca, bc});
      next.push_back({ab, bc, ca});
    }
    f = std::move(next);
  }
  TriangleMesh mesh;
  for (const auto& tri : f) mesh.push_back({v[tri[0]], v[tri[1]], v[tri[2]]});
  return mesh;
}

inline std::string readFile(const std::string& path) {
  // A file that cannot be opened reads as an empty string, with no error raised.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A fresh directory for one test's files, removed afterwards.
class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the six X characters in place, so the template has to be a writable
    // string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "sorvane-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    // The overload with an error code does not throw on a failed removal, which would end the
    // program if it escaped a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // Only joins the path; the file is not created.
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Runs a shell command and returns its standard output; *status gets the exit code.
inline std::string run(const std::string& command, int* status) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) {
    *status = -1;
    return out;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // Waits for the command to end, after its output has been read to the end. The result is a wait
  // status, not an exit code, so it is decoded below; anything but a normal exit gives -1.
  int rc = ::pclose(p);
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

}  // namespace sorvane::testing
