// The menu commands: MENU builds window 1's menu bar, its popups and their
// items (identifier 100 * popup + item), MBAR SHOW and MBAR HIDE attach and
// detach the bar.  The menus themselves are the window system's
// (platform/menus.h); choosing an item comes back as WM_COMMAND.
#include <cstring>

#include "kernel/errors.h"
#include "kernel/parfile.h"
#include "kernel/task.h"
#include "platform/menus.h"
#include "present/menus.h"
#include "present/present_commands.h"
#include "present/window.h"

namespace kavrel::present {

using kernel::ParFile;
using kernel::Task;
namespace ws = platform;

namespace {

// MENU reports an error when window 1 is absent, whereas MBAR SHOW, MBAR HIDE and ReleaseMenus
// return quietly.
Window& FirstWindow(Task* task) {
  Window* w = GetWindow(task, 1);
  if (!w) base::report_error(base::kError, "Illegal active page %i", 1);
  return *w;
}

// The bar position of popup p: how many popups with smaller numbers exist.
int PopupPosition(const Window& w, int32_t p) {
  // With popups 1, 3 and 7 present, 7 is at position 2. For the absent 5 the result is also 2,
  // which is where it would be inserted.
  int n = 0;
  for (int32_t j = 1; j < p; ++j)
    if (w.popups[j - 1]) ++n;
  return n;
}

void DestroyWholeMenu(Window& w) {
  if (w.menuBar) ws::DestroyMenu(w.menuBar);
  w.menuBar = 0;
  if (w.handle) ws::DrawMenuBar(w.handle);
  w.menuShown = w.menuChanged = 0;
  // A nonzero slot means that the popup exists, both to PopupPosition and to ChangeItem, so the
  // slots must be cleared along with the bar.
  std::memset(w.popups, 0, sizeof w.popups);
}

void AddPopup(Window& w, int32_t p, const char* title) {
  if (!w.menuBar) {
    w.menuBar = ws::CreateMenu();
    if (w.handle) ws::SetMenu(w.handle, w.menuBar);
  }
  const int position = PopupPosition(w, p);
  ws::MenuItem entry;
  if (w.popups[p - 1] && ws::GetMenuItem(w.menuBar, position, entry)) {
    // An existing popup only gets a new title; the entry read back keeps its popup handle and so
    // its items.
    entry.text = title;
    ws::SetMenuItem(w.menuBar, position, entry);
  } else {
    entry = ws::MenuItem{title, 0, ws::CreateMenu(), false, false};
    w.popups[p - 1] = entry.popup;
    ws::InsertMenuItem(w.menuBar, position, entry);
  }
  w.menuChanged = 1;
  if (w.handle) ws::DrawMenuBar(w.handle);
}

void RemovePopup(Window& w, int32_t p) {
  if (w.popups[p - 1]) {
    // The entry leaves the bar before its popup is destroyed, so the bar never refers to a
    // destroyed menu.
    ws::RemoveMenuItem(w.menuBar, PopupPosition(w, p));
    ws::DestroyMenu(w.popups[p - 1]);
    w.popups[p - 1] = 0;
    bool any = false;
    for (uint32_t popup : w.popups) any = any || popup;
    // The bar goes with its last popup; the next AddPopup creates a new one.
    if (!any) {
      ws::DestroyMenu(w.menuBar);
      w.menuBar = 0;
    }
  }
  w.menuChanged = 1;
  if (w.handle) ws::DrawMenuBar(w.handle);
}

// Adds or changes item i of popup p; returns its state (1 greyed, 2 checked).
int32_t ChangeItem(Window& w, int32_t p, int32_t i, const char* text, const int32_t* flags) {
  if (!w.menuBar) base::report_error(base::kWarning, "Missing menu bar");
  const ws::MenuHandle popup = w.popups[p - 1];
  if (!popup) base::report_error(base::kWarning, "Missing corresponding popup-menu");
  if (i < 1 || i > 99) base::report_error(base::kWarning, "menu item position must be in range [1..99]");
  // Item 7 of popup 3 is 307. The limit of 99 keeps the identifiers of one popup clear of the
  // next.
  const uint32_t id = static_cast<uint32_t>(100 * p + i);
  const int count = ws::GetMenuItemCount(popup);
  int position = -1, before = count;
  ws::MenuItem item;
  for (int n = 0; n < count; ++n) {
    ws::MenuItem at;
    ws::GetMenuItem(popup, n, at);
    if (at.id == id) {
      position = n;
      item = at;
      break;
    }
    // Remembers the first item with a larger identifier, which keeps the popup sorted: adding 203
    // to 201 and 205 inserts it at position 1. With none larger, the new item goes last.
    if (at.id > id && before == count) before = n;
  }
  if (position < 0) {
    item = ws::MenuItem{text ? text : "", id, 0, false, false};
    position = before;
    ws::InsertMenuItem(popup, position, item);
  } else if (text) {
    item.text = text;
  }
  if (flags) {
    item.grayed = (*flags & 1) != 0;
    item.checked = (*flags & 2) != 0;
  }
  ws::SetMenuItem(popup, position, item);
  // Given flags are returned unchanged; without them the state is read from the item, 3 when it is
  // both greyed and checked.
  return flags ? *flags : (item.grayed ? 1 : 0) + (item.checked ? 2 : 0);
}

}  // namespace

void ReleaseMenus(Task* task) {
  Window* w = GetWindow(task, 1);
  if (!w || !w->menuBar) return;
  // Detached first, so the window does not hold a bar that is being destroyed.
  if (w->handle) ws::SetMenu(w->handle, 0);
  DestroyWholeMenu(*w);
}

void CmdMenu(ParFile& par) {
  Task* task = par.task();
  Window& w = FirstWindow(task);
  // The arguments decide the action: none destroys the whole menu, a popup number alone removes
  // that popup, a number and a string add or retitle it, and two numbers address an item.
  if (!par.MoreArguments()) {
    DestroyWholeMenu(w);
    return;
  }
  const int32_t p = par.IntArgument();
  const bool more = par.AcceptComma();
  // Must precede every use of p, since the helpers index popups with p - 1.
  if (p < 1 || p > 10) base::report_error(base::kWarning, "Popup-menu position must be in range [1..10]");
  if (!more) {
    RemovePopup(w, p);
    return;
  }
  char text[kernel::kStringBuffer];
  if (par.StringNext() == 1) {
    par.StringArgument(text);
    AddPopup(w, p, text);
    return;
  }
  const int32_t i = par.IntArgument();
  bool hasText = false, hasFlags = false;
  int32_t flags = 0;
  if (par.AcceptComma()) {
    if (par.StringNext() == 1) {
      par.StringArgument(text);
      hasText = true;
      if (par.AcceptComma()) {
        flags = par.IntArgument();
        hasFlags = true;
      }
    } else {
      flags = par.IntArgument();
      hasFlags = true;
    }
  }
  int32_t* state = par.AcceptArrow() ? par.IntRef() : nullptr;
  const int32_t result = ChangeItem(w, p, i, hasText ? text : nullptr, hasFlags ? &flags : nullptr);
  if (state) std::memcpy(state, &result, sizeof result);
}

// Without window 1 there is no bar to show or hide.
void CmdMbarShow(ParFile& par) {
  Window* first = GetWindow(par.task(), 1);
  if (!first) return;
  Window& w = *first;
  // AddPopup and RemovePopup set menuChanged, which lets a bar already shown be attached and drawn
  // again.
  if (!w.menuBar || (w.menuShown && !w.menuChanged)) return;
  if (w.handle) {
    ws::SetMenu(w.handle, w.menuBar);
    ws::DrawMenuBar(w.handle);
  }
  w.menuShown = 1;
  w.menuChanged = 0;
  // Called after the bar is attached, because a menu bar takes its height from the client area.
  FitToPage(w, true);
}

void CmdMbarHide(ParFile& par) {
  Window* first = GetWindow(par.task(), 1);
  if (!first) return;
  Window& w = *first;
  // Asks the window itself and not menuShown, since AddPopup attaches a new bar without setting
  // that field.
  if (!w.handle || !ws::GetMenu(w.handle)) return;
  // Only detaches the bar: menuBar keeps its handle, so MBAR SHOW can attach the same menu again.
  ws::SetMenu(w.handle, 0);
  w.menuShown = w.menuChanged = 0;
  FitToPage(w, true);
}

}  // namespace kavrel::present
