// Showing a script error: the message in the form of its severity with the
// file and line (appended lines map to the global and library files), the
// location details when diagnostics are on, and the user's choice.  Also
// the report of a processor fault inside a statement, which is built from
// the same text but shown from inside the fault.
#include <cstdio>
#include <cstring>

#include "kernel/errors.h"
#include "kernel/parfile.h"
#include "kernel/task.h"
#include "platform/platform.h"

namespace kavrel::kernel {

namespace {

const char* PrefixOf(int32_t severity) {
  switch (severity) {
    case kFatal: return "Fatal error: ";
    case kInterpreter: return "Interpreter: ";
    case kExpression: return "EvalExpression: ";
    default: return "Error: ";
  }
}

// Builds text into a fixed buffer, cutting what does not fit.  It neither
// allocates nor uses stdio, so the fault report can use it inside a signal
// handler.
class TextOut {
 public:
  TextOut(char* out, size_t size) : out_(out), size_(size) { out_[0] = 0; }
  void Put(const char* s, size_t n) {
    while (n-- > 0 && used_ + 1 < size_) out_[used_++] = *s++;
    out_[used_] = 0;
  }
  void Put(const char* s) { Put(s, std::strlen(s)); }
  void PutInt(int32_t v) {
    char digits[12];
    size_t n = 0;
    uint32_t u = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    do {
      digits[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u);
    if (v < 0) digits[n++] = '-';
    while (n > 0) Put(&digits[--n], 1);
  }

 private:
  char* out_;
  size_t size_;
  size_t used_ = 0;
};

size_t LineLength(const char* l) {
  size_t n = 0;
  while (l[n] && l[n] != '\n' && l[n] != '\r' && l[n] != 26) ++n;
  return n;
}

bool InAppendedPart(const ParFile& par, int32_t line) { return par.globalStart() >= 1 && line >= par.globalStart(); }

}  // namespace

// "<severity prefix><message> in file <file>,line <n>", the form of
// "Error: %s in file %s,line %i" and its siblings.
void FormatScriptError(const ParFile& par, const ErrorDescription& error, char* out, size_t outSize) {
  TextOut text(out, outSize);
  const char* file = nullptr;
  int32_t line = 0;
  par.MapLine(par.currentLine(), &file, &line);
  text.Put(PrefixOf(error.severity));
  text.Put(error.message, strnlen(error.message, sizeof error.message));
  text.Put(" in file ");
  text.Put(file ? file : "");
  text.Put(",line ");
  text.PutInt(line);
  const Task* task = par.task();
  if (!task || !task->diagnostics) return;
  if (InAppendedPart(par, par.currentLine())) {
    text.Put("\nMain PAR file: ");
    text.Put(par.name());
  }
  if (const char* current = par.LineText(par.currentLine())) {
    text.Put("\nCurrent line=");
    text.Put(current, LineLength(current));
  }
  if (!par.caller()) return;
  text.Put("\n");
  for (const ParFile* c = par.caller(); c; c = c->caller()) {
    text.Put("\ncalled from ");
    text.Put(c->name());
    text.Put(", line ");
    text.PutInt(c->returnLine());
    if (InAppendedPart(*c, c->returnLine())) {
      // The part the CALL stood in: the global file, or the library file
      // when the line lies in the library's part.
      const char* f = nullptr;
      int32_t l = 0;
      c->MapLine(c->returnLine(), &f, &l);
      text.Put("(");
      text.Put(f ? f : "");
      text.Put(", line ");
      text.PutInt(l);
      text.Put(")");
    }
  }
}

Outcome ShowScriptError(ParFile& par, const ErrorDescription& error) {
  Task* task = par.task();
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
    KavrelErrorHandler();
  }
  task->eventLock = 1;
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

namespace {

// Inside the fault: reads the running file as the fault left it and writes
// the report without allocating, locking or using stdio.
void ReportFault(void* context) {
  ParFile& par = *static_cast<ParFile*>(context);
  Task* task = par.task();
  ErrorDescription error{};
  std::memcpy(error.message, kFaultMessage, sizeof kFaultMessage);
  error.severity = kFatal;
  char text[2048];
  FormatScriptError(par, error, text, sizeof text);
  if (task) task->loadedParBytes = -1;
  if (task && task->printErrors) {
    platform::WriteFaultText(1, text, std::strlen(text));
    platform::WriteFaultText(1, "\n", 1);
    return;
  }
  // The lock stays set: the task does not survive the fault.
  if (task) task->eventLock = 1;
  platform::ShowFaultMessageBox(text, task ? task->appName : ErrorAppName());
}

}  // namespace

FaultReportScope::FaultReportScope(ParFile& par) : watch_{ReportFault, &par, nullptr} {
  platform::WatchFaults(watch_);
}

FaultReportScope::~FaultReportScope() { platform::UnwatchFaults(watch_); }

}  // namespace kavrel::kernel
