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

// The library's message channel (the C exports ErrorMessage ...
// warnfilesaveerror in kavrel.h are thin wrappers on these in exports/).
// An error message goes to the thread's message hook (as an error) or a
// message box, then to the thread's error handler: outside a task that ends
// the process, inside one it raises the end signal.  A warning goes to the
// hook or an abort/retry/ignore box (retry asks again) and returns the
// answer; abort runs the error handler as an error does.
void ShowErrorText(const char* text);
int32_t ShowWarningText(const char* text);
// The same with the message formatted first (at most 299 characters).
void ShowErrorMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
int32_t ShowWarningMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The standard messages: "Out of memory. N bytes required", "NAME: File not
// found", "NAME: corrupted file", "NAME: unable to create file" (a null name
// taken as "").
void OutOfMemory(int32_t size);
void FileNotFound(const char* name);
int32_t WarnFileNotFound(const char* name);
void FileError(const char* name);
int32_t WarnFileError(const char* name);
void FileSaveError(const char* name);
int32_t WarnFileSaveError(const char* name);

// Sets the caption of library boxes (null: empty), cut to 79 characters.
void SetAppName(const char* name);
// Install the thread's hooks and return the previous ones.  A null error
// handler puts back the one that ends the process.
KavrelErrorProc InstallErrorHandler(KavrelErrorProc handler);
KavrelMessageProc InstallMessageHandler(KavrelMessageProc handler);

// The debug output channel: formats (at most 1255 characters), appends a line
// break and writes the text.
void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kavrel::base
