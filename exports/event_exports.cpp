// Exported event and message-loop functions: events sent by the host and the
// loop that dispatches the window system's messages.  The end signal of a
// script ends the task here and never reaches the host.
#include "exports/boundary.h"
#include "kavrel.h"
#include "kernel/errors.h"
#include "kernel/task.h"
#include "platform/window_system.h"
#include "present/events.h"
#include "present/message_loop.h"

using namespace kavrel;
using exports::Guarded;
using exports::UsableTask;
using kernel::Task;
namespace ws = kavrel::platform;

namespace {

// A message loop ends with the quit message's code, or with the end signal's
// code when a script ends the task, which is then marked as ended.
template <class Loop>
int32_t RunLoop(Task* task, Loop&& loop) {
  return Guarded(task, 0, [&] {
    try {
      return loop();
    } catch (const kernel::wsEnd& end) {
      exports::MarkEnded(task, end.code);
      return end.code;
    }
  });
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------------------
// KavrelSendEvent, KavrelSendEventEx: one event from the host
// ---------------------------------------------------------------------------

KAVREL_API int32_t KAVREL_CALL KavrelSendEvent(KavrelTask* handle, int32_t code) {
  Task* task = UsableTask(handle);
  if (!task) return 0;
  KavrelEventInfo e{};
  e.type = code;
  return Guarded(task, 0, [&] { return present::SendEvent(task, e); });
}

KAVREL_API int32_t KAVREL_CALL KavrelSendEventEx(KavrelTask* handle, KavrelEventInfo* event) {
  Task* task = UsableTask(handle);
  if (!task || !event) return 0;
  return Guarded(task, 0, [&] { return present::SendEvent(task, *event); });
}

// ---------------------------------------------------------------------------
// KavrelMessageLoop: get, translate and dispatch until the quit message
// ---------------------------------------------------------------------------

KAVREL_API int32_t KAVREL_CALL KavrelMessageLoop(KavrelTask* handle, int32_t show) {
  Task* task = UsableTask(handle);
  if (!task) return 0;
  return RunLoop(task, [&] { return present::RunMessageLoop(task, show); });
}

// ---------------------------------------------------------------------------
// KavrelMessageLoopEx: the same, peeking, with the host's idle function
// ---------------------------------------------------------------------------

KAVREL_API int32_t KAVREL_CALL KavrelMessageLoopEx(KavrelTask* handle, int32_t show, KavrelIdleProc idle) {
  Task* task = UsableTask(handle);
  if (!task) return 0;
  return RunLoop(task, [&] { return present::RunMessageLoopEx(task, show, idle); });
}

// ---------------------------------------------------------------------------
// KavrelSetTraceLevel
// ---------------------------------------------------------------------------

KAVREL_API int32_t KAVREL_CALL KavrelSetTraceLevel(KavrelTask* handle, int32_t level) {
  Task* task = UsableTask(handle);
  if (!task) return -1;
  int32_t previous = task->traceLevel;
  task->traceLevel = level;
  return previous;
}

// ---------------------------------------------------------------------------
// FlushMessages: drops waiting input and timer messages of the kinds in flags
// ---------------------------------------------------------------------------

KAVREL_API void KAVREL_CALL FlushMessages(int32_t flags) { present::FlushMessageKinds(flags); }

}  // extern "C"
