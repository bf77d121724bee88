// The system area's command handlers: files and folders
// (file_commands.cpp), profiles and the registry (settings_commands.cpp),
// and the program-manager groups (group_commands.cpp).
#pragma once

#include "kernel/parfile.h"

namespace kavrel::system {

using kernel::ParFile;

// ---- files and folders (file_commands.cpp) --------------------------------
void CmdExist(ParFile&);
void CmdFLen(ParFile&);
void CmdFCopy(ParFile&);
void CmdRename(ParFile&);
void CmdDel(ParFile&);
void CmdFAttr(ParFile&);
void CmdMkDir(ParFile&);
void CmdRmDir(ParFile&);
void CmdChDir(ParFile&);
void CmdDiskFree(ParFile&);
void CmdCdName(ParFile&);
void CmdDirDialog(ParFile&);  // dirdialog_command.cpp

// ---- profiles and the registry (settings_commands.cpp) --------------------
void CmdIniIGet(ParFile&);
void CmdIniSGet(ParFile&);
void CmdIniISet(ParFile&);
void CmdIniSSet(ParFile&);
void CmdWinIGet(ParFile&);
void CmdWinSGet(ParFile&);

// ---- program-manager groups (group_commands.cpp) --------------------------
void CmdGroupAdd(ParFile&);
void CmdGroupCreate(ParFile&);
void CmdGroupDelete(ParFile&);
void CmdGroupKill(ParFile&);
void CmdGroupReload(ParFile&);
void CmdGroupShow(ParFile&);

}  // namespace kavrel::system
