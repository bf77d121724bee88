// Building a task and shutting it down.
#pragma once

#include <string>

#include "kernel/task.h"

namespace kavrel::kernel {

// Builds a task in the order the runtime has always used: defaults, the
// profile beside the host module and its settings, the diagnostics switch
// (KAVREL_DIAGNOSTICS=1 in the environment; off without it), "/STRICT",
// scaling, the variable store with the declarations file, the start-up PAR
// files (library.par beside the library module, global, main; none when
// parName is given), the system variables, then the first script (parName,
// or the init file) run to its end.
// hostInstance: null for the host module, or a module handle (its file
// gives the profile).  classes: the host's ten window classes or null.
// *out receives the task before anything can fail.  Exceptions (the end
// signal, script errors) propagate; the caller releases what was built.
void BuildTask(Task** out, void* hostInstance, KavrelWindowClassEntry* classes, const char* parName,
               int32_t printErrors);
// A task without window classes.
inline void BuildTask(Task** out, void* hostInstance, const char* parName, int32_t printErrors) {
  BuildTask(out, hostInstance, nullptr, parName, printErrors);
}

// The profile beside a module: its path (at most 254 characters) with
// everything from its last '.' replaced by ".ini", or ".ini" appended when
// its name has no '.'.
std::string ProfilePathFor(const std::string& module);

// Shuts the task down (PAR files, variables, memory blocks, the previous
// error handler back) and clears its magic word.  The memory of the record
// itself is released by ReleaseTask.
void ShutdownTask(Task* task);
void ReleaseTask(Task* task);

}  // namespace kavrel::kernel
