// Building a task and shutting it down.
#pragma once

#include "kernel/task.h"

namespace kavrel::kernel {

// Builds a task in the order the runtime has always used: defaults, the
// profile and its settings, the diagnostics switch, the variable store, the
// start-up PAR files (none when parName is given), the system variables,
// then the first script (parName, or the init file) run to its end.
// *out receives the task before anything can fail.  Exceptions (the end
// signal, script errors) propagate; the caller releases what was built.
void BuildTask(Task** out, void* hostInstance, const char* parName, int32_t printErrors);

// Shuts the task down (PAR files, variables, memory blocks, the previous
// error handler back) and clears its magic word.  The memory of the record
// itself is released by ReleaseTask.
void ShutdownTask(Task* task);
void ReleaseTask(Task* task);

}  // namespace kavrel::kernel
