// The system area's command handlers: files and folders
// (file_commands.cpp), profiles and the registry (settings_commands.cpp),
// the program-manager groups (group_commands.cpp) and printing
// (printer_commands.cpp).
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

// ---- printing ------------------------------------------------------------
void CmdPrinterOpen(ParFile& par);
void CmdPrinterClose(ParFile& par);
void CmdPrinterPage(ParFile& par);
void CmdPrinterColor(ParFile& par);
void CmdPrinterFont(ParFile& par);
void CmdPrinterLine(ParFile& par);
void CmdPrinterRect(ParFile& par);
void CmdPrinterBox(ParFile& par);
void CmdPrinterPlot(ParFile& par);
void CmdPrinterPrint(ParFile& par);
void CmdPrinterText(ParFile& par);
void CmdPrinterAppend(ParFile& par);
void CmdPrinterFlush(ParFile& par);
void CmdPrinterCopy(ParFile& par);
void CmdPrinterSize(ParFile& par);

}  // namespace kavrel::system
