// The C boundary: no exception leaves an exported function.  The end signal
// that stops a task inside a call is caught here and remembered, so that the
// host can ask for it (KavrelTaskEnded) and later calls on that task fail.
#pragma once

#include <cxxabi.h>

#include <cstdint>
#include <type_traits>

#include "kernel/errors.h"
#include "kernel/task.h"

namespace kavrel::exports {

// Records the end of a task with its exit code (nothing for null).
void MarkEnded(kernel::Task* task, int32_t code);
// True when the end signal ended the task; *code (when not null) receives
// its exit code.
bool HasEnded(const kernel::Task* task, int32_t* code = nullptr);
// The task's record goes with the task (KavrelDeleteTask).
void ForgetTask(const kernel::Task* task);

// The tasks the host built on this thread, newest last: the newest one's
// error handler is installed, so an end signal raised in a call that names
// no task (ErrorMessage, a load that reports a missing file) ends it.
void NoteTaskBuilt(kernel::Task* task);
kernel::Task* NewestTask();

// A handle the host may use: alive and not ended.
inline kernel::Task* UsableTask(KavrelTask* handle) {
  kernel::Task* task = kernel::FromHandle(handle);
  return kernel::IsAlive(task) && !HasEnded(task) ? task : nullptr;
}

// Runs body and returns its result; when an exception ends it, returns
// failure instead.  The end signal marks task as ended (a call that names
// no task passes NewestTask()); script errors and a lack of memory have
// been reported or are answered by the failure value alone.  A thread's
// forced unwinding is not an error and goes on.
template <class Body, class Result = std::invoke_result_t<Body>>
Result Guarded(kernel::Task* task, Result failure, Body&& body) {
  try {
    return body();
  } catch (const abi::__forced_unwind&) {
    throw;
  } catch (const kernel::wsEnd& end) {
    MarkEnded(task, end.code);
  } catch (...) {
  }
  return failure;
}

// The same for a function without a result.
template <class Body>
void GuardedVoid(kernel::Task* task, Body&& body) {
  Guarded(task, 0, [&] {
    body();
    return 0;
  });
}

}  // namespace kavrel::exports
