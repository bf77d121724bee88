// The system area's registration: the table of its command handlers by the
// names the command table spells, and the program hook of EXEC.
#include "system/system_area.h"

#include <cassert>

#include "kernel/commands.h"
#include "kernel/hooks.h"
#include "system/programs.h"
#include "system/system_commands.h"

namespace kavrel::system {

namespace {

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
};

}  // namespace

void RegisterSystemArea() {
  [[maybe_unused]] bool registered = kernel::RegisterCommands(kSystemCommands);
  assert(registered && "a system command name the table does not know, or one registered twice");
  kernel::SetProgramHooks({.startProgram = StartProgram});
}

}  // namespace kavrel::system
