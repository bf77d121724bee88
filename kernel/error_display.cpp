// Showing a script error: the message in the form of its severity with the
// file and line (appended lines map to the global and library files), the
// location details when diagnostics are on, and the user's choice.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kernel/errors.h"
#include "kernel/parfile.h"
#include "kernel/task.h"
#include "platform/platform.h"

namespace kavrel::kernel {

namespace {

const char* FormatOf(int32_t severity) {
  switch (severity) {
    case kFatal: return "Fatal error: %s in file %s,line %i";
    case kInterpreter: return "Interpreter: %s in file %s,line %i";
    case kExpression: return "EvalExpression: %s in file %s,line %i";
    default: return "Error: %s in file %s,line %i";
  }
}

// Appends printf-style text to out without overrunning it.
void Append(char* out, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
void Append(char* out, size_t size, const char* format, ...) {
  size_t n = std::strlen(out);
  if (n + 1 >= size) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(out + n, size - n, format, args);
  va_end(args);
}

int LineLength(const char* l) {
  int n = 0;
  while (l[n] && l[n] != '\n' && l[n] != '\r' && l[n] != 26) ++n;
  return n;
}

}  // namespace

void FormatScriptError(const ParFile& par, const ErrorDescription& error, char* out, size_t outSize) {
  const char* file = nullptr;
  int32_t line = 0;
  par.MapLine(par.currentLine_, &file, &line);
  std::snprintf(out, outSize, FormatOf(error.severity), error.message, file, line);
  const Task* task = par.task_;
  if (!task || !task->diagnostics) return;
  if (par.globalStart_ >= 1 && par.currentLine_ >= par.globalStart_) Append(out, outSize, "\nMain PAR file: %s", par.name_);
  if (const char* text = par.LineText(par.currentLine_)) Append(out, outSize, "\nCurrent line=%.*s", LineLength(text), text);
  if (par.caller_) {
    Append(out, outSize, "\n");
    for (const ParFile* c = par.caller_; c; c = c->caller_) {
      Append(out, outSize, "\ncalled from %s, line %d", c->name_, c->returnLine_);
      if (c->globalStart_ >= 1 && c->returnLine_ >= c->globalStart_) {
        const char* f = nullptr;
        int32_t l = 0;
        c->MapLine(c->returnLine_, &f, &l);
        Append(out, outSize, "(%s, line %d)", f, l);
      }
    }
  }
}

Outcome ShowScriptError(ParFile& par, const ErrorDescription& error, bool faultMessage) {
  Task* task = par.task_;
  if (error.severity == kWarning && !(task && task->strict)) return Outcome::kIgnore;
  if (task) task->loadedParBytes = -1;
  char text[2048];
  FormatScriptError(par, error, text, sizeof text);
  if (!task) {
    // A file run without a task (a host's own) reports on standard error.
    std::fprintf(stderr, "%s\n", text);
    return Outcome::kIgnore;
  }
  if (task->printErrors) {
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (faultMessage) return Outcome::kAbort;
    KavrelErrorHandler();
  }
  task->eventLock = 1;
  if (faultMessage) {
    platform::MessageBox(text, task->appName, platform::kMbOk | platform::kMbIconError);
    return Outcome::kAbort;  // the lock stays set: the fault ends the task
  }
  int answer;
  if (error.severity == kFatal)
    answer = platform::MessageBox(text, task->appName, platform::kMbOk | platform::kMbIconError | platform::kMbTaskModal);
  else
    answer = platform::MessageBox(text, task->appName,
                                  platform::kMbAbortRetryIgnore | platform::kMbIconWarning | platform::kMbTaskModal);
  task->eventLock = 0;
  if (answer == platform::kIdRetry) return Outcome::kRetry;
  if (answer == platform::kIdIgnore) return Outcome::kIgnore;
  KavrelErrorHandler();
  return Outcome::kAbort;
}

}  // namespace kavrel::kernel
