// The imaging area's registration: the table of its command handlers by
// the names the command table spells.
#include "imaging/imaging_area.h"

#include <cassert>

#include "imaging/imaging_commands.h"
#include "kernel/commands.h"

namespace kavrel::imaging {

namespace {

// Pairs each command name with the handler that runs it and passes the whole table to the kernel
// in one call. The handlers share one signature, taking a ParFile by reference.
constexpr kernel::CommandHandler kImagingCommands[] = {
    {"XSPRITE DISPLAY", CmdXSpriteDisplay},
    {"XSPRITE INFO", CmdXSpriteInfo},
    {"XSPRITE R90", CmdXSpriteR90},
    {"XSPRITE ROTATE", CmdXSpriteRotate},
    {"XSPRITE SIZE", CmdXSpriteSize},
    {"XX HOT", CmdXxHot},
    {"BLOCK", CmdBlock},
    {"COPY", CmdCopy},
    {"EXCHANGE", CmdExchange},
    {"HOT", CmdHot},
    {"HOTBLOCK", CmdHotBlock},
    {"HOTLOAD", CmdHotLoad},
    {"HOTRECT", CmdHotRect},
    {"HOTSAVE", CmdHotSave},
    {"KILLHOT", CmdKillHot},
    {"SPRITE", CmdSprite},
    {"XCSPRITE", CmdXcSprite},
    {"XHOT", CmdXHot},
    {"XKILLHOT", CmdXKillHot},
};

}  // namespace

void RegisterImagingArea() {
  // The call stays outside the assert because a build with NDEBUG drops the assert's expression,
  // and the registration would go with it; maybe_unused covers the variable that is then never
  // read.
  [[maybe_unused]] bool registered = kernel::RegisterCommands(kImagingCommands);
  assert(registered && "an imaging command name the table does not know, or one registered twice");
}

}  // namespace kavrel::imaging
