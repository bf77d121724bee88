// Script errors and the library's message channel: the error record a failing
// command raises, the per-thread error and message hooks of the C interface,
// the caption of library boxes and the debug output channel.
//
// Inside the interpreter a failure is an exception: report_error raises an
// ErrorDescription, which ends the statement; the statement loop shows it and
// recovers.  Every layer raises script errors through here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kavrel.h"

namespace kavrel::base {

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

// The thread's hooks (thread-local).
KavrelErrorProc CurrentErrorHandler();
KavrelMessageProc CurrentMessageHandler();
// The caption of library message boxes.
const char* ErrorAppName();

// The debug output channel: formats (at most 1255 characters), appends a line
// break and writes the text.
void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kavrel::base
