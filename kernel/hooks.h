// The hooks through which the kernel reaches the areas above it: the window
// records a task is built and shut down with, the flush at the end of a run
// and what the expression functions HWND, HPAGE and HHOT read.  The kernel
// only knows windows by these calls; present/ installs them when it
// registers (see exports/areas.cpp).
#pragma once

#include <cstdint>

#include "platform/window_system.h"

namespace kavrel::present {
struct Window;
}

namespace kavrel::kernel {

struct Task;
class ParFile;

// What the window functions of expressions report of one window.
struct WindowAddresses {
  platform::Handle handle = platform::kNoWindow;
  const void* page = nullptr;
  const void* hots = nullptr;
};

// Every slot may be null (no windows at all: nothing is created, flushed or
// found); present/ fills them all.  The slots are read on every run and at
// start-up and shut-down, never changed while a task runs.
struct WindowHooks {
  // The record of window number (1..10, -1..-10) bound to handle
  // (kNoWindow: an off-screen page); owned by the task's windows[] slot.
  present::Window* (*createWindow)(Task* task, int32_t number, platform::Handle handle);
  // Releases a record made by createWindow (null is ignored).
  void (*destroyWindow)(present::Window* window);
  // The screen window of window number, kNoWindow when it has none.
  platform::Handle (*windowHandle)(Task* task, int32_t number);
  // Moves what the scripts drew into the windows' update areas (end of a run).
  void (*flushWindows)(Task* task);
  // Fills out for window number (0: the one PAGE names); false when there
  // is no such window.
  bool (*windowAddresses)(Task* task, int32_t number, WindowAddresses& out);
  // Stops and releases the task's animations; first thing at shutdown,
  // after the system timers are stopped.
  void (*stopAnimations)(Task* task);
};

// The installed hooks (all null until present/ installs them).
const WindowHooks& GetWindowHooks();
// Replaces the hooks; done once, before any task runs.
void SetWindowHooks(const WindowHooks& hooks);

// The sound state of a task, which media/ installs: made when the task is
// built (it reads the wave-out volumes to restore), released at shut-down
// (sounds stopped, the sound system released, the volumes restored).  Null
// slots do nothing.
struct MediaHooks {
  void (*createMedia)(Task* task);
  void (*releaseMedia)(Task* task);
};
const MediaHooks& GetMediaHooks();
void SetMediaHooks(const MediaHooks& hooks);

// Starting a program, which system/ installs: EXEC hands over a name with a
// program extension (upper-cased, its label split off) with par positioned
// after it; the hook reads the parameters and starts the program, raising
// a script error when it cannot.  Null: EXEC of a program raises
// "Command 'EXEC' is not available yet".
struct ProgramHooks {
  void (*startProgram)(ParFile& par, const char* name);
};
const ProgramHooks& GetProgramHooks();
void SetProgramHooks(const ProgramHooks& hooks);

// What system/ keeps for a task (the open print job): released at
// shut-down, after the sounds.  A null slot does nothing.
struct ServiceHooks {
  void (*releaseServices)(Task* task);
};
const ServiceHooks& GetServiceHooks();
void SetServiceHooks(const ServiceHooks& hooks);

}  // namespace kavrel::kernel
