// The system area's registration: the table of its command handlers by the
// names the command table spells, the program hook of EXEC and the service
// hook that ends a task's print job at shut-down.
#include "system/system_area.h"

#include <cassert>

#include "kernel/commands.h"
#include "kernel/hooks.h"
#include "kernel/task.h"
#include "system/print_job.h"
#include "system/programs.h"
#include "system/system_commands.h"

namespace kavrel::system {

namespace {

// Connects the system area to the kernel. RegisterSystemArea hands over this table, which pairs
// each command name with its handler, and then sets the hooks that start programs and release a
// task's services. The release hook is ReleasePrintJob, which PRINTER OPEN also calls to clear
// away an earlier job, so both ways of dropping a job share one routine.
constexpr kernel::CommandHandler kSystemCommands[] = {
    {"CDNAME", CmdCdName},
    {"CHDIR", CmdChDir},
    {"DEL", CmdDel},
    {"DIRDIALOG", CmdDirDialog},
    {"DISKFREE", CmdDiskFree},
    {"EXIST", CmdExist},
    {"FATTR", CmdFAttr},
    {"FCOPY", CmdFCopy},
    {"FLEN", CmdFLen},
    {"GROUP ADD", CmdGroupAdd},
    {"GROUP CREATE", CmdGroupCreate},
    {"GROUP DELETE", CmdGroupDelete},
    {"GROUP KILL", CmdGroupKill},
    {"GROUP RELOAD", CmdGroupReload},
    {"GROUP SHOW", CmdGroupShow},
    {"INI IGET", CmdIniIGet},
    {"INI ISET", CmdIniISet},
    {"INI SGET", CmdIniSGet},
    {"INI SSET", CmdIniSSet},
    {"MKDIR", CmdMkDir},
    {"RENAME", CmdRename},
    {"RMDIR", CmdRmDir},
    {"WIN IGET", CmdWinIGet},
    {"WIN SGET", CmdWinSGet},
    {"PRINTER ?", CmdPrinterAppend},     {"PRINTER BOX", CmdPrinterBox},     {"PRINTER CLOSE", CmdPrinterClose},
    {"PRINTER COLOR", CmdPrinterColor},  {"PRINTER COPY", CmdPrinterCopy},   {"PRINTER FLUSH", CmdPrinterFlush},
    {"PRINTER FONT", CmdPrinterFont},    {"PRINTER LINE", CmdPrinterLine},   {"PRINTER OPEN", CmdPrinterOpen},
    {"PRINTER PAGE", CmdPrinterPage},    {"PRINTER PLOT", CmdPrinterPlot},   {"PRINTER PRINT", CmdPrinterPrint},
    {"PRINTER RECT", CmdPrinterRect},    {"PRINTER SIZE", CmdPrinterSize},   {"PRINTER TEXT", CmdPrinterText},
};

}  // namespace

// Accepts a null task and a task without a job, so callers need not check first. Unlike PRINTER
// CLOSE it ignores the outcome of EndPrintJob and reports nothing.
void ReleasePrintJob(kernel::Task* task) {
  if (!task || !task->printJob) return;
  std::unique_ptr<PrintJob> job(task->printJob);
  // Cleared before the job is ended, so the task never points to a job that is being freed.
  task->printJob = nullptr;
  EndPrintJob(*job);
}

void RegisterSystemArea() {
  // The call stays outside the assert because NDEBUG removes the assert's expression, and the
  // commands would then not be registered.
  [[maybe_unused]] bool registered = kernel::RegisterCommands(kSystemCommands);
  assert(registered && "a system command name the table does not know, or one registered twice");
  kernel::SetProgramHooks({.startProgram = StartProgram});
  kernel::SetServiceHooks({.releaseServices = ReleasePrintJob});
}

}  // namespace kavrel::system
