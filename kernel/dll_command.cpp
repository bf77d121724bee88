// DLL: loading libraries for a script and calling their functions with
// twenty 32-bit arguments.  Names as applications write them ("HELPER.DLL")
// are found as shared libraries: in the application folder (the current
// directory) and then on the system's library path, trying the name as
// given (".dll" added when it has no extension), its lower-case form, ".so" in place of ".dll", and each of those
// with a "lib" prefix.  The Windows system libraries scripts call most are
// answered by the built-in table of windows_functions.cpp.
#include "kernel/dll.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/command_support.h"
#include "kernel/commands.h"
#include "kernel/errors.h"
#include "kernel/parfile.h"
#include "kernel/task.h"
#include "kernel/windows_functions.h"
#include "platform/platform.h"

namespace kavrel::kernel {

namespace {

constexpr int kArguments = 20;
constexpr size_t kLiteralSpace = 1984;  // all literals of one statement, with their terminators

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// The file names to try for a library name, in order, without repeats.
std::vector<std::string> Candidates(std::string name) {
  std::vector<std::string> names;
  // A name without an extension means a ".dll", as the Windows loader has it.
  size_t slash = name.find_last_of("\\/");
  if (name.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) name += ".dll";
  auto add = [&](const std::string& n) {
    for (const std::string& have : names)
      if (have == n) return;
    names.push_back(n);
  };
  for (const std::string& n : {name, Lower(name)}) {
    std::string so = n;
    if (so.size() > 4 && Lower(so.substr(so.size() - 4)) == ".dll") so = so.substr(0, so.size() - 4) + ".so";
    for (const std::string& form : {n, so}) {
      add(form);
      // The prefix goes before the file name, after any folder.
      size_t folderEnd = form.find_last_of("\\/");
      size_t at = folderEnd == std::string::npos ? 0 : folderEnd + 1;
      if (Lower(form.substr(at, 3)) != "lib") add(form.substr(0, at) + "lib" + form.substr(at));
    }
  }
  return names;
}

void* LoadShared(const std::string& name) {
  std::vector<std::string> names = Candidates(name);
  // The application folder first (names resolve there, letter case aside).
  for (const std::string& n : names) {
    std::string path = platform::ResolvePath(n.c_str());
    if (!platform::FileReadable(path)) continue;
    if (path.find('/') == std::string::npos) path = "./" + path;
    if (void* module = platform::LoadLibrary(path)) return module;
  }
  // Then the system's search, for names without a folder.
  for (const std::string& n : names)
    if (n.find_first_of("\\/") == std::string::npos)
      if (void* module = platform::LoadLibrary(n)) return module;
  return nullptr;
}

// The task's library of that handle (a record's script address), or null.
LoadedLibrary* LibraryOfHandle(Task* task, uint32_t handle) {
  for (LoadedLibrary* l = task->libraries; l; l = l->next)
    if (base::ToScriptAddress(l) == handle) return l;
  return nullptr;
}

LoadedLibrary* LibraryOfName(Task* task, const char* name) {
  for (LoadedLibrary* l = task->libraries; l; l = l->next)
    if (Lower(l->name) == Lower(name)) return l;
  return nullptr;
}

// The call itself, kept apart so that a fault inside the function leaves it
// (platform::RunGuarded) with nothing of ours to undo.
struct Call {
  void* code;
  uint32_t args[kArguments];
  uint32_t result;
};

// The function's real type is unknown by design: clang's check of calls
// through pointers of the wrong function type is off here.
#if defined(__clang__)
__attribute__((no_sanitize("function")))
#endif
void CallCode(void* context) {
  Call& c = *static_cast<Call*>(context);
  // Every argument goes out as a machine word, zero-extended: a parameter
  // declared as a pointer receives the address below 4 GiB whole, one
  // declared as a 32-bit integer its value.  The caller cleans up, so a
  // function with fewer parameters ignores the rest.
  using Code = uintptr_t (*)(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                             uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                             uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t);
  Code f = reinterpret_cast<Code>(c.code);
  const uint32_t* a = c.args;
  c.result = static_cast<uint32_t>(f(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11],
                                     a[12], a[13], a[14], a[15], a[16], a[17], a[18], a[19]));
}

// Holds the event lock, the literal copies and a library loaded for one
// call, and gives them back however the statement ends.
class CallScope {
 public:
  explicit CallScope(Task* task) : task_(task), previousLock_(task->eventLock) {}
  ~CallScope() {
    FreeLoadedLibrary(once_);
    base::Deallocate(literals_);
    task_->eventLock = previousLock_;
  }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

  void Lock() { task_->eventLock = 1; }
  void LoadedForThisCall(LoadedLibrary* library) { once_ = library; }
  // A private copy of a literal in low memory; its script address.
  uint32_t Literal(const char* text) {
    if (!literals_) literals_ = static_cast<char*>(base::Allocate(kLiteralSpace));
    if (!literals_) return 0;
    size_t n = std::strlen(text);
    // What does not fit any more is passed cut (an empty text at the end).
    if (n + 1 > kLiteralSpace - used_) n = used_ < kLiteralSpace ? kLiteralSpace - used_ - 1 : 0;
    if (used_ >= kLiteralSpace) return base::ToScriptAddress(literals_ + kLiteralSpace - 1);
    char* at = literals_ + used_;
    std::memcpy(at, text, n);
    at[n] = 0;
    used_ += n + 1;
    return base::ToScriptAddress(at);
  }

 private:
  Task* task_;
  int32_t previousLock_;
  LoadedLibrary* once_ = nullptr;
  char* literals_ = nullptr;
  size_t used_ = 0;
};

}  // namespace

LoadedLibrary* OpenLibrary(const char* name) {
  const WindowsLibrary* builtin = FindWindowsLibrary(name);
  void* module = builtin ? nullptr : LoadShared(name);
  if (!builtin && !module) return nullptr;
  auto* library = new LoadedLibrary;
  library->module = module;
  library->builtin = builtin;
  std::strncpy(library->name, name, sizeof library->name - 1);
  return library;
}

void FreeLoadedLibrary(LoadedLibrary* library) {
  if (!library) return;
  platform::FreeLibrary(library->module);
  delete library;
}

LibraryFunction FindFunction(const LoadedLibrary& library, const char* name) {
  LibraryFunction f;
  if (library.builtin) {
    for (int i = 0; i < library.builtin->count; ++i)
      if (std::strcmp(library.builtin->functions[i].name, name) == 0) f.builtin = library.builtin->functions[i].call;
  } else {
    f.code = platform::LibraryFunction(library.module, name);
  }
  return f;
}

void ReleaseLibraries(Task* task) {
  while (LoadedLibrary* l = task->libraries) {
    task->libraries = l->next;
    FreeLoadedLibrary(l);
  }
}

void CmdDll(ParFile& par) {
  Task* task = par.task();
  CallScope scope(task);
  LoadedLibrary* library = nullptr;
  char name[kStringBuffer];
  if (par.StringNext() == 1) {
    par.StringArgument(name);
    if (!par.AcceptComma()) {
      // The first form: load and keep (a library of that name already in
      // the list is used again); 0 without an error when it cannot be had.
      library = LibraryOfName(task, name);
      if (!library) {
        library = OpenLibrary(name);
        if (library) {
          library->next = task->libraries;
          task->libraries = library;
        }
      }
      StoreResultIfAsked(par, library ? static_cast<int32_t>(base::ToScriptAddress(library)) : 0);
      return;
    }
    library = OpenLibrary(name);
    if (!library) report_error(kError, "%s: Unable to open DLL", name);
    scope.LoadedForThisCall(library);
  } else {
    // Variables inside memory blocks need not be aligned.
    uint32_t handle;
    std::memcpy(&handle, par.IntRef(), sizeof handle);
    par.ExpectComma();
    library = LibraryOfHandle(task, handle);
    std::snprintf(name, sizeof name, "%s", library ? library->name : "");
  }

  char function[kStringBuffer];
  par.StringArgument(function);
  Call call{};
  for (int i = 0; i < kArguments && par.AcceptComma(); ++i) {
    if (par.StringNext() == 1) {
      par.SkipBlanks();
      if (*par.position() == '"') {
        char text[kStringBuffer];
        par.StringArgument(text);
        call.args[i] = scope.Literal(text);
      } else {
        // A string variable: its own text, which the function may fill.
        call.args[i] = base::ToScriptAddress(par.StringRef());
      }
    } else {
      call.args[i] = static_cast<uint32_t>(par.IntArgument());
    }
  }
  // A 21st argument is not read, and with it the rest of the line.

  scope.Lock();
  LibraryFunction f = library ? FindFunction(*library, function) : LibraryFunction{};
  if (!f.builtin && !f.code) report_error(kError, "Function '%s' not found in DLL '%s'", function, name);
  if (f.builtin) {
    call.result = f.builtin(call.args);
  } else {
    call.code = f.code;
    if (!platform::RunGuarded(CallCode, &call))
      report_error(kError, "Access violation in function '%s' of DLL '%s'", function, name);
  }
  if (par.AcceptArrow()) StoreInt(par.IntOrCharRef(), static_cast<int32_t>(call.result));
}

}  // namespace kavrel::kernel
