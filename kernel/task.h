// The Task: one running application, with its PAR files, variables, settings
// and the slots of the later subsystems.
#pragma once

#include <cstdint>
#include <vector>

#include "base/alloc.h"
#include "kavrel.h"

namespace kavrel::vars {
class VarTable;
}
namespace kavrel::present {
struct Window;
struct FramePlayer;
struct PageAnimations;
struct CursorState;
}
namespace kavrel::media {
struct SoundState;
struct VideoState;
}
namespace kavrel::system {
struct PrintJob;
}

namespace kavrel::kernel {

class ParFile;

inline constexpr int32_t kTaskMagic = 12728;
inline constexpr int kWindowCount = 20;  // windows 1..10, then -1..-10

// One script timer slot (TIMER): interval and counter in ticks of 50 ms.
struct ScriptTimer {
  int32_t interval, counter, active;
};

// One numbered buffer (MALLOC) or memory-block slot.
struct MemorySlot {
  uint8_t* data;
  int32_t length;
};

// A name the PAR load hook has seen.
struct LoadedParName {
  LoadedParName* next;
  char name[256];
};

struct Task : base::LowAllocated {
  int32_t magic;                  // kTaskMagic while alive, 0 after deletion
  MemorySlot memorySlots[21];     // numbered buffers 0..20
  void* arrays[21];               // array slots 0..20 (null: empty)

  // The task owns its PAR files and frees them in ShutdownTask: the
  // library file, the global file (the same object as the library file
  // when there is no global file of its own) and the current file, which
  // owns the chain of its callers.  The current file changes only through
  // EnterFile and ReturnToCaller (kernel/file_entry.h) once the task runs.
  ParFile* libraryPar;
  ParFile* globalPar;
  ParFile* currentPar;
  vars::VarTable* vars;
  void* hostInstance;
  void* libraryInstance;

  int32_t eventLock;              // set while a box or dialog is up
  int32_t runsActive;             // runs of the run routine in progress (a script is running)
  int32_t strict, traceLevel, useRegistry, logoOnDelete, printErrors, exitLogo,
      warnSound, warnPalette, warnVideo, filterChar;
  char appName[256];              // caption of every box the task shows
  char profilePath[256];
  char modulePath[256];
  char commandLine[256];
  int32_t scaling[4];             // XD XN YD YN
  int32_t fullscreen, staticColors;
  KavrelUserProc userProc;
  int32_t diagnostics;            // nonzero: diagnostics switched on

  LoadedParName* loadedParNames;  // names the PAR load hook has counted
  int32_t loadedParBytes;         // their total size; -1 after a script error
  KavrelErrorProc previousErrorHandler;
  char* myPath;                   // the value of MYPATH$
  void* loadedBlocks;             // vars::LoadedBlock list of FLOAD (newest first)

  // ---- windows and events (present/) ----
  present::Window* windows[kWindowCount];  // 1..10 at 0..9, -1..-10 at 10..19; null before creation
  int32_t windowsCreated;         // the task was built with a window-class table
  int32_t lastHot;                // hot region of the last mouse message (-2 at creation)
  uint32_t lastWindow;            // its window handle
  int32_t pressHot[3];            // per button (left, right, middle): hot region at the press
  uint32_t pressWindow[3];        // and the window handle
  int32_t mouseSwitch;            // MOUSE: nonzero makes every move an EV_MMOVE
  ScriptTimer timers[5];
  uint32_t palette;               // the task palette (platform palette handle), 0: none
  // The tile dissolve of FADE: tile width, tile height, tiles across and
  // down a block, milliseconds per step.
  int32_t dissolve[5] = {4, 4, 5, 5, 40};
  // Smoothed text (FONT ANTIALIAS): on or off, the scale factor the text is
  // rendered at (1..2), and the shadow copies drawn under it, each an
  // offset in half pixels and a colour 0xRRGGBB, in the order given.
  struct TextShadow {
    int32_t dx, dy;
    uint32_t colour;
  };
  bool smoothing = false;
  double fontScale = 2;
  std::vector<TextShadow> shadows;
  bool fontsPrepared = false;  // the application's font folder and [fonts] table are known
  // The backdrop around window 1's page in fullscreen mode (FULLSCREEN):
  // the picture's pixels (8-bit, top-down, rows of backdropWidth bytes)
  // and colours (0x00BBGGRR), tiled from (backdropX, backdropY) or centred.
  base::LowVector<uint8_t> backdropPixels;
  base::LowVector<uint32_t> backdropColours;
  int32_t backdropWidth, backdropHeight;
  int32_t backdropTile, backdropX, backdropY;
  int32_t backdropSlot = -2;      // its colours' palette slot, -2: none

  // ---- sound (media/) ----
  media::SoundState* sound = nullptr;  // made and released through the media hooks
  media::VideoState* video = nullptr;  // the current video; released through the media hooks

  // ---- printing (system/) ----
  // The open print job, null when none; freed through the service hooks.
  system::PrintJob* printJob = nullptr;

  // ---- animations (present/) ----
  // The frame-animation player (made on first use) and the five
  // page-animation slots; present/ owns both and releases them through
  // the shutdown hook.
  present::FramePlayer* framePlayer = nullptr;
  present::PageAnimations* pageAnimations = nullptr;

  // ---- the edit field (present/edit_commands.cpp) ----
  uint32_t editWindow = 0;        // the edit control's window, 0: none
  int32_t editShown = 0;

  // ---- libraries loaded by DLL (kernel/dll_command.cpp) ----
  // Newest first; each entry's module is released at shut-down.
  struct LoadedLibrary* libraries = nullptr;

  // ---- cursors (present/) ----
  // The cursor table and the soft cursors (made on first use); released
  // with the animations at shutdown.
  present::CursorState* cursors = nullptr;
};

inline Task* FromHandle(KavrelTask* handle) { return reinterpret_cast<Task*>(handle); }
inline KavrelTask* ToHandle(Task* task) { return reinterpret_cast<KavrelTask*>(task); }
// A handle is usable when it is not null and its magic word is set.
inline bool IsAlive(const Task* task) { return task && task->magic == kTaskMagic; }

// Frees what a task's scripts hold when the task ends: the arrays of its
// slots, the blocks FLOAD loaded and its numbered buffers.
void ReleaseTaskData(Task* task);

// The PAR load hook: counts the sizes of distinct PAR files read from files
// (the exit logo shows after large applications).  Returns length.
int32_t ParLoadHook(const char* text, int32_t length, Task* task, const char* name);

}  // namespace kavrel::kernel
