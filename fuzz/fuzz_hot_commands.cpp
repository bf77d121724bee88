// Running arbitrary PAR text against window 1 with a blank 160 by 120 page
// and its hot set, so that the hot-region commands (HOT, HOTBLOCK, BLOCK,
// KILLHOT, HOTRECT, XX HOT ...) work on a real map.  The folder holds a
// small map, a picture with its map beside it, and a text file for the
// scripts to load.  Every script error is answered with Ignore silently.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "kavrel.h"
#include "kernel/errors.h"
#include "kernel/interpreter.h"
#include "kernel/parfile.h"
#include "kernel/startup.h"
#include "platform/headless/headless_window_system.h"
#include "platform/platform.h"
#include "platform/window_system.h"
#include "present/page.h"
#include "present/window.h"
#include "vars/memory_block.h"

using namespace kavrel;
using namespace kavrel::kernel;

namespace {

// An 8-bit bitmap file image of w by h cells, all `value`, grey palette.
std::vector<uint8_t> Bitmap(int32_t w, int32_t h, uint8_t value) {
  const size_t stride = (static_cast<size_t>(w) + 3) & ~size_t{3};
  const size_t offset = 14 + 40 + 1024;
  std::vector<uint8_t> b(offset + stride * static_cast<size_t>(h), value);
  auto put = [&b](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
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

void WriteFile(const char* name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

const std::string& Scratch() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/kavrel-fuzz-hot-commands-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    char here[4096];
    if (!getcwd(here, sizeof here) || chdir(pattern) != 0) std::abort();
    WriteFile("map.hot", Bitmap(40, 30, 3));
    WriteFile("pic.bmp", Bitmap(12, 8, 200));
    WriteFile("pic.hot", Bitmap(12, 8, 5));
    WriteFile("text.txt", {'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
    if (chdir(here) != 0) std::abort();
    return std::string(pattern);
  }();
  return folder;
}

Task* FuzzTask() {
  static Task* task = [] {
    static platform::headless::HeadlessWindowSystem windows;
    windows.SetRecordMask(0);  // the record would grow with every input
    // The window's timer would keep a waiting script waiting for ever: the
    // run is over at once, so WAIT returns as no input can come.
    windows.SetTimeLimit(0);
    platform::SetMessageBoxEcho(false);
    platform::SetDefaultMessageBoxAnswer(platform::kIdIgnore);
    if (KavrelRegisterWindowClass("KavrelFuzzHot", 0) != 1) std::abort();
    KavrelWindowClassEntry classes[10];
    for (auto& c : classes) c = {"KavrelFuzzHot", platform::kWsOverlappedWindow, 0, 0};
    Task* t = nullptr;
    try {
      BuildTask(&t, nullptr, classes, "no-such-file-for-fuzzing.par", 0);
    } catch (...) {
    }
    if (!t || !t->windows[0] || !t->windows[0]->hots) std::abort();
    present::NewPage(*t->windows[0], 160, 120, {});
    return t;
  }();
  return task;
}

// The scratch folder is current while a script runs.
class InScratch {
 public:
  InScratch() {
    char here[4096];
    if (!getcwd(here, sizeof here) || chdir(Scratch().c_str()) != 0) std::abort();
    home_ = here;
  }
  ~InScratch() {
    if (chdir(home_.c_str()) != 0) std::abort();
  }

 private:
  std::string home_;
};

}  // namespace

// The task is built before the first input, so that what it holds for the
// whole run is not taken for a leak of that input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzTask();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InScratch scratch;
  Task* task = FuzzTask();
  // The same start for every input: no scaling, window 1 current, a black
  // page, no map, no memory blocks.
  std::memset(task->scaling, 0, sizeof task->scaling);
  SetTaskInt(task, "PAGE", 1);
  present::Window& w = *task->windows[0];
  DestroyHotRegion(reinterpret_cast<KavrelHotSet*>(w.hots));
  present::Fill(*w.page, 0);
  kernel::ReleaseTaskData(task);
  std::unique_ptr<ParFile> par = ParFile::LoadFromMemory(data, size, "FUZZ.PAR", task, false);
  if (par) {
    SetStatementLimit(2000);
    try {
      RunPar(par.get(), 1);
    } catch (const wsEnd&) {
    } catch (const ErrorDescription&) {
    }
    SetStatementLimit(0);
  }
  return 0;
}
