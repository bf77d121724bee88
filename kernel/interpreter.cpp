// The run routine and the statement loop: one line after another, each
// command word recognised and its handler called; script errors shown and
// recovered from (Retry runs the line again, Ignore goes on).  This is the
// one place that catches script errors; parcall is caught only by the run
// routine, and the end signal passes through both.
#include "kernel/interpreter.h"

#include <cstdio>
#include <cstring>

#include "kernel/commands.h"
#include "kernel/errors.h"
#include "kernel/hooks.h"
#include "kernel/kernel_commands.h"
#include "kernel/line_compiler.h"
#include "kernel/task.h"
#include "vars/var_table.h"

namespace kavrel::kernel {

namespace {

// While a PAR file runs, library messages become script errors: an error
// message is fatal, a warning an ordinary error.  The text is used as it is.
int32_t KAVREL_CALL RunMessageHandler(const char* text, int32_t isError) {
  report_error_text(isError ? kFatal : kError, text);
}

class MessageHandlerScope {
 public:
  MessageHandlerScope() : previous_(base::InstallMessageHandler(RunMessageHandler)) {}
  ~MessageHandlerScope() { base::InstallMessageHandler(previous_); }

 private:
  KavrelMessageProc previous_;
};

void SetTaskString(Task* task, const char* name, const char* text) {
  if (!task || !task->vars) return;
  if (char* v = static_cast<char*>(task->vars->FindVarNoErr(name))) {
    size_t cap = vars::StringCapacity(v);
    size_t n = std::strlen(text);
    if (n > cap) n = cap;
    std::memmove(v, text, n);
    v[n] = 0;
  }
}

// The base name of a file for trace lines: no folder, no extension.
void BaseName(const char* path, char* out, size_t size) {
  const char* b = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') b = p + 1;
  size_t n = 0;
  while (b[n] && b[n] != '.' && n + 1 < size) {
    out[n] = b[n];
    ++n;
  }
  out[n] = 0;
}

void Trace(const ParFile& par) {
  char base[256];
  BaseName(par.name(), base, sizeof base);
  const char* l = par.position();
  int n = 0;
  while (n < 200 && l[n] != '\n' && l[n] != '\r' && l[n] != 26 && l[n] != 0) ++n;
  DebugPrint("%s(%d): %.*s", base, par.currentLine(), n, l);
}

// Marks a line whose statement does nothing (an empty word, an ignored
// second word) in the per-line command record.
const Command kNoCommand{"", nullptr};

// The thread's statement count and limit.  The loop finds them once per
// run through Counters(), which is kept out of line so that the address is
// not looked up again for every statement.
struct StatementCounters {
  uint64_t run = 0;
  uint64_t limit = 0;  // the run value that ends the task; 0: none
  void (*action)() = nullptr;
};
thread_local StatementCounters counters;

[[gnu::noinline]] StatementCounters* Counters() { return &counters; }

[[gnu::noinline]] void StatementLimitReached() {
  if (void (*action)() = Counters()->action) action();
  else KavrelErrorHandler();
}

}  // namespace

uint64_t StatementsRun() { return Counters()->run; }
void SetStatementLimit(uint64_t count, void (*onLimit)()) {
  StatementCounters* c = Counters();
  c->limit = count ? c->run + count : 0;
  c->action = count ? onLimit : nullptr;
}

void SetTaskInt(Task* task, const char* name, int32_t value) {
  if (!task || !task->vars) return;
  if (void* v = task->vars->FindVarNoErr(name)) std::memcpy(v, &value, sizeof value);
}

int32_t GetTaskInt(Task* task, const char* name) {
  int32_t value = 0;
  if (task && task->vars)
    if (const void* v = task->vars->FindVarNoErr(name)) std::memcpy(&value, v, sizeof value);
  return value;
}

void SetParNames(ParFile& par) {
  SetTaskString(par.task(), "PAR$", par.name());
  SetTaskString(par.task(), "CALLER$", par.caller() ? par.caller()->name() : "");
}

int32_t StatementLoop(ParFile& par, const char* label, int32_t startLine) {
  if (startLine < 1 || startLine > par.lineCount()) startLine = 1;
  par.GoToLine(startLine);
  if (label && *label) {
    par.LookupLabel(label, true, false);
    par.FreeBlocks();
    if (!par.position()) return 0;
  }
  SetParNames(par);
  Task* task = par.task();
  FaultReportScope faults(par);
  // The thread's counters, found once for the run.
  StatementCounters* const counted = Counters();
  uint64_t& run = counted->run;
  const uint64_t& limit = counted->limit;
  const int32_t* traceLevel = task ? &task->traceLevel : nullptr;
  char word[20];
  for (;;) {
    try {
      // Compiled lines run one after another without going back to the
      // text; the first line without a runner (or past the end) goes on
      // below.  Tracing shows every line, so it takes the path below.
      for (;;) {
        int32_t n = par.currentLine();
        if (n < 1 || n > par.lineCount()) break;
        CompiledLine* line = par.KnownCommand(n);
        if (!line || !line->run || (traceLevel && *traceLevel > 1)) break;
        if (++run == limit) StatementLimitReached();
        line->run(par, *line, n);
        par.SetCurrentLine(par.currentLine() + 1);
      }
      par.GoToLine(par.currentLine());
      if (!par.position()) {
        // Past the last line: an implicit RETURN 0.
        static const char kZero[] = "0\r";
        par.SetPosition(kZero);
        par.ClearReturn();
        try {
          CmdReturn(par);
        } catch (const ErrorDescription& e) {
          ShowScriptError(par, e);
        }
        if (par.returning()) return par.returnValue();
      } else {
        const char* p = par.position();
        while (*p == ' ' || *p == '\t' || *p == 8) ++p;
        par.SetPosition(p);
        char c = *p;
        if (!(c == '\r' || c == '/' || c == ':' || c == ';')) {
          if (++run == limit) StatementLimitReached();
          if (traceLevel && *traceLevel > 1) Trace(par);
          par.ClearReturn();
          // A line's command is recognised once; later runs of the line
          // start at its arguments.
          int32_t n = par.currentLine();
          const Command* cmd;
          CompiledLine* known = par.KnownCommand(n);
          if (known && known->command) {
            cmd = known->command == &kNoCommand ? nullptr : known->command;
            par.SetPosition(known->arguments);
          } else {
            par.ReadWord(word);
            cmd = RecognizeCommand(par, word);
            if (known) {
              *known = CompiledLine{};
              known->command = cmd ? cmd : &kNoCommand;
              known->arguments = par.position();
            }
          }
          if (cmd) {
            if (!cmd->handler) report_error(kError, "Command '%s' is not available yet", cmd->name);
            cmd->handler(par);
            if (par.returning()) return par.returnValue();
            // The first run that succeeds builds the line's compiled form.
            if (known && known->state == CompiledLine::kUntried) CompileLine(par, *known, n);
          }
        }
      }
    } catch (const ErrorDescription& e) {
      if (ShowScriptError(par, e) == Outcome::kRetry) {
        par.GoToLine(par.currentLine());
        continue;
      }
    }
    par.GoToLine(par.currentLine() + 1);
  }
}

int32_t RunPar(ParFile* par, int32_t startLine) {
  if (!par) return 0;
  Task* task = par->task();
  MessageHandlerScope scope;
  // Counts the run while it lasts, so that what arrives through a message
  // loop nested inside one of its statements knows a script is running.
  struct RunCount {
    Task* task;
    explicit RunCount(Task* t) : task(t) {
      if (task) ++task->runsActive;
    }
    ~RunCount() {
      if (task) --task->runsActive;
    }
  } running{task};
  ParFile* file = par;
  char label[20] = "";
  int32_t line = startLine;
  int32_t result = 0;
  for (;;) {
    try {
      result = StatementLoop(*file, label, line);
      break;
    } catch (const parcall& request) {
      ParFile* next = task ? task->currentPar : nullptr;
      if (!next) {
        result = startLine;
        break;
      }
      if (!request.keepEvent) {
        SetTaskInt(task, "EVENT", 0);
        SetTaskInt(task, "BUTTON", 0);
      }
      file = next;
      std::snprintf(label, sizeof label, "%s", request.label);
      line = request.startLine;
    } catch (const ErrorDescription& e) {
      // Only a missing start label of a file entered through CALL or LOAD
      // gets here: it is reported against that file's start line, and the
      // file then runs from there.
      if (!label[0]) throw;
      file->GoToLine(line < 1 || line > file->lineCount() ? 1 : line);
      if (ShowScriptError(*file, e) != Outcome::kRetry) label[0] = 0;
    }
  }
  // What the run drew goes into the windows' update areas.
  if (task && kernel::IsAlive(task))
    if (auto flush = GetWindowHooks().flushWindows) flush(task);
  return result;
}

}  // namespace kavrel::kernel
