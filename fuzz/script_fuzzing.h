// What the fuzz targets that run scripts share: a task built once on the
// headless backend, a scratch folder that is current while a script runs,
// small bitmap files for the scripts to load, and running one script with a
// statement limit.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <memory>
#include <string>

#include "kavrel.h"
#include "kernel/errors.h"
#include "kernel/interpreter.h"
#include "kernel/parfile.h"
#include "kernel/startup.h"
#include "platform/headless/headless_window_system.h"
#include "platform/platform.h"
#include "platform/window_system.h"

namespace kavrel::fuzzing {

// Builds a task whose ten windows are of windowClass (null: a task without
// windows) on a headless backend that records nothing; with runOver the run
// is over at once, so that a script waiting for input returns (the
// windows' timers would keep it waiting for ever).  Every message box is
// answered with Ignore, silently.  Aborts when the task cannot be built.
inline kernel::Task* BuildFuzzTask(const char* windowClass, bool runOver) {
  static platform::headless::HeadlessWindowSystem windows;
  windows.SetRecordMask(0);
  if (runOver) windows.SetTimeLimit(0);
  platform::SetMessageBoxEcho(false);
  platform::SetDefaultMessageBoxAnswer(platform::kIdIgnore);
  kernel::Task* t = nullptr;
  try {
    if (windowClass) {
      if (KavrelRegisterWindowClass(windowClass, 0) != 1) std::abort();
      KavrelWindowClassEntry classes[10];
      for (auto& c : classes) c = {windowClass, platform::kWsOverlappedWindow, 0, 0};
      kernel::BuildTask(&t, nullptr, classes, "no-such-file-for-fuzzing.par", 0);
    } else {
      kernel::BuildTask(&t, nullptr, "no-such-file-for-fuzzing.par", 0);
    }
  } catch (...) {
  }
  if (!t) std::abort();
  return t;
}

// A folder of its own (made once, named after prefix) is current for the
// life of the scope: scripts write files, and the fuzzer's folder is
// current again between inputs.  prepare runs once in the new folder.
class InScratchFolder {
 public:
  explicit InScratchFolder(const char* prefix, void (*prepare)() = nullptr) {
    // The name for the exit handler, in storage no destructor ends.
    static char made[512];
    static const std::string folder = [&] {
      std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
      if (pattern.size() >= sizeof made || !mkdtemp(pattern.data())) std::abort();
      std::memcpy(made, pattern.c_str(), pattern.size() + 1);
      // Gone with the fuzzer (a run that dies leaves it for a look).
      std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(made, ignored);
      });
      return pattern;
    }();
    char here[4096];
    if (!getcwd(here, sizeof here) || chdir(folder.c_str()) != 0) std::abort();
    static bool prepared = false;
    if (!prepared && prepare) prepare();
    prepared = true;
    home_ = here;
  }
  ~InScratchFolder() {
    if (chdir(home_.c_str()) != 0) std::abort();
  }
  InScratchFolder(const InScratchFolder&) = delete;
  InScratchFolder& operator=(const InScratchFolder&) = delete;

 private:
  std::string home_;
};

// An 8-bit bitmap file image of w by h pixels, all `value`, grey palette.
inline std::string Bitmap(int32_t w, int32_t h, uint8_t value) {
  const size_t stride = (static_cast<size_t>(w) + 3) & ~size_t{3};
  const size_t offset = 14 + 40 + 1024;
  std::string b(offset + stride * static_cast<size_t>(h), static_cast<char>(value));
  auto put = [&b](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
  };
  std::memset(b.data(), 0, offset);
  b[0] = 'B';
  b[1] = 'M';
  put(2, static_cast<uint32_t>(b.size()), 4);
  put(10, static_cast<uint32_t>(offset), 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(w), 4);
  put(22, static_cast<uint32_t>(h), 4);
  put(26, 1, 2);
  put(28, 8, 2);
  put(46, 256, 4);
  for (uint32_t i = 0; i < 256; ++i) put(54 + 4 * i, i * 0x010101u, 4);
  return b;
}

inline void WriteFile(const char* name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs text as a PAR file of task with a limit of 2000 statements; the end
// of the task and script errors end the run quietly.
inline void RunFuzzScript(kernel::Task* task, const void* text, size_t size) {
  std::unique_ptr<kernel::ParFile> par = kernel::ParFile::LoadFromMemory(text, size, "FUZZ.PAR", task, false);
  if (!par) return;
  kernel::SetStatementLimit(2000);
  try {
    kernel::RunPar(par.get(), 1);
  } catch (const kernel::wsEnd&) {
  } catch (const kernel::ErrorDescription&) {
  }
  kernel::SetStatementLimit(0);
}

// Stops whatever an input left sounding (the task lives on from input to
// input): a later input's long SLEEP would otherwise mix all of that time,
// a cost that belongs to neither input and that no single input reproduces.
inline void SilenceTask(kernel::Task* task) {
  static const char kStop[] = "SAMPLE\r\nSONG \"\", 0\r\nXSAMPLE OFF\r\nVIDEO CLOSE\r\n";
  RunFuzzScript(task, kStop, sizeof kStop - 1);
}

}  // namespace kavrel::fuzzing
