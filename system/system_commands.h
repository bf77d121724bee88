// The command handlers of the system services area (the PRINTER family),
// registered by system_area.cpp.
#pragma once

namespace kavrel::kernel {
class ParFile;
}

namespace kavrel::system {

using kernel::ParFile;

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
