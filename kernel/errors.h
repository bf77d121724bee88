// How the interpreter shows script errors and reports processor faults, the
// end signal and the request to switch PAR files.
//
// parcall and wsEnd pass through the statement loop unchanged and
// are caught by the run routine and the task entry points respectively.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/errors.h"
#include "kavrel.h"
#include "platform/platform.h"

namespace kavrel::kernel {

class ParFile;
struct Task;

// The kernel raises and shows the script errors of base/errors.h under their
// own names.
using base::CurrentErrorHandler;
using base::CurrentMessageHandler;
using base::DebugPrint;
using base::ErrorAppName;
using base::ErrorDescription;
using base::kError;
using base::kExpression;
using base::kFatal;
using base::kInterpreter;
using base::kWarning;
using base::report_error;
using base::report_error_text;
using base::Severity;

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

// Outcomes of showing a script error.
enum class Outcome { kAbort, kRetry, kIgnore };
// Shows a script error raised while par's current line ran: nothing for a
// warning (severity 3) unless the task is strict; otherwise the text on
// standard output in print-errors mode, else in a box with the task's
// caption (OK for a fatal error, Abort/Retry/Ignore for the others) while
// the task's eventLock is set.  Raises wsEnd when the error ends the task
// (print-errors mode, OK, Abort); returns Retry or Ignore.
Outcome ShowScriptError(ParFile& par, const ErrorDescription& error);
// The text ShowScriptError shows (first line and, with diagnostics on, the
// location details).  Neither allocates nor locks, so a fault report can
// build it inside the fault.
void FormatScriptError(const ParFile& par, const ErrorDescription& error, char* out, size_t outSize);

// The message of a processor fault inside a statement.
inline constexpr char kFaultMessage[] = "General protection fault";

// While it lives, a processor fault on this thread is reported against par's
// current line as the fatal error "General protection fault": on standard
// output in print-errors mode, otherwise in an OK box with an error icon
// (the task's eventLock stays set).  Then the fault goes on as it would
// have without the scope: the process ends with it (or a sanitizer or host
// handler installed before takes it); it is never swallowed.  The report is
// made inside the fault (see platform::WatchFaults), so it reads par as
// the fault left it.  Scopes nest: the innermost running file reports.
class FaultReportScope {
 public:
  explicit FaultReportScope(ParFile& par);
  ~FaultReportScope();
  FaultReportScope(const FaultReportScope&) = delete;
  FaultReportScope& operator=(const FaultReportScope&) = delete;

 private:
  platform::FaultWatch watch_;
};

}  // namespace kavrel::kernel
