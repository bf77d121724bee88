// The imaging area's command handlers: the blit commands
// (blit_commands.cpp) and the hot-region commands (hot_commands.cpp).  They
// reach the command table through the registration in imaging_area.cpp.
#pragma once

namespace kavrel::kernel {
class ParFile;
}

namespace kavrel::imaging {

using kernel::ParFile;

// ---- blit commands (blit_commands.cpp) --------------------------------------
void CmdCopy(ParFile&);
void CmdExchange(ParFile&);
void CmdSprite(ParFile&);
void CmdXcSprite(ParFile&);
void CmdXSpriteDisplay(ParFile&);
void CmdXSpriteR90(ParFile&);
void CmdXSpriteRotate(ParFile&);
void CmdXSpriteInfo(ParFile&);
void CmdXSpriteSize(ParFile&);

// ---- hot regions (hot_commands.cpp) -----------------------------------------
void CmdHot(ParFile&);
void CmdXHot(ParFile&);
void CmdHotBlock(ParFile&);
void CmdHotSave(ParFile&);
void CmdHotLoad(ParFile&);
void CmdHotRect(ParFile&);
void CmdKillHot(ParFile&);
void CmdXKillHot(ParFile&);
void CmdBlock(ParFile&);
void CmdXxHot(ParFile&);

}  // namespace kavrel::imaging
