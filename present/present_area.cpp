// The presentation area's registration: the table of its command handlers
// by the names the command table spells, and the window hooks it installs
// in the kernel (window records, the flush at the end of a run, the window
// functions of expressions).
#include "present/present_area.h"

#include <cassert>

#include "kernel/commands.h"
#include "kernel/hooks.h"
#include "present/cursors.h"
#include "present/frame_player.h"
#include "present/menus.h"
#include "present/page_animations.h"
#include "present/present_commands.h"
#include "present/window.h"

namespace kavrel::present {

namespace {

// The kernel reaches this area through pointers handed over once: RegisterPresentArea passes it
// this table, which pairs each command name with its handler, and then a set of window hooks. A
// name must be spelled as the command table has it, spaces included, and may appear only once;
// otherwise registration reports false and a debug build stops at the assertion. A new command
// therefore needs its handler declared, a row here and a name the command table knows.
constexpr kernel::CommandHandler kPresentCommands[] = {
    {"PAGE CLOSE", CmdPageClose},
    {"PAGE HIDE", CmdPageHide},
    {"PAGE MAX", CmdPageMax},
    {"PAGE MODE", CmdPageMode},
    {"PAGE NORM", CmdPageNorm},
    {"PAGE OPEN", CmdPageOpen},
    {"PAGE POS", CmdPagePos},
    {"PAGE SET", CmdPageSet},
    {"PAGE SHOW", CmdPageShow},
    {"PAGE SIZE", CmdPageSize},
    {"FRAME ANI", CmdFrameAni},
    {"FRAME BACKGROUND", CmdFrameBackground},
    {"FRAME BLOCK", CmdFrameBlock},
    {"FRAME CLOSE", CmdFrameClose},
    {"FRAME COPY", CmdFrameCopy},
    {"FRAME DISCARD", CmdFrameDiscard},
    {"FRAME INIT", CmdFrameInit},
    {"FRAME LOAD", CmdFrameLoad},
    {"FRAME LOOP", CmdFrameLoop},
    {"FRAME RECT", CmdFrameRect},
    {"FRAME SHOW", CmdFrameShow},
    {"FRAME START", CmdFrameStart},
    {"ANI", CmdAni},
    {"CURSOR", CmdCursor},
    {"DEFCURSOR", CmdDefCursor},
    {"GE", CmdGe},
    {"XCURSOR", CmdXCursor},
    {"MENU", CmdMenu},
    {"MBAR SHOW", CmdMbarShow},
    {"MBAR HIDE", CmdMbarHide},
    {"BLACK", CmdBlack},
    {"CENTER", CmdCenter},
    {"CLIP", CmdClip},
    {"COLOR", CmdColor},
    {"CUT", CmdCut},
    {"FADE", CmdFade},
    {"FLUSH", CmdFlush},
    {"FRECT", CmdFRect},
    {"FULLSCREEN", CmdFullscreen},
    {"LINE", CmdLine},
    {"MOUSE", CmdMouse},
    {"PAINT", CmdPaint},
    {"PASTE", CmdPaste},
    {"PIC", CmdPic},
    {"PLOT", CmdPlot},
    {"PSAVE", CmdPSave},
    {"RECT", CmdRect},
    {"SCALING", CmdScaling},
    {"SIZE", CmdSize},
    {"SLEEP", CmdSleep},
    {"TIMER", CmdTimer},
    {"TITLE", CmdTitle},
    {"WAIT", CmdWait},
    {"WHITE", CmdWhite},
    {"PRINT", CmdPrint},
    {"SDIM", CmdSdim},
    {"FONT ANTIALIAS", CmdFontAntialias},
    {"FONT CREATE", CmdFontCreate},
    {"FONT DELETE", CmdFontDelete},
    {"FONT FIXED", CmdFontFixed},
    {"FONT LOAD", CmdFontLoad},
    {"FONT SAVE", CmdFontSave},
    {"FONT SET", CmdFontSet},
    {"FONT SYSTEM", CmdFontSystem},
    {"?", CmdTextAppend},
    {"TEXTBOX", CmdTextBox},
    {"TABS", CmdTabs},
    {"MESSAGE", CmdMessage},
    {"FILE OPEN", CmdFileOpen},
    {"FILE SAVE", CmdFileSave},
    {"DATE", CmdDate},
    {"EDIT OPEN", CmdEditOpen},
    {"EDIT SHOW", CmdEditShow},
    {"EDIT HIDE", CmdEditHide},
    {"EDIT CLOSE", CmdEditClose},
    {"EDIT CLEAR", CmdEditClear},
    {"EDIT ENABLE", CmdEditEnable},
    {"EDIT DISABLE", CmdEditDisable},
    {"EDIT CHANGED", CmdEditChanged},
    {"EDIT LINE", CmdEditLine},
    {"EDIT AGET", CmdEditAGet},
    {"EDIT ASET", CmdEditASet},
    {"EDIT BGET", CmdEditBGet},
    {"EDIT BSET", CmdEditBSet},
    {"EDIT COPY", CmdEditCopy},
};

// Hands the kernel three fields of the window record, so that it needs no knowledge of the Window
// type. When the task has no window of that number, out is left untouched, so the result must be
// tested before out is read.
bool WindowAddresses(kernel::Task* task, int32_t number, kernel::WindowAddresses& out) {
  const Window* w = GetWindow(task, number);
  if (!w) return false;
  out.handle = w->handle;
  out.page = w->page;
  out.hots = w->hots;
  return true;
}

// The shutdown hook: animations first, then the menu (hidden when the task
// ends) and the cursors, while the windows still exist.
void StopAnimations(kernel::Task* task) {
  // The hook covers more than its name says: menus and cursors end here too. Anything else kept
  // per task that must be released while the windows exist belongs in this sequence.
  ReleaseAnimations(task);
  ReleasePlayer(task);
  ReleaseMenus(task);
  ReleaseCursors(task);
}

}  // namespace

void RegisterPresentArea() {
  // The call stands outside the assertion because NDEBUG removes the assertion's whole expression,
  // and the commands would then go unregistered. The attribute silences the unused variable
  // warning in such a build.
  [[maybe_unused]] bool registered = kernel::RegisterCommands(kPresentCommands);
  assert(registered && "a present command name the table does not know, or one registered twice");
  // The hooks are installed whatever the registration returned. Designated initializers must
  // follow the order in which the structure declares its members, so a new hook goes in at its
  // declared place.
  kernel::SetWindowHooks({
      .createWindow = CreateWindowRecord,
      .destroyWindow = DestroyWindowRecord,
      .windowHandle = GetWindowHandle,
      .flushWindows = FlushAll,
      .windowAddresses = WindowAddresses,
      .stopAnimations = StopAnimations,
  });
}

}  // namespace kavrel::present
