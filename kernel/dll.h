// The libraries a task's scripts load with DLL, and the functions they call
// in them: shared libraries through the platform, or the built-in
// libraries that stand in for the Windows system ones
// (kernel/windows_functions.h).
#pragma once

#include <cstdint>

#include "base/alloc.h"

namespace kavrel::kernel {

struct Task;
struct WindowsLibrary;

// One library of a task's list.  Its script address is the handle DLL
// stores into the script's variable, so the record lives below 4 GiB.
struct LoadedLibrary : base::LowAllocated {
  LoadedLibrary* next = nullptr;
  void* module = nullptr;                   // a shared library, or null
  const WindowsLibrary* builtin = nullptr;  // a built-in library, or null
  char name[256] = {};
};

// A function found in a library: exactly one of the two is set.
struct LibraryFunction {
  uint32_t (*builtin)(const uint32_t args[20]) = nullptr;
  void* code = nullptr;
};

// Loads a library for a script (name as applications write it): the
// built-in libraries by their Windows names first, then the shared library
// found from the name (see dll_command.cpp).  Null when there is none; the
// caller owns the record (FreeLoadedLibrary).
LoadedLibrary* OpenLibrary(const char* name);
void FreeLoadedLibrary(LoadedLibrary* library);
// The function of that name; both members null when it has none.
LibraryFunction FindFunction(const LoadedLibrary& library, const char* name);

// Frees the task's list of libraries, newest first (shut-down).
void ReleaseLibraries(Task* task);

}  // namespace kavrel::kernel
