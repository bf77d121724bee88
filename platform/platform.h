// The platform interface: the one door from the core to the operating system.
//
// The core (kernel, vars, present, imaging, media, system) includes no system
// header; whatever it needs from the machine it asks through these functions.
// Each backend (platform/posix with platform/headless today; sdl and win32 to
// come) implements them.  Every function may be called from any thread unless
// it says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kavrel::platform {

// ---------------------------------------------------------------------------
// Clock
// ---------------------------------------------------------------------------

// Milliseconds since an arbitrary fixed start (the system start on Windows),
// wrapping at 2^32.  Monotonic.  Reads the installed clock source, if any.
uint32_t TickCount();
// Waits without processing messages.  On a virtual clock it moves the clock.
void Sleep(uint32_t milliseconds);

// A clock other than the system's: the headless window system installs its
// virtual clock here while it is active (null: the system clock again).  The
// source must outlive its installation.
class ClockSource {
 public:
  virtual ~ClockSource() = default;
  virtual uint64_t Milliseconds() = 0;
  virtual void Sleep(uint32_t milliseconds) = 0;
};
void SetClockSource(ClockSource* clock);

// ---------------------------------------------------------------------------
// Memory below 4 GiB
// ---------------------------------------------------------------------------

// Reserves size bytes of zeroed, readable and writable address space that
// lies entirely below 4 GiB, so that any address inside it converts to a
// 32-bit value and back without loss.  Pages are committed by the system as
// they are touched.  Returns null when no such space is left.
void* ReserveLow(size_t size);
// Gives back a region obtained from ReserveLow (the same base and size).
void ReleaseLow(void* base, size_t size);

// ---------------------------------------------------------------------------
// Process facts
// ---------------------------------------------------------------------------

// The argument vector scripts see (entry 0 is the program path).  Until
// SetArguments is called it is the process's own.
const std::vector<std::string>& Arguments();
void SetArguments(std::vector<std::string> args);

// Full path of the running executable (the host module).
std::string ExecutablePath();
// Full path of the file that holds this library (the shared object).
std::string LibraryPath();
// The current directory, in the native form.
std::string CurrentDirectory();
// An environment variable, or nullptr-equivalent: found = false.
bool GetEnvironment(const char* name, std::string& value);

// Whether a file of that (already resolved) name exists and can be read.
bool FileReadable(const std::string& path);

// Maps a file name as applications write it (Windows form: backslashes, any
// letter case, optional drive letter) to a native path.  Relative names stay
// relative to the current directory.  Each directory and the final name are
// matched without regard to case against what exists on disk; a component
// that does not exist is kept as written, so the result can be used to
// create a file.  Absolute native paths pass unchanged.
std::string ResolvePath(const char* name);

// ---------------------------------------------------------------------------
// Profile files (the classic private-profile semantics)
// ---------------------------------------------------------------------------

// The value of key in [section] of the profile file at path (a native path),
// trimmed of surrounding blanks; def when the file, section or key is
// missing.  Section and key names match without regard to case.
std::string ProfileString(const char* section, const char* key, const char* def, const std::string& path);
// The same value read as a decimal integer (leading digits, optional sign);
// def when missing or not a number.
int ProfileInt(const char* section, const char* key, int def, const std::string& path);

// ---------------------------------------------------------------------------
// Screen and devices
// ---------------------------------------------------------------------------

struct ScreenInfo {
  int width;
  int height;
  int bitsPerPixel;  // bits per pixel x planes
};
// The screen the windows appear on: the window system's screen (24 bits)
// when one is installed (window_system.h), else 640 x 480, 8 bits.
ScreenInfo Screen();

struct MemoryInfo {
  uint64_t physicalAvailable, physicalTotal, pagingAvailable, pagingTotal;
};
MemoryInfo Memory();

// ---------------------------------------------------------------------------
// Diagnostics and modal boxes
// ---------------------------------------------------------------------------

// Appends text to the debug output channel (standard error on POSIX) as it
// stands: no line break is added.
void DebugOutput(const char* text);

// Message-box styles and answers, as applications pass and receive them.
inline constexpr unsigned kMbOk = 0x0, kMbOkCancel = 0x1, kMbAbortRetryIgnore = 0x2,
                          kMbYesNoCancel = 0x3, kMbYesNo = 0x4, kMbRetryCancel = 0x5;
inline constexpr unsigned kMbIconError = 0x10, kMbIconQuestion = 0x20, kMbIconWarning = 0x30,
                          kMbIconInformation = 0x40, kMbTaskModal = 0x2000;
inline constexpr int kIdOk = 1, kIdCancel = 2, kIdAbort = 3, kIdRetry = 4, kIdIgnore = 5,
                     kIdYes = 6, kIdNo = 7;

// Shows a modal message box and returns the answer.  Without a display the
// text is written to standard error as "caption: text" and the answer comes
// from the window-system backend when it has one (headless: the scripted
// input's answers), else from the queue of scripted answers
// (QueueMessageBoxAnswer), or, when that is empty, is the first button's (OK,
// Abort, Yes; Cancel for Retry/Cancel).  Headless, no message loop runs
// while a box is up, so no window message arrives during the call.
int MessageBox(const char* text, const char* caption, unsigned style);
// Headless: the next box is answered with this (kIdRetry, kIdIgnore, ...).
void QueueMessageBoxAnswer(int answer);
// Headless: the answer when the queue is empty (0: the first button), and
// whether boxes are echoed to standard error.
void SetDefaultMessageBoxAnswer(int answer);
void SetMessageBoxEcho(bool echo);
// A short alert sound; silent without a display.
void MessageBeep(unsigned type);

// ---------------------------------------------------------------------------
// Modules and their resources
// ---------------------------------------------------------------------------

// A module handle stands for a program file whose resources can be read.
// Handles are opaque; null stands for this library (LibraryPath()).
//
// Resource names and types are either texts or numbers: a pointer value
// below 0x10000 is a number (as MAKEINTRESOURCE makes them), and a text
// "#123" is the number 123.  Texts match without regard to case.
inline bool IsResourceNumber(const char* id) { return reinterpret_cast<uintptr_t>(id) < 0x10000; }

// Registers a program file for its resources only (no code is loaded), as
// loading a library as a data file does; the file itself need not exist.
// The same resolved path always gives the same handle.  Handles stay valid
// for the life of the process.  Null for a null or empty path.
void* OpenResourceModule(const char* path);
// The path of the file a handle stands for; empty for an unknown handle.
std::string ModulePath(void* module);

// A resource's bytes, in place: valid for the life of the module.
struct ResourceBytes {
  const uint8_t* data;
  size_t size;
};
// Finds resource `name` of `type` in module.  False when it is missing or
// cannot be read.
//
// POSIX form: the resources of a module live in a folder beside its file,
// named after the file up to its first '.' plus ".res" (/opt/app/LOGO.DLL
// -> /opt/app/LOGO.res/; libkvrlkern.so.0 -> libkvrlkern.res/), one file
// per resource at TYPE/NAME.  Numbers are written "#123"; the numbered
// standard types have their resource-script names (1 CURSOR, 2 BITMAP,
// 3 ICON, 4 MENU, 5 DIALOG, 6 STRING, 7 FONTDIR, 8 FONT, 9 ACCELERATOR,
// 10 RCDATA, 11 MESSAGETABLE, 12 GROUP_CURSOR, 14 GROUP_ICON, 16 VERSION,
// 23 HTML, 24 MANIFEST).  A resource is read on first use and kept.
bool FindResourceBytes(void* module, const char* name, const char* type, ResourceBytes& out);

}  // namespace kavrel::platform
