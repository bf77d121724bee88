// POSIX implementation of the process, clock and memory services of the
// platform interface (the file-name resolver is resolver.cpp).
#include "platform/dialogs.h"
#include "platform/platform.h"
#include "platform/window_system.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <strings.h>

namespace kavrel::platform {

namespace {
// Answers questions about the process and its machine from the system, unless a caller has
// installed a replacement: a clock, arguments, module paths or a debug sink. Each replacement is
// shared state behind an atomic or a mutex and is looked up on every call, so a change counts from
// the next call on.
std::atomic<ClockSource*> clockSource{nullptr};
}

// The clock is not owned and must outlive its use; null brings the system clock back.
void SetClockSource(ClockSource* clock) { clockSource.store(clock); }

ClockSource* InstalledClockSource() { return clockSource.load(); }

void Sleep(uint32_t milliseconds) {
  if (ClockSource* clock = clockSource.load()) return clock->Sleep(milliseconds);
  // tv_nsec must stay below one second: 1500 ms becomes 1 s and 500000000 ns.
  timespec ts{static_cast<time_t>(milliseconds / 1000u), static_cast<long>(milliseconds % 1000u) * 1000000L};
  // An interrupted nanosleep stores the remaining time in ts, so the loop sleeps only the rest.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

uint32_t TickCount() {
  if (ClockSource* clock = clockSource.load()) return static_cast<uint32_t>(clock->Milliseconds());
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // The count wraps after 2^32 ms, about 49.7 days; unsigned subtraction of two ticks still gives
  // the right distance across the wrap.
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

void* ReserveLow(size_t size) {
  // mmap refuses a length of 0. ReleaseLow makes the same substitution, so both must agree.
  if (size == 0) size = 1;
#if defined(__x86_64__) && defined(MAP_32BIT)
  // MAP_32BIT places the mapping in the first 2 GiB.
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_32BIT, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  return p;
#else
  // Other 64-bit systems: ask for hints below 4 GiB until one is honoured.
  static std::mutex hintLock;
  static uintptr_t hint = 0x10000000u;
  std::lock_guard<std::mutex> guard(hintLock);
  for (int attempt = 0; attempt < 64; ++attempt) {
    void* p = mmap(reinterpret_cast<void*>(hint), size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    // Without MAP_FIXED the hint is only a wish, so the whole block is checked to end within 4
    // GiB.
    if (a + size <= 0x100000000ull) {
      // The next search starts behind this block, its size rounded up to 64 KiB: 0x12345 becomes
      // 0x20000.
      hint = a + ((size + 0xFFFF) & ~static_cast<size_t>(0xFFFF));
      return p;
    }
    munmap(p, size);
    hint += 0x4000000u;
    if (hint >= 0xF0000000u) return nullptr;
  }
  return nullptr;
#endif
}

void ReleaseLow(void* base, size_t size) {
  // size must be the one passed to ReserveLow, or part of the mapping stays behind.
  if (base) munmap(base, size == 0 ? 1 : size);
}

namespace {
std::mutex argLock;
std::vector<std::string>* argVector = nullptr;
// Every vector handed out stays alive (callers may still hold references);
// the list keeps them reachable.
std::deque<std::vector<std::string>>& ArgVectors() {
  // Appending to a deque leaves its elements in place, as a vector would not, so references stay
  // valid. The list is never destroyed and so remains usable during exit.
  static auto* vectors = new std::deque<std::vector<std::string>>();
  return *vectors;
}

std::vector<std::string> ReadOwnArguments() {
  std::vector<std::string> args;
  // The arguments are separated by zero bytes, so spaces and empty arguments survive.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string item;
  while (std::getline(in, item, '\0')) args.push_back(item);
  return args;
}
}  // namespace

const std::vector<std::string>& Arguments() {
  std::lock_guard<std::mutex> guard(argLock);
  // The system is asked only if no one has called SetArguments before the first use.
  if (!argVector) argVector = &ArgVectors().emplace_back(ReadOwnArguments());
  return *argVector;
}

void SetArguments(std::vector<std::string> args) {
  std::lock_guard<std::mutex> guard(argLock);
  // References from earlier Arguments calls keep showing the old list.
  argVector = &ArgVectors().emplace_back(std::move(args));
}

std::string ExecutablePath() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "kavrel";
  // readlink writes no terminator; the size passed above left room for it.
  buf[n] = 0;
  return buf;
}

namespace {
std::mutex moduleLock;  // guards the two names below
std::string libraryOverride;
std::string hostModule;
}  // namespace

void OverrideLibraryPath(std::string path) {
  std::lock_guard<std::mutex> guard(moduleLock);
  libraryOverride = std::move(path);
}

void SetHostModulePath(std::string path) {
  std::lock_guard<std::mutex> guard(moduleLock);
  hostModule = std::move(path);
}

std::string HostModulePath() {
  {
    std::lock_guard<std::mutex> guard(moduleLock);
    // An empty path counts as not set, here and in LibraryPath.
    if (!hostModule.empty()) return hostModule;
  }
  return ExecutablePath();
}

std::string LibraryPath() {
  {
    std::lock_guard<std::mutex> guard(moduleLock);
    if (!libraryOverride.empty()) return libraryOverride;
  }
  Dl_info info{};
  // The address of this very function identifies the module it is linked into, be it a shared
  // library or the executable.
  if (dladdr(reinterpret_cast<void*>(&LibraryPath), &info) && info.dli_fname) {
    char buf[4096];
    // The loader may report a relative name, hence realpath; if that fails, the name is returned
    // as reported.
    if (realpath(info.dli_fname, buf)) return buf;
    return info.dli_fname;
  }
  return ExecutablePath();
}

std::string CurrentDirectory() {
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return ".";
  return buf;
}

bool GetEnvironment(const char* name, std::string& value) {
  const char* v = std::getenv(name);
  // An unset variable leaves value untouched, while one set to nothing succeeds with an empty
  // value.
  if (!v) return false;
  value = v;
  return true;
}

bool FileReadable(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

ScreenInfo Screen() {
  // With a window system the screen is its (true-colour) screen.
  if (HasCapability(Capability::kWindows)) return ScreenInfo{ScreenWidth(), ScreenHeight(), 24};
  return ScreenInfo{640, 480, 8};
}

MemoryInfo Memory() {
  MemoryInfo m{};
  long pages = sysconf(_SC_PHYS_PAGES), avail = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  // sysconf returns -1 for a figure it cannot give, which then stays 0.
  if (pages > 0 && size > 0) m.physicalTotal = static_cast<uint64_t>(pages) * static_cast<uint64_t>(size);
  if (avail > 0 && size > 0) m.physicalAvailable = static_cast<uint64_t>(avail) * static_cast<uint64_t>(size);
  // Swap space is not counted: the paging figures repeat the physical ones.
  m.pagingTotal = m.physicalTotal;
  m.pagingAvailable = m.physicalAvailable;
  return m;
}

namespace {
std::mutex debugLock;
DebugSink debugSink = nullptr;
void* debugContext = nullptr;
}  // namespace

void DebugOutput(const char* text) {
  // The sink runs under this lock, so it must not call DebugOutput or SetDebugOutputSink itself.
  // In return, a replaced sink is no longer running once SetDebugOutputSink returns.
  std::lock_guard<std::mutex> guard(debugLock);
  if (debugSink) {
    debugSink(text ? text : "", debugContext);
    return;
  }
  std::fputs(text ? text : "", stderr);
  std::fflush(stderr);
}

void SetDebugOutputSink(DebugSink sink, void* context) {
  std::lock_guard<std::mutex> guard(debugLock);
  debugSink = sink;
  debugContext = sink ? context : nullptr;
}

// Uses bare write(2), without stdio, locks or allocation, so it can run in a signal handler. Short
// writes are continued, and an error drops the rest silently, as there is nowhere to report it.
void WriteFaultText(int stream, const char* text, size_t length) {
  int fd = stream == 1 ? STDOUT_FILENO : STDERR_FILENO;
  while (length > 0) {
    ssize_t n = write(fd, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    length -= static_cast<size_t>(n);
  }
}

}  // namespace kavrel::platform
