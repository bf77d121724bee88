// Script errors, the end signal, the request to switch PAR files, the
// per-thread error and message hooks and the debug output channel.
//
// Inside the interpreter a failure is an exception: report_error raises an
// ErrorDescription, which ends the statement; the statement loop shows it and
// recovers.  parcall and wsEnd pass through the statement loop unchanged and
// are caught by the run routine and the task entry points respectively.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kavrel.h"

namespace kavrel::kernel {

class ParFile;
struct Task;

enum Severity : int32_t {
  kFatal = 0,        // "Fatal error: ..."; ends the task after the box
  kError = 1,        // "Error: ..."
  kInterpreter = 2,  // "Interpreter: ..." (syntax, structure)
  kWarning = 3,      // shown only in strict mode
  kExpression = 4,   // "EvalExpression: ..."
};

struct ErrorDescription {
  char message[256];
  int32_t severity;
};

// Formats the message (cut to 255 characters) and raises it.
[[noreturn]] void report_error(int32_t severity, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Raises a message that is used as it stands (not as a format).
[[noreturn]] void report_error_text(int32_t severity, const char* text);

// Continue in the task's current PAR file (CALL, LOAD, EXIT).
struct parcall {
  int32_t startLine;
  char label[20];
  int32_t keepEvent;  // 0: EVENT and BUTTON are set to 0 before continuing
};

// The end signal: the task ends with this exit code.
struct wsEnd {
  int32_t code;
};

// The thread's hooks (thread-local).
KavrelErrorProc CurrentErrorHandler();
KavrelMessageProc CurrentMessageHandler();
// The caption of library message boxes.
const char* ErrorAppName();

// Outcomes of showing a script error.
enum class Outcome { kAbort, kRetry, kIgnore };
// Shows a script error raised while par's current line ran.  Raises wsEnd
// when the error ends the task (fatal, Abort, print-errors mode).
// faultMessage: the "General protection fault" report of a processor fault.
Outcome ShowScriptError(ParFile& par, const ErrorDescription& error, bool faultMessage = false);
// The text ShowScriptError shows (first line and, with diagnostics on, the
// location details).
void FormatScriptError(const ParFile& par, const ErrorDescription& error, char* out, size_t outSize);

// The debug output channel: formats (at most 1255 characters), appends a line
// break and writes the text.
void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kavrel::kernel
