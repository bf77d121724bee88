// Task construction and shutdown.
#include "kernel/startup.h"


#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/text.h"
#include "kernel/dll.h"
#include "kernel/errors.h"
#include "kernel/hooks.h"
#include "kernel/interpreter.h"
#include "kernel/parfile.h"
#include "platform/platform.h"
#include "platform/window_system.h"
#include "vars/system_setup.h"
#include "vars/memory_block.h"
#include "vars/var_table.h"

namespace kavrel::kernel {

namespace {

// The window records through the hooks present/ installs; without them a
// task has no windows.
present::Window* CreateWindowRecord(Task* task, int32_t number, platform::Handle handle) {
  auto create = GetWindowHooks().createWindow;
  return create ? create(task, number, handle) : nullptr;
}

void DestroyWindowRecord(present::Window* window) {
  if (auto destroy = GetWindowHooks().destroyWindow) destroy(window);
}

platform::Handle WindowHandle(Task* task, int32_t number) {
  auto handle = GetWindowHooks().windowHandle;
  return handle ? handle(task, number) : platform::kNoWindow;
}

void Copy(char* dst, size_t size, const std::string& s) { std::snprintf(dst, size, "%s", s.c_str()); }

bool IsNone(const std::string& v) { return base::EqualNoCase(v.c_str(), "(NONE)"); }

// Diagnostics (strict checking, trace, warnings, location details) are off
// unless switched on: KAVREL_DIAGNOSTICS=1 in the environment.
bool DiagnosticsWanted() {
  std::string v;
  return platform::GetEnvironment("KAVREL_DIAGNOSTICS", v) && !v.empty() && v != "0";
}

void SetString(Task* task, const char* name, const std::string& text) {
  if (char* v = static_cast<char*>(task->vars->FindVarNoErr(name))) {
    size_t cap = vars::StringCapacity(v), n = std::min(text.size(), cap);
    std::memcpy(v, text.data(), n);
    v[n] = 0;
  }
}

// A start-up file that cannot be read has been reported by the loader
// (flags 1: "%s: File not found"), which normally ends the start-up there
// through the task's error handler; if a host's hooks let the report
// return, the start-up ends all the same.
std::unique_ptr<ParFile> LoadStartupFile(Task* task, const std::string& name) {
  std::unique_ptr<ParFile> par = ParFile::LoadFromFile(name.c_str(), task, 1, true);
  if (!par) KavrelErrorHandler();
  return par;
}

// library.par beside the library module, then the global and main files.
void LoadStartupFiles(Task* task, const std::string& profile) {
  std::string library = platform::LibraryPath().substr(0, 254);
  Copy(task->modulePath, sizeof task->modulePath, library);
  size_t slash = library.find_last_of('/');
  std::string libraryPar = (slash == std::string::npos ? std::string() : library.substr(0, slash + 1)) + "library.par";
  std::unique_ptr<ParFile> lib;
  if (platform::FileReadable(libraryPar)) lib = ParFile::LoadFromFile(libraryPar.c_str(), task, 1, false);
  if (!lib) lib = ParFile::CreateEmpty(task);
  task->libraryPar = task->globalPar = lib.release();

  std::string global = platform::ProfileString("startup", "global.par", "PAR\\GLOBAL.PAR", profile);
  if (IsNone(global))
    task->libraryPar = ParFile::CreateEmpty(task).release();  // the library file keeps the global role
  else
    task->globalPar = LoadStartupFile(task, global).release();

  std::string mainPar = platform::ProfileString("startup", "main.par", "PAR\\MAIN.PAR", profile);
  task->currentPar = (IsNone(mainPar) ? ParFile::CreateEmpty(task) : LoadStartupFile(task, mainPar)).release();
}

// The ten screen windows of a class table, hidden, with the caption "#".
// Fullscreen: window 1 is a popup over the whole screen and 2..10 are all
// its children.  Returns the handles by number (0 where none was made).
void CreateScreenWindows(Task* task, KavrelWindowClassEntry* classes, platform::Handle handles[10]) {
  namespace ws = platform;
  const int dw = ws::ScreenWidth() / 2, dh = ws::ScreenHeight() / 2;  // the default size
  for (int i = 0; i < 10; ++i) {
    handles[i] = ws::kNoWindow;
    const KavrelWindowClassEntry& c = classes[i];
    if (!c.className) continue;
    uint32_t style = c.style & ~ws::kWsVisible;
    if (task->fullscreen) {
      if (i == 0)
        handles[0] = ws::CreateWindow(c.className, "#", ws::kWsPopup, 0, 0, ws::ScreenWidth(), ws::ScreenHeight());
      else if (handles[0])
        handles[i] = ws::CreateWindow(c.className, "#", style | ws::kWsChild, 0, 0, dw, dh, handles[0]);
      continue;
    }
    if (!c.create) continue;
    if (c.childOfFirst && i > 0) {
      if (handles[0]) handles[i] = ws::CreateWindow(c.className, "#", style | ws::kWsChild, 0, 0, dw, dh, handles[0]);
    } else {
      handles[i] = ws::CreateWindow(c.className, "#", style & ~ws::kWsChild, 0, 0, dw, dh);
    }
  }
}

// Timers 1 (script timers, 50 ms) and 2 (media poll, 100 ms) on window 1,
// retried for as long as the user asks.
void StartSystemTimers(Task* task) {
  platform::Handle first = WindowHandle(task, 1);
  if (!first) return;
  for (uint32_t id = 1; id <= 2; ++id)
    while (!platform::SetTimer(first, id, id == 1 ? 50 : 100))
      if (platform::MessageBox("Unable to create system timer", task->appName,
                               platform::kMbRetryCancel | platform::kMbTaskModal) != platform::kIdRetry)
        KavrelErrorHandler();
}

}  // namespace

std::string ProfilePathFor(const std::string& module) {
  std::string p = module.substr(0, 254);
  size_t slash = p.find_last_of("/\\");
  size_t dot = p.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return p + ".ini";
  return p.substr(0, dot) + ".ini";
}

int32_t ParLoadHook(const char* text, int32_t length, Task* task, const char* name) {
  if (task->loadedParBytes < 0 || task->loadedParBytes > 40000) return length;
  for (LoadedParName* n = task->loadedParNames; n; n = n->next)
    if (base::EqualNoCase(n->name, name)) return length;
  auto* entry = static_cast<LoadedParName*>(base::Allocate(sizeof(LoadedParName)));
  if (!entry) return length;
  std::snprintf(entry->name, sizeof entry->name, "%s", name);
  entry->next = task->loadedParNames;
  task->loadedParNames = entry;
  task->loadedParBytes += length;
  return length;
}

void BuildTask(Task** out, void* hostInstance, KavrelWindowClassEntry* classes, const char* parName,
               int32_t printErrors) {
  // 1-3: defaults, the error handler, the handle in *out before anything
  // can fail.
  auto* task = new Task();
  task->lastHot = -2;
  for (int32_t& h : task->pressHot) h = -2;
  task->printErrors = printErrors;
  task->logoOnDelete = 0;
  task->previousErrorHandler = base::InstallErrorHandler(KavrelErrorHandler);
  *out = task;
  task->magic = kTaskMagic;
  task->hostInstance = hostInstance;
  task->libraryInstance = nullptr;  // null stands for this library in the module functions
  task->exitLogo = -1;
  // 5: the diagnostics switch.  The PAR load hook is ParLoadHook, called by
  // the PAR loader for every file read from disk.
  task->diagnostics = DiagnosticsWanted() ? 1 : 0;

  // 6: module, profile and command line.
  std::string module = platform::ModuleFileName(hostInstance).substr(0, 254);
  Copy(task->modulePath, sizeof task->modulePath, module);
  std::string profile = ProfilePathFor(module);
  Copy(task->profilePath, sizeof task->profilePath, profile);
  std::string commandLine;
  for (const auto& a : platform::Arguments()) {
    if (!commandLine.empty()) commandLine += ' ';
    commandLine += a;
  }
  Copy(task->commandLine, sizeof task->commandLine, commandLine);

  // 7: fullscreen, and the windows.
  int fullscreen = platform::ProfileInt("startup", "fullscreen", 0, profile);
  task->fullscreen = (fullscreen == 0 || fullscreen == 2) ? 0 : 1;
  task->staticColors = (fullscreen == 0 || fullscreen == 3) ? 0 : 1;
  platform::Handle handles[10] = {};
  if (classes) {
    // Window 1 always exists and is nobody's child; the host's table is
    // changed to say so.
    classes[0].childOfFirst = 0;
    classes[0].create = 1;
    task->windowsCreated = 1;
    CreateScreenWindows(task, classes, handles);
  }
  // 8: the twenty window records: 1..10 bound to the screen windows made,
  // -1..-10 to none.
  for (int i = 0; i < 10; ++i) task->windows[i] = CreateWindowRecord(task, i + 1, handles[i]);
  for (int i = 0; i < 10; ++i) task->windows[10 + i] = CreateWindowRecord(task, -(i + 1), platform::kNoWindow);
  if (auto create = GetMediaHooks().createMedia) create(task);

  // 9: caption, warnings, filter character, registry.
  std::string appName = platform::ProfileString("startup", "appname", "Kavrel-Application", profile).substr(0, 99);
  Copy(task->appName, sizeof task->appName, appName);
  base::SetAppName(task->appName);
  task->warnSound = platform::ProfileInt("warnings", "warn_sound", 0, profile);
  task->warnVideo = platform::ProfileInt("warnings", "warn_video", 0, profile);
  task->warnPalette = platform::ProfileInt("warnings", "warn_palette", 1, profile);
  task->strict = platform::ProfileInt("warnings", "strict", 1, profile);
  task->traceLevel = platform::ProfileInt("warnings", "trace", 0, profile);
  // An empty filter_char keeps the backslash: a NUL escape character would
  // end every string literal at its first character.
  std::string filter = platform::ProfileString("startup", "filter_char", "\\", profile);
  task->filterChar = static_cast<unsigned char>(filter.empty() ? '\\' : filter[0]);
  task->useRegistry = platform::ProfileInt("startup", "registry", 1, profile);

  // 10: without diagnostics the diagnostic switches are off; "/STRICT" as
  // the last argument turns strict checking and the warnings back on.
  if (!task->diagnostics) task->strict = task->traceLevel = task->warnSound = task->warnVideo = task->warnPalette = 0;
  const auto& args = platform::Arguments();
  if (!args.empty() && base::EqualNoCase(args.back().c_str(), "/STRICT"))
    task->strict = task->warnSound = task->warnVideo = task->warnPalette = 1;

  // 11: scaling.  A setting that is not four integers turns scaling off
  // (XD and YD 0); an application is told so in strict mode.
  std::string scaling = platform::ProfileString("startup", "scaling", "0 0 0 0", profile);
  int s[4] = {};
  if (std::sscanf(scaling.c_str(), "%d %d %d %d", &s[0], &s[1], &s[2], &s[3]) == 4) {
    std::memcpy(task->scaling, s, sizeof s);
  } else {
    if (!parName && task->strict) {
      char text[400];
      std::snprintf(text, sizeof text, "Incorrect setting for 'scaling' in %s", task->profilePath);
      platform::MessageBox(text, task->appName, platform::kMbOk | platform::kMbIconInformation | platform::kMbTaskModal);
    }
    task->scaling[0] = task->scaling[2] = 0;
  }

  // 12: the variable store, with the declarations file of an application.
  std::string declarations = platform::ProfileString("startup", "var.inf", "DATA\\VAR.INF", profile);
  bool withDeclarations = !parName && !IsNone(declarations);
  task->vars = new vars::VarTable({task->appName, &task->eventLock}, withDeclarations ? declarations.c_str() : nullptr);

  // 13: the start-up PAR files of an application.
  if (!parName) LoadStartupFiles(task, profile);

  // 14: the system variables and the ones start-up sets.
  vars::SetupSystemVariables(*task->vars);
  SetTaskInt(task, "FILTER", task->filterChar);
  SetString(task, "MYNAME$", task->modulePath);
  SetString(task, "MYPATH$", vars::DirectoryValue(platform::CurrentDirectory()));
  task->myPath = static_cast<char*>(task->vars->FindVarNoErr("MYPATH$"));
  SetTaskInt(task, "ARGC", static_cast<int32_t>(args.size()));
  SetTaskInt(task, "VFW", 1);

  // 15: the system timers.
  if (task->windowsCreated) StartSystemTimers(task);

  // 16: the first script: the host's file, or the init file.
  std::string first;
  if (parName) {
    first = parName;
    if (first.find('.') == std::string::npos) first += ".par";
  } else {
    first = platform::ProfileString("startup", "init.par", "PAR\\INIT.PAR", profile);
    if (IsNone(first)) return;
  }
  std::unique_ptr<ParFile> par = ParFile::LoadFromFile(first.c_str(), task, 0, false);
  if (!par) return;
  RunPar(par.get(), 1);
}

void ShutdownTask(Task* task) {
  // Nothing of the scripts runs while the task goes.
  task->eventLock = 1;
  // 1: the system timers.
  platform::Handle first = WindowHandle(task, 1);
  if (first)
    for (uint32_t id = 1; id <= 3; ++id) platform::KillTimer(first, id);
  // 2: the frame and page animations, then the sounds stop, the sound
  // system goes and the wave volumes come back.
  if (auto stop = GetWindowHooks().stopAnimations) stop(task);
  if (auto release = GetMediaHooks().releaseMedia) release(task);
  // An open print job is ended and delivered.
  if (auto release = GetServiceHooks().releaseServices) release(task);
  // 3: windows -1..-10, then 2..10 (window 1 is invalidated first).
  if (first) platform::InvalidateRect(first, nullptr, true);
  for (int i = 10; i < kWindowCount; ++i) {
    DestroyWindowRecord(task->windows[i]);
    task->windows[i] = nullptr;
  }
  for (int i = 1; i < 10; ++i) {
    DestroyWindowRecord(task->windows[i]);
    task->windows[i] = nullptr;
  }
  // 5: the PAR file chains, then window 1.
  // The current file takes its callers with it; the global and library
  // files may be one.
  delete task->currentPar;
  task->currentPar = nullptr;
  ParFile* global = task->globalPar;
  ParFile* library = task->libraryPar;
  task->globalPar = task->libraryPar = nullptr;
  if (global != library) delete global;
  delete library;
  DestroyWindowRecord(task->windows[0]);
  task->windows[0] = nullptr;
  // 6: the variables.
  delete task->vars;
  task->vars = nullptr;
  while (LoadedParName* n = task->loadedParNames) {
    task->loadedParNames = n->next;
    base::Deallocate(n);
  }
  // 7: the libraries DLL loaded.
  ReleaseLibraries(task);
  // 8: the error handler back, the magic word cleared, the memory blocks.
  base::InstallErrorHandler(task->previousErrorHandler);
  task->magic = 0;
  ReleaseTaskData(task);
  task->eventLock = 0;
}

void ReleaseTask(Task* task) { delete task; }

}  // namespace kavrel::kernel

extern "C" KAVREL_API void KAVREL_CALL KavrelErrorHandler(void) { throw kavrel::kernel::wsEnd{3}; }
