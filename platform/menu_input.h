// How the window system's input functions hand input to the menus first
// (menus.cpp).  Private to platform/: called by window_system.cpp without
// its lock held.
#pragma once

#include <cstdint>

#include "platform/window_types.h"

namespace kavrel::platform {

enum class MenuMouse { kMove, kLeftDown, kLeftUp, kOtherDown, kOtherUp };
// True when a menu took the mouse input (the window must not get it).
bool MenuTakesMouse(MenuMouse kind, Point screen);
// True when a menu took the key (character: what TranslateMessage would make of it).
bool MenuTakesKey(uint32_t virtualKey, bool down, uint32_t character);
// The window is going, or the window system starts from nothing.
void ForgetMenusOf(Handle window);
void ResetMenus();

}  // namespace kavrel::platform
