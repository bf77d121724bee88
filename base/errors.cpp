// Script errors, the library's message functions and their per-thread hooks,
// and the debug output channel.
#include "base/errors.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace kavrel::base {

namespace {

// A thread starts with an error handler that ends the process, as a library
// message outside any task has nowhere else to go.
void KAVREL_CALL ExitProcessHandler() { std::exit(1); }

thread_local KavrelErrorProc errorHandler = ExitProcessHandler;
thread_local KavrelMessageProc messageHandler = nullptr;
char errorAppName[80] = "KVRLKERN";

void VFormat(char* out, size_t size, const char* format, va_list args) {
  int n = std::vsnprintf(out, size, format, args);
  if (n < 0) out[0] = 0;
}

}  // namespace

[[noreturn]] void report_error_text(int32_t severity, const char* text) {
  ErrorDescription e{};
  std::snprintf(e.message, sizeof e.message, "%s", text);
  e.severity = severity;
  throw e;
}

[[noreturn]] void report_error(int32_t severity, const char* format, ...) {
  ErrorDescription e{};
  va_list args;
  va_start(args, format);
  VFormat(e.message, sizeof e.message, format, args);
  va_end(args);
  e.severity = severity;
  throw e;
}

KavrelErrorProc CurrentErrorHandler() { return errorHandler; }
KavrelMessageProc CurrentMessageHandler() { return messageHandler; }
const char* ErrorAppName() { return errorAppName; }

void DebugPrint(const char* format, ...) {
  char buf[1256 + 1];
  va_list args;
  va_start(args, format);
  VFormat(buf, 1256, format, args);
  va_end(args);
  std::strcat(buf, "\n");
  platform::DebugOutput(buf);
}

}  // namespace kavrel::base

using namespace kavrel::base;
namespace platform = kavrel::platform;

namespace {

void ShowErrorText(const char* text) {
  if (messageHandler) {
    messageHandler(text, 1);
  } else {
    platform::MessageBox(text, errorAppName, platform::kMbOk | platform::kMbIconError | platform::kMbTaskModal);
  }
  errorHandler();
}

int32_t ShowWarningText(const char* text) {
  if (messageHandler) return messageHandler(text, 0);
  int answer;
  do {
    answer = platform::MessageBox(text, errorAppName,
                                  platform::kMbAbortRetryIgnore | platform::kMbIconWarning | platform::kMbTaskModal);
  } while (answer == platform::kIdRetry);
  if (answer == platform::kIdAbort) errorHandler();
  return answer;
}

}  // namespace

extern "C" {

KAVREL_API void KAVREL_CDECL ErrorMessage(const char* format, ...) {
  char text[300];
  va_list args;
  va_start(args, format);
  VFormat(text, sizeof text, format, args);
  va_end(args);
  ShowErrorText(text);
}

KAVREL_API int32_t KAVREL_CDECL WarningMessage(const char* format, ...) {
  char text[300];
  va_list args;
  va_start(args, format);
  VFormat(text, sizeof text, format, args);
  va_end(args);
  return ShowWarningText(text);
}

KAVREL_API void KAVREL_CALL SetErrorAppName(const char* name) {
  std::snprintf(errorAppName, sizeof errorAppName, "%s", name ? name : "");
}

KAVREL_API KavrelErrorProc KAVREL_CALL SetErrorHandler(KavrelErrorProc handler) {
  KavrelErrorProc previous = errorHandler;
  errorHandler = handler ? handler : ExitProcessHandler;
  return previous;
}

KAVREL_API KavrelMessageProc KAVREL_CALL SetMessageHandler(KavrelMessageProc handler) {
  KavrelMessageProc previous = messageHandler;
  messageHandler = handler;
  return previous;
}

KAVREL_API void KAVREL_CALL outofmemory(int32_t size) { ErrorMessage("Out of memory. %d bytes required", size); }
KAVREL_API void KAVREL_CALL filenotfound(const char* name) { ErrorMessage("%s: File not found", name ? name : ""); }
KAVREL_API int32_t KAVREL_CALL warnfilenotfound(const char* name) {
  return WarningMessage("%s: File not found", name ? name : "");
}
KAVREL_API void KAVREL_CALL fileerror(const char* name) { ErrorMessage("%s: corrupted file", name ? name : ""); }
KAVREL_API int32_t KAVREL_CALL warnfileerror(const char* name) {
  return WarningMessage("%s: corrupted file", name ? name : "");
}
KAVREL_API void KAVREL_CALL filesaveerror(const char* name) {
  ErrorMessage("%s: unable to create file", name ? name : "");
}
KAVREL_API int32_t KAVREL_CALL warnfilesaveerror(const char* name) {
  return WarningMessage("%s: unable to create file", name ? name : "");
}

}  // extern "C"
