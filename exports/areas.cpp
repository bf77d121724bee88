// The composition of the areas, like Lua's linit.c: each area owns the table
// of its commands and registers it here, once, together with the hooks
// through which the kernel calls up into it.  A new area adds one line.
#include "exports/areas.h"

#include <mutex>

#include "imaging/imaging_area.h"
#include "kernel/kernel_commands.h"
#include "media/media_area.h"
#include "present/present_area.h"
#include "system/system_area.h"

namespace kavrel {

void RegisterAreas() {
  static constinit std::once_flag once;
  std::call_once(once, [] {
    kernel::RegisterKernelCommands();
    present::RegisterPresentArea();
    imaging::RegisterImagingArea();
    media::RegisterMediaArea();
    system::RegisterSystemArea();
  });
}

namespace {

// Registration runs from this initialiser, before main and before anything
// can start a task, for every program that links the core objects: the
// shared library, the runner, the unit tests, the fuzzers and the
// benchmarks (the last three call kernel functions without going through
// the exports).  It is safe to run before other initialisers: what it
// writes (the command table's entries, the window hooks, the once flag) is
// constant-initialised, so it is complete before any initialiser runs and
// no later one resets it, and what it reads (the areas' tables) is constant.
const bool areasRegistered = (RegisterAreas(), true);

}  // namespace

}  // namespace kavrel
