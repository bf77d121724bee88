// The presentation area's command handlers: the page commands
// (page_commands.cpp), the event commands (events.cpp), the animation,
// cursor and menu commands and the window commands (window.cpp).  They reach the command table through the
// registration in present_area.cpp.
#pragma once

#include "kavrel.h"

namespace kavrel::kernel {
class ParFile;
struct Task;
}

namespace kavrel::present {

using kernel::ParFile;

// Starts a sound of FRAME ANI's sound list, asynchronously, after stopping
// any sound that plays.  The sound area installs it; without it a cue that
// names a sound is a script error.
using FrameSoundCue = void (*)(kernel::Task* task, const char* name);
void SetFrameSoundCue(FrameSoundCue cue);

// ---- page commands (page_commands.cpp) --------------------------------------
void CmdPageOpen(ParFile&);
void CmdPageClose(ParFile&);
void CmdPageHide(ParFile&);
void CmdPageMax(ParFile&);
void CmdPageNorm(ParFile&);
void CmdPageMode(ParFile&);
void CmdPagePos(ParFile&);
void CmdPageSet(ParFile&);
void CmdPageShow(ParFile&);
void CmdPageSize(ParFile&);
void CmdCenter(ParFile&);
void CmdPic(ParFile&);
void CmdPSave(ParFile&);
void CmdColor(ParFile&);
void CmdClip(ParFile&);
void CmdLine(ParFile&);
void CmdRect(ParFile&);
void CmdFRect(ParFile&);
void CmdPlot(ParFile&);
void CmdBlack(ParFile&);
void CmdWhite(ParFile&);
void CmdCut(ParFile&);
void CmdPaste(ParFile&);
void CmdPaint(ParFile&);
void CmdFullscreen(ParFile&);
void CmdFade(ParFile&);

// ---- event commands (events.cpp) --------------------------------------------
void CmdTimer(ParFile&);
void CmdWait(ParFile&);
void CmdFlush(ParFile&);
void CmdSleep(ParFile&);
void CmdMouse(ParFile&);

// ---- frame animations (frame_commands.cpp) ----------------------------------
void CmdFrameInit(ParFile&);
void CmdFrameBackground(ParFile&);
void CmdFrameBlock(ParFile&);
void CmdFrameClose(ParFile&);
void CmdFrameDiscard(ParFile&);
void CmdFrameLoad(ParFile&);
void CmdFrameShow(ParFile&);
void CmdFrameCopy(ParFile&);
void CmdFrameStart(ParFile&);
void CmdFrameRect(ParFile&);
void CmdFrameAni(ParFile&);
void CmdFrameLoop(ParFile&);

// ---- page animations (page_animations.cpp) ----------------------------------
void CmdAni(ParFile&);

// ---- cursors (cursor_commands.cpp) and menus (menu_commands.cpp) ---------
void CmdCursor(ParFile&);
void CmdDefCursor(ParFile&);
void CmdGe(ParFile&);
void CmdXCursor(ParFile&);
void CmdMenu(ParFile&);
void CmdMbarShow(ParFile&);
void CmdMbarHide(ParFile&);

// ---- window commands (window.cpp) -------------------------------------------
void CmdScaling(ParFile&);
void CmdSize(ParFile&);
void CmdTitle(ParFile&);

// Text (text_commands.cpp, text_box_commands.cpp).
void CmdPrint(ParFile&);
void CmdSdim(ParFile&);
void CmdFontSet(ParFile&);
void CmdFontSystem(ParFile&);
void CmdFontFixed(ParFile&);
void CmdFontAntialias(ParFile&);
void CmdFontCreate(ParFile&);
void CmdFontDelete(ParFile&);
void CmdFontLoad(ParFile&);
void CmdFontSave(ParFile&);
void CmdTextAppend(ParFile&);  // ?
void CmdTextBox(ParFile&);
void CmdTabs(ParFile&);

// ---- dialogs (dialog_commands.cpp) ------------------------------------------
void CmdMessage(ParFile&);
void CmdFileOpen(ParFile&);
void CmdFileSave(ParFile&);
void CmdDate(ParFile&);

// ---- the edit field (edit_commands.cpp) -------------------------------------
void CmdEditOpen(ParFile&);
void CmdEditShow(ParFile&);
void CmdEditHide(ParFile&);
void CmdEditClose(ParFile&);
void CmdEditClear(ParFile&);
void CmdEditEnable(ParFile&);
void CmdEditDisable(ParFile&);
void CmdEditChanged(ParFile&);
void CmdEditLine(ParFile&);
void CmdEditAGet(ParFile&);
void CmdEditASet(ParFile&);
void CmdEditBGet(ParFile&);
void CmdEditBSet(ParFile&);
void CmdEditCopy(ParFile&);

}  // namespace kavrel::present
