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

// Starts as the exiting handler and stays non-null, since InstallErrorHandler swaps null for that
// handler; ShowErrorText and ShowWarningText therefore call it unchecked. The message hook, by
// contrast, may be null, which selects the message box.
thread_local KavrelErrorProc errorHandler = ExitProcessHandler;
thread_local KavrelMessageProc messageHandler = nullptr;
char errorAppName[80] = "KVRLKERN";

void VFormat(char* out, size_t size, const char* format, va_list args) {
  int n = std::vsnprintf(out, size, format, args);
  // On a formatting failure the buffer contents can't be relied on, so it becomes an empty string.
  // Text that is merely too long is cut and terminated by vsnprintf.
  if (n < 0) out[0] = 0;
}

}  // namespace

[[noreturn]] void report_error_text(int32_t severity, const char* text) {
  ErrorDescription e{};
  // Going through "%s" keeps percent signs in the text from being read as conversions.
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
  // Formatting gets 1256 bytes, so at most 1255 characters and the zero; the extra byte makes room
  // for the line break, 1255 + 1 + 1 = 1257.
  char buf[1256 + 1];
  va_list args;
  va_start(args, format);
  VFormat(buf, 1256, format, args);
  va_end(args);
  std::strcat(buf, "\n");
  platform::DebugOutput(buf);
}

void ShowErrorText(const char* text) {
  if (messageHandler) {
    messageHandler(text, 1);
  } else {
    platform::MessageBox(text, errorAppName, platform::kMbOk | platform::kMbIconError | platform::kMbTaskModal);
  }
  // Runs after the text has been shown, because the handler may not return: the default one exits
  // the process. Callers such as Allocate carry on with their failure result only if it does
  // return.
  errorHandler();
}

int32_t ShowWarningText(const char* text) {
  // The hook's answer goes straight back; the retry loop and the abort check below apply only to
  // the box.
  if (messageHandler) return messageHandler(text, 0);
  int answer;
  do {
    answer = platform::MessageBox(text, errorAppName,
                                  platform::kMbAbortRetryIgnore | platform::kMbIconWarning | platform::kMbTaskModal);
  } while (answer == platform::kIdRetry);
  if (answer == platform::kIdAbort) errorHandler();
  return answer;
}

void ShowErrorMessage(const char* format, ...) {
  char text[300];
  va_list args;
  va_start(args, format);
  VFormat(text, sizeof text, format, args);
  va_end(args);
  ShowErrorText(text);
}

int32_t ShowWarningMessage(const char* format, ...) {
  char text[300];
  va_list args;
  va_start(args, format);
  VFormat(text, sizeof text, format, args);
  va_end(args);
  return ShowWarningText(text);
}

void SetAppName(const char* name) {
  std::snprintf(errorAppName, sizeof errorAppName, "%s", name ? name : "");
}

// The result is never null, so a caller can hand it back later to restore the earlier handler.
KavrelErrorProc InstallErrorHandler(KavrelErrorProc handler) {
  KavrelErrorProc previous = errorHandler;
  errorHandler = handler ? handler : ExitProcessHandler;
  return previous;
}

KavrelMessageProc InstallMessageHandler(KavrelMessageProc handler) {
  KavrelMessageProc previous = messageHandler;
  messageHandler = handler;
  return previous;
}

void OutOfMemory(int32_t size) { ShowErrorMessage("Out of memory. %d bytes required", size); }
// LoadDataFile passes its name on unchecked, and a null for %s is undefined, hence the empty
// string.
void FileNotFound(const char* name) { ShowErrorMessage("%s: File not found", name ? name : ""); }
int32_t WarnFileNotFound(const char* name) {
  return ShowWarningMessage("%s: File not found", name ? name : "");
}
void FileError(const char* name) { ShowErrorMessage("%s: corrupted file", name ? name : ""); }
int32_t WarnFileError(const char* name) {
  return ShowWarningMessage("%s: corrupted file", name ? name : "");
}
void FileSaveError(const char* name) {
  ShowErrorMessage("%s: unable to create file", name ? name : "");
}
int32_t WarnFileSaveError(const char* name) {
  return ShowWarningMessage("%s: unable to create file", name ? name : "");
}

}  // namespace kavrel::base
