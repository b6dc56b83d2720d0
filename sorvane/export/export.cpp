// The text and binary file roads.
#include "sorvane/export/export.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sorvane/out_of_memory.hpp"

namespace sorvane::Export {
namespace {

// An output file that is closed on every way out.
class OutputFile {
 public:
  explicit OutputFile(const std::string& path) : path_(path) {
    do {
      fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) fail("cannot open");
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
  }

  void write(std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
      ssize_t n = ::write(fd_, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        fail("cannot write");
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
  }

  void close() {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) fail("cannot close");
  }

  // Cuts the file back to zero length, after a failure; the failure's own error is the one
  // reported, so this one's is dropped.
  void discard() noexcept {
    if (fd_ >= 0) {
      while (::ftruncate(fd_, 0) != 0 && errno == EINTR) {
      }
    } else {
      while (::truncate(path_.c_str(), 0) != 0 && errno == EINTR) {
      }
    }
  }

 private:
  [[noreturn]] void fail(const char* what) {
    int e = errno;
    throw Error(std::string(what) + " " + path_ + ": " + std::strerror(e));
  }

  std::string path_;
  int fd_ = -1;
};

void writeFile(const std::string& path, const ChunkedText& content) try {
  OutputFile file(path);
  content.forEachBatch([&](const ChunkBatch& batch) { file.write(batch.text); });
  file.close();
} catch (...) {
  rethrowOutOfMemoryAs("writing", path);
}

}  // namespace

void writeTextFile(const std::string& path, const ChunkedText& content) {
  // Every character is ASCII and "\n" is one line-feed byte: nothing to translate.
  writeFile(path, content);
}

void writeBinaryFile(const std::string& path, const ChunkedBytes& content) try {
  OutputFile file(path);
  try {
    content.forEachBatch([&](const ChunkBatch& batch) { file.write(batch.text); });
    file.close();
  } catch (...) {
    // A part of a binary file is of no use to a reader: nothing of it stays.
    file.discard();
    throw;
  }
} catch (...) {
  rethrowOutOfMemoryAs("writing", path);
}

}  // namespace sorvane::Export
