// Entering another PAR file: the one place that makes a file the task's
// current file (CALL, LOAD, WAIT, the service key) and that returns from it
// to its caller (EXIT).
//
// Ownership: the task owns its current file, and each file owns its caller,
// so the current file holds the whole chain of files that called it.  A
// file handed to EnterFile is the task's from then on.
#pragma once

#include <cstdint>
#include <memory>

#include "kernel/parfile.h"

namespace kavrel::kernel {

struct FileEntry {
  // How the entered file stands to the one the task leaves.
  enum Link : uint8_t {
    kCall,     // the left file becomes its caller and resumes after its current line
    kReplace,  // it takes over the left file's callers; the left file is destroyed
  } link;
  // How the run goes on.
  enum Resume : uint8_t {
    // A statement of the left file asked for it (CALL, LOAD, WAIT): the
    // run routine continues in the entered file, which clears EVENT and
    // BUTTON first and starts it at label, else at line 1.
    kFromStatement,
    // Outside any run (the service key): EVENT is cleared, BUTTON kept,
    // and the entered file runs from line 1 before EnterFile returns.
    kRunNow,
  } resume;
  const char* label = "";  // kFromStatement only
};

// Makes next the task's current file.  The names PAR$ and CALLER$ follow
// when the entered file starts to run.  kFromStatement never returns (it
// unwinds to the run routine); kRunNow returns the entered file's result.
// With kReplace the left file is destroyed, so it must not be running
// under kRunNow.
int32_t EnterFile(Task& task, std::unique_ptr<ParFile> next, const FileEntry& how);

// EXIT from the task's current file: its caller becomes the current file
// again and resumes after its return line with EVENT kept; the left file is
// destroyed.  Never returns (it unwinds to the run routine).
[[noreturn]] void ReturnToCaller(Task& task);

}  // namespace kavrel::kernel
