// POSIX implementation of FileReplacement: a file created exclusively beside
// the target, written with write(2), flushed with fsync(2) and renamed over
// the target with rename(2).
#include "platform/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/platform.h"
#include "platform/posix/resolver_cache.h"

namespace kavrel::platform {

namespace {

// Bytes the replacement files may still take (test seam); negative: no limit.
std::atomic<int64_t> byteLimit{-1};

// Takes up to want bytes of the limit; returns how many may be written.
size_t TakeBytes(size_t want) {
  int64_t left = byteLimit.load();
  while (left >= 0) {
    int64_t take = static_cast<int64_t>(want) < left ? static_cast<int64_t>(want) : left;
    if (byteLimit.compare_exchange_weak(left, left - take)) return static_cast<size_t>(take);
  }
  return want;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

void LimitReplacementBytes(int64_t bytes) { byteLimit.store(bytes < 0 ? -1 : bytes); }

namespace {

// The file a save must replace: for a symbolic link the file it leads to, so
// that the link stays a link and its target gets the new content (renaming
// over the link itself would turn it into a plain file).  A dangling link is
// replaced as it stands.
std::string FinalTarget(const std::string& path) {
  struct stat st{};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return path;
  std::string target = resolved;
  std::free(resolved);
  return target;
}

}  // namespace

FileReplacement::FileReplacement(const std::string& path) : path_(FinalTarget(path)) {
  static std::atomic<uint32_t> serial{0};
  const std::string folder = FolderOf(path_);
  // A name taken by a leftover of another run is skipped; O_EXCL makes sure
  // no existing file is ever written through.
  for (int attempt = 0; attempt < 16; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "~kv%04x%08x.tmp", static_cast<unsigned>(getpid()) & 0xFFFFu,
                  static_cast<unsigned>(TickCount() * 2654435761u + serial.fetch_add(1)));
    std::string candidate = folder + name;
    int fd;
    do {
      fd = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);  // read too: Stream() reads back
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      handle_ = fd;
      temporary_ = std::move(candidate);
      return;
    }
    if (errno != EEXIST) return;
  }
}

FileReplacement::~FileReplacement() { Discard(); }

void FileReplacement::Discard() {
  if (stream_) {
    std::fclose(stream_);  // closes the handle too
    stream_ = nullptr;
    handle_ = -1;
  }
  if (handle_ >= 0) {
    close(static_cast<int>(handle_));
    handle_ = -1;
  }
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    temporary_.clear();
  }
}

bool FileReplacement::Write(const void* data, size_t size) {
  if (!ok()) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    size_t allowed = TakeBytes(size);
    if (allowed == 0) {
      ok_ = false;  // the seam's full disk
      return false;
    }
    ssize_t put = write(static_cast<int>(handle_), p, allowed);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      ok_ = false;
      return false;
    }
    p += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

std::FILE* FileReplacement::Stream() {
  if (!stream_ && ok()) {
    stream_ = fdopen(static_cast<int>(handle_), "w+b");
    if (!stream_) ok_ = false;
  }
  return stream_;
}

bool FileReplacement::Commit() {
  if (stream_ && (std::fflush(stream_) != 0 || std::ferror(stream_))) ok_ = false;
  if (!ok()) {
    Discard();
    return false;
  }
  const int fd = static_cast<int>(handle_);
  // The new file keeps the old one's permissions, so that replacing a file
  // does not change who may read it.
  struct stat old{};
  if (stat(path_.c_str(), &old) == 0) fchmod(fd, old.st_mode & 07777);
  // Space that the file system only allocates on flushing shows up here.
  bool kept = fsync(fd) == 0;
  if (stream_) {
    kept = std::fclose(stream_) == 0 && kept;
    stream_ = nullptr;
  } else {
    kept = close(fd) == 0 && kept;
  }
  handle_ = -1;
  if (kept && rename(temporary_.c_str(), path_.c_str()) == 0) {
    temporary_.clear();
    ForgetListings(path_);  // the target may be new in its folder
    return true;
  }
  ok_ = false;
  Discard();
  return false;
}

}  // namespace kavrel::platform
