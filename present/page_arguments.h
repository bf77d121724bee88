// What the page, text and frame commands read the same way: the window a
// page number names (with the command's page error), the window of the
// current page, and a picture given by file name or memory block.
#pragma once

#include <cstdint>

#include "kernel/parfile.h"

namespace kavrel::present {

struct Window;

// The number the system variable PAGE holds.
int32_t PageValue(kernel::Task* task);

// Window n (0: the one PAGE names) when it has a page; otherwise the script
// error "<command>: Illegal page number n".
Window& PageWindow(kernel::ParFile& par, const char* command, int32_t n);

// The window of the current page, or the script error "Illegal active page n".
Window& CurrentWindow(kernel::Task* task);

// A picture argument: a file name, or "*" and a memory block.
struct PictureArgument {
  bool fromBlock = false;
  uint32_t handle = 0;
  char name[kernel::kStringBuffer] = {};
};
void ReadPicture(kernel::ParFile& par, PictureArgument& out);

}  // namespace kavrel::present
