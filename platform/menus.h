// Menus of the window system: a menu bar of popups on a top-level window,
// and the popups' items with their checks and greying.  Menus are drawn and
// driven by our own code here, the same on every backend: a click on a bar
// entry opens its popup, moving over the bar switches popups, releasing the
// button on an item chooses it; Alt (pressed and released alone) puts the
// keyboard on the bar, where Left and Right move, Down and Enter open,
// Up and Down move in a popup, Enter chooses, Escape closes a popup and then
// leaves the bar; a mnemonic ('&' before a letter in the text, else the
// first letter) opens a bar entry (also with Alt held) or chooses an item.
// Choosing an item that is neither greyed nor a separator posts WM_COMMAND
// with MakeWParam(id, 0) and lParam 0 to the window.  While a menu is in
// use it takes the mouse and the keys: the window gets none of them.
//
// Threads: like the window functions, on the thread of the window.
// Visibility: changes to a shown bar appear when DrawMenuBar is called or
// the menu is next used; menu use is visible at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window_types.h"

namespace kavrel::platform {

using MenuHandle = uint32_t;

struct MenuItem {
  std::string text;      // '&' marks the mnemonic; empty without popup: a separator
  uint32_t id = 0;       // the WM_COMMAND identifier of a popup's item
  MenuHandle popup = 0;  // a bar entry's popup (owned by the menu that holds the entry)
  bool grayed = false;   // shown grey, cannot be chosen
  bool checked = false;  // a check mark before the text
};

// An empty menu (a bar or a popup: the same kind of object).
MenuHandle CreateMenu();
// Destroys the menu and the popups of its entries; a window that shows it
// as its bar loses the bar.  False for an unknown handle.
bool DestroyMenu(MenuHandle menu);
bool IsMenu(MenuHandle menu);
// -1 for an unknown handle.
int GetMenuItemCount(MenuHandle menu);
// Inserts before position (0 first; a position at or past the end, or
// negative, appends).  False for an unknown handle.
bool InsertMenuItem(MenuHandle menu, int position, const MenuItem& item);
bool GetMenuItem(MenuHandle menu, int position, MenuItem& item);
bool SetMenuItem(MenuHandle menu, int position, const MenuItem& item);
// Takes the item out; its popup is not destroyed.
bool RemoveMenuItem(MenuHandle menu, int position);

// Shows bar as the window's menu bar (0: none), which changes the client
// area as SetMenuBarShown does.  False for an invalid window or menu.
bool SetMenu(Handle window, MenuHandle bar);
MenuHandle GetMenu(Handle window);
// Redraws the window's bar after its menus changed.
bool DrawMenuBar(Handle window);

// ---------------------------------------------------------------------------
// For the compositors of the backends
// ---------------------------------------------------------------------------

// The window's bar as width by Metrics().menu pixels (0x00RRGGBB, rows of
// width pixels), the entry in use highlighted.  False when it has none.
// May be called with the window system's lock held (from a visitor of
// VisitVisibleWindows).
bool MenuBarPixels(Handle window, int width, std::vector<uint32_t>& pixels);
// The open popup: its rectangle on the screen and its pixels (rows of its
// width), drawn above every window.  False when no popup is open.
bool OpenPopupPixels(Rect& screen, std::vector<uint32_t>& pixels);

}  // namespace kavrel::platform
