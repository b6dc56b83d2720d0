// Writes that fail part-way, run in a child process: under a file-size limit, or on a tiny
// tmpfs mounted in a private mount namespace.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "file_util.hpp"
#include "sorvane/definitions.hpp"

namespace sorvane::testing {

enum class FailingDisk {
  kFileSizeLimit,  // RLIMIT_FSIZE of 16 KiB, SIGXFSZ ignored: writes fail with EFBIG
  kFullTmpfs,      // a tmpfs of 48 KiB: writes fail with ENOSPC
};

// Each failing disk with the reason its writes give.
struct FailingDiskCase {
  FailingDisk disk;
  const char* reason;
};
inline constexpr FailingDiskCase kFailingDisks[] = {
    {FailingDisk::kFileSizeLimit, "File too large"},
    {FailingDisk::kFullTmpfs, "No space left on device"}};

struct FailedWrite {
  bool ran = false;     // false when the child could not set the disk up (no right to mount)
  std::string error;    // the sorvane::Error's message, "" when the write succeeded
  long long size = -1;  // the file's size afterwards
};

// Runs write(path) in a forked child on the failing disk: `path` is dir + "/out", and holds
// older contents first. The directory `dir` is made here. The child touches no thread pool: `write`
// should write ready-made data.
inline FailedWrite writeOnFailingDisk(FailingDisk disk, const std::string& dir,
                                      const std::function<void(const std::string&)>& write) {
  ::mkdir(dir.c_str(), 0777);
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const std::string path = dir + "/out";
    if (disk == FailingDisk::kFullTmpfs) {
      if (::unshare(CLONE_NEWNS) != 0 ||
          ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=48k") != 0)
        ::_exit(77);
    }
    writeFile(path, "older contents");
    if (disk == FailingDisk::kFileSizeLimit) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{16384, 16384};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(77);
    }
    std::string report;
    try {
      write(path);
    } catch (const Error& e) {
      report = e.what();
    } catch (...) {
      report = "an exception other than sorvane::Error";
    }
    struct stat st;
    report += "\n" + std::to_string(::stat(path.c_str(), &st) == 0 ? st.st_size : -1);
    const char* p = report.data();
    std::size_t left = report.size();
    while (left > 0) {
      ssize_t n = ::write(fds[1], p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string report;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, n);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  FailedWrite out;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return out;
  const std::size_t nl = report.rfind('\n');
  if (nl == std::string::npos) return out;
  out.ran = true;
  out.error = report.substr(0, nl);
  out.size = std::stoll(report.substr(nl + 1));
  return out;
}

}  // namespace sorvane::testing
