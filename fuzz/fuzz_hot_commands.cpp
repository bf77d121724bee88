// Running arbitrary PAR text against window 1 with a blank 160 by 120 page
// and its hot set, so that the hot-region commands (HOT, HOTBLOCK, BLOCK,
// KILLHOT, HOTRECT, XX HOT ...) work on a real map.  The folder holds a
// small map, a picture with its map beside it, and a text file for the
// scripts to load.  Every script error is answered with Ignore silently.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "present/page.h"
#include "present/window.h"
#include "script_fuzzing.h"

using namespace kavrel;
using namespace kavrel::kernel;

namespace {

// A small map, a picture with its map beside it, and a text file.
void PrepareFolder() {
  using kavrel::fuzzing::Bitmap;
  using kavrel::fuzzing::WriteFile;
  WriteFile("map.hot", Bitmap(40, 30, 3));
  WriteFile("pic.bmp", Bitmap(12, 8, 200));
  WriteFile("pic.hot", Bitmap(12, 8, 5));
  WriteFile("text.txt", "no picture");
}

Task* FuzzTask() {
  static Task* task = [] {
    Task* t = kavrel::fuzzing::BuildFuzzTask("KavrelFuzzHot", true);
    if (!t->windows[0] || !t->windows[0]->hots) std::abort();
    present::NewPage(*t->windows[0], 160, 120, {});
    return t;
  }();
  return task;
}

}  // namespace

// The task is built before the first input, so that what it holds for the
// whole run is not taken for a leak of that input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzTask();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kavrel::fuzzing::InScratchFolder scratch("kavrel-fuzz-hot-commands", PrepareFolder);
  Task* task = FuzzTask();
  // The same start for every input: no scaling, window 1 current, a black
  // page, no map, no memory blocks.
  std::memset(task->scaling, 0, sizeof task->scaling);
  SetTaskInt(task, "PAGE", 1);
  present::Window& w = *task->windows[0];
  DestroyHotRegion(reinterpret_cast<KavrelHotSet*>(w.hots));
  present::Fill(*w.page, 0);
  kernel::ReleaseTaskData(task);
  kavrel::fuzzing::RunFuzzScript(task, data, size);
  return 0;
}
