// The library's message exports: ErrorMessage, WarningMessage, the standard
// file and memory messages, the caption and the thread's hooks.  An error
// (or a warning answered with Abort) runs the thread's error handler; inside
// a task that raises the end signal, which must not reach the host: the
// export catches it, marks the thread's newest task as ended and returns
// (a warning then answers 3, abort).
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "base/errors.h"
#include "exports/boundary.h"
#include "kavrel.h"

namespace base = kavrel::base;
using kavrel::exports::Guarded;
using kavrel::exports::GuardedVoid;
using kavrel::exports::NewestTask;

namespace {

// What a warning answers when the error handler ended the task.
constexpr int32_t kAbortAnswer = 3;

// The formatted text of a message, cut to 299 characters.
struct MessageText {
  char text[300];
  MessageText(const char* format, va_list args) {
    int n = format ? std::vsnprintf(text, sizeof text, format, args) : 0;
    if (n <= 0) text[0] = 0;
  }
};

void ShowError(const char* text) {
  GuardedVoid(NewestTask(), [&] { base::ShowErrorText(text); });
}

int32_t ShowWarning(const char* text) {
  return Guarded(NewestTask(), kAbortAnswer, [&] { return base::ShowWarningText(text); });
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------------------
// ErrorMessage, WarningMessage: a formatted error or warning
// ---------------------------------------------------------------------------

KAVREL_API void KAVREL_CDECL ErrorMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  MessageText m(format, args);
  va_end(args);
  ShowError(m.text);
}

KAVREL_API int32_t KAVREL_CDECL WarningMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  MessageText m(format, args);
  va_end(args);
  return ShowWarning(m.text);
}

// ---------------------------------------------------------------------------
// SetErrorAppName, SetErrorHandler, SetMessageHandler: caption and hooks
// ---------------------------------------------------------------------------

KAVREL_API void KAVREL_CALL SetErrorAppName(const char* name) { base::SetAppName(name); }

KAVREL_API KavrelErrorProc KAVREL_CALL SetErrorHandler(KavrelErrorProc handler) {
  return base::InstallErrorHandler(handler);
}

KAVREL_API KavrelMessageProc KAVREL_CALL SetMessageHandler(KavrelMessageProc handler) {
  return base::InstallMessageHandler(handler);
}

// ---------------------------------------------------------------------------
// outofmemory ... warnfilesaveerror: the standard messages
// ---------------------------------------------------------------------------

KAVREL_API void KAVREL_CALL outofmemory(int32_t size) {
  GuardedVoid(NewestTask(), [&] { base::OutOfMemory(size); });
}

KAVREL_API void KAVREL_CALL filenotfound(const char* name) {
  GuardedVoid(NewestTask(), [&] { base::FileNotFound(name); });
}

KAVREL_API int32_t KAVREL_CALL warnfilenotfound(const char* name) {
  return Guarded(NewestTask(), kAbortAnswer, [&] { return base::WarnFileNotFound(name); });
}

KAVREL_API void KAVREL_CALL fileerror(const char* name) {
  GuardedVoid(NewestTask(), [&] { base::FileError(name); });
}

KAVREL_API int32_t KAVREL_CALL warnfileerror(const char* name) {
  return Guarded(NewestTask(), kAbortAnswer, [&] { return base::WarnFileError(name); });
}

KAVREL_API void KAVREL_CALL filesaveerror(const char* name) {
  GuardedVoid(NewestTask(), [&] { base::FileSaveError(name); });
}

KAVREL_API int32_t KAVREL_CALL warnfilesaveerror(const char* name) {
  return Guarded(NewestTask(), kAbortAnswer, [&] { return base::WarnFileSaveError(name); });
}

}  // extern "C"
