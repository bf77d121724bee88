// The system services area's registration: the table of its command
// handlers by the names the command table spells, and the service hook that
// ends a task's print job at shut-down.
#include "system/system_area.h"

#include <cassert>

#include "kernel/commands.h"
#include "kernel/hooks.h"
#include "kernel/task.h"
#include "system/print_job.h"
#include "system/system_commands.h"

namespace kavrel::system {

namespace {

constexpr kernel::CommandHandler kSystemCommands[] = {
    {"PRINTER ?", CmdPrinterAppend},     {"PRINTER BOX", CmdPrinterBox},     {"PRINTER CLOSE", CmdPrinterClose},
    {"PRINTER COLOR", CmdPrinterColor},  {"PRINTER COPY", CmdPrinterCopy},   {"PRINTER FLUSH", CmdPrinterFlush},
    {"PRINTER FONT", CmdPrinterFont},    {"PRINTER LINE", CmdPrinterLine},   {"PRINTER OPEN", CmdPrinterOpen},
    {"PRINTER PAGE", CmdPrinterPage},    {"PRINTER PLOT", CmdPrinterPlot},   {"PRINTER PRINT", CmdPrinterPrint},
    {"PRINTER RECT", CmdPrinterRect},    {"PRINTER SIZE", CmdPrinterSize},   {"PRINTER TEXT", CmdPrinterText},
};

}  // namespace

void ReleasePrintJob(kernel::Task* task) {
  if (!task || !task->printJob) return;
  std::unique_ptr<PrintJob> job(task->printJob);
  task->printJob = nullptr;
  EndPrintJob(*job);
}

void RegisterSystemArea() {
  [[maybe_unused]] bool registered = kernel::RegisterCommands(kSystemCommands);
  assert(registered && "a system command name the table does not know, or one registered twice");
  kernel::SetServiceHooks({.releaseServices = ReleasePrintJob});
}

}  // namespace kavrel::system
