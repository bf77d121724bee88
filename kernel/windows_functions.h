// The built-in stand-ins for the Windows system libraries that scripts call
// most through DLL, answered by our own code so that such scripts run on
// every platform.  The table lives in windows_functions.cpp.
//
// Each function takes the call's twenty 32-bit arguments (strings as script
// addresses, as DLL passes them) and returns the 32-bit result of the
// Windows function it stands for.  To add one: write it in
// windows_functions.cpp and add a line to its library's table there; a new
// library gets a table and a line in kLibraries.
#pragma once

#include <cstdint>

namespace kavrel::kernel {

struct WindowsFunction {
  const char* name;  // exact, as GetProcAddress matches
  uint32_t (*call)(const uint32_t args[20]);
};

struct WindowsLibrary {
  const char* name;  // without ".DLL"; matched without regard to case
  const WindowsFunction* functions;
  int count;
};

// The built-in library of a library name ("USER32.DLL", "user32",
// "C:\WINDOWS\SYSTEM\USER32.DLL"), or null.
const WindowsLibrary* FindWindowsLibrary(const char* name);

}  // namespace kavrel::kernel
