// Menus: the menu objects, the bars of windows, their drawing and the
// tracking of a menu in use by mouse and keyboard.
//
// One mutex guards the menus.  It is taken after the window system's lock
// (the compositors draw bars from inside VisitVisibleWindows), so nothing
// here calls a window-system function while holding it: the geometry of a
// window is read first, the messages are posted after.
#include "platform/menus.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "platform/menu_font.h"
#include "platform/menu_input.h"
#include "platform/window_backend.h"
#include "platform/window_system.h"

namespace kavrel::platform {

namespace {

// Look of the menus.
constexpr uint32_t kFace = 0xF0F0F0, kText = 0x000000, kGreyText = 0x8C8C8C, kHighlight = 0x2A5BA8,
                   kHighlightText = 0xFFFFFF, kGreyHighlightText = 0xB8C4D8, kBorder = 0x707070,
                   kSeparator = 0xB4B4B4;
constexpr int kBarStart = 2, kBarPadding = 6;        // bar: first entry's left edge, room either side of a title
constexpr int kItemHeight = 17, kSeparatorHeight = 7;
constexpr int kCheckColumn = 18, kRightPadding = 14, kMinPopupWidth = 72;

struct Menu {
  // A popup is held by its handle, not by pointer, so every use looks it up again with Find and a
  // destroyed one comes back as null.
  std::vector<MenuItem> items;
};

// A menu in use: the window, its bar entry, the open popup and its item.
struct Tracking {
  // 0 means that no menu is in use; the other fields count only while this is set.
  Handle window = 0;
  int entry = -1;      // bar entry selected, -1: none
  bool open = false;   // its popup is shown
  int item = -1;       // item highlighted in the popup, -1: none
  Rect popup;          // the popup on the screen
};

struct State {
  std::map<MenuHandle, Menu> menus;
  std::map<Handle, MenuHandle> bars;
  MenuHandle next = 0x4000;
  Tracking tracking;
  bool altAlone = false;  // Alt went down and no other key since
};

// Not recursive: M(), Find and the helpers that touch the state expect it held, while GetMenu,
// SetMenu and the other public functions take it themselves and must not be called under it.
std::mutex menuLock;
State& M() {
  static State state;
  return state;
}

// The pointer leads into the map. Adding other menus leaves it valid, erasing its menu does not,
// so it must not outlive the lock.
Menu* Find(MenuHandle h) {
  auto it = M().menus.find(h);
  return it == M().menus.end() ? nullptr : &it->second;
}

void DestroyLocked(MenuHandle h) {
  auto it = M().menus.find(h);
  if (it == M().menus.end()) return;
  // The popup handles are copied first because the erase below frees the items. Erasing before
  // descending also ends the recursion when a menu contains itself: the second visit finds nothing
  // and returns.
  std::vector<MenuHandle> popups;
  for (const MenuItem& i : it->second.items)
    if (i.popup) popups.push_back(i.popup);
  M().menus.erase(it);
  for (MenuHandle p : popups) DestroyLocked(p);
}

bool IsSeparator(const MenuItem& i) { return i.text.empty() && !i.popup; }
// An item with a popup passes this test and can be highlighted; ChooseLocked turns it down
// separately.
bool Selectable(const MenuItem& i) { return !IsSeparator(i) && !i.grayed; }

// The mnemonic of a text: the character after a single '&', else the first one.
char Mnemonic(const std::string& text) {
  // "E&xit" gives 'X'. "A&&B" has its pair skipped and falls through to the first character, 'A'.
  // The result is upper case because MenuTakesKey compares it with an upper-cased key.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
  }
  return text.empty() ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
}

int EntryWidth(const MenuItem& i) { return MenuTextWidth(i.text) + 2 * kBarPadding; }

// The bar entry at x (from the band's left edge), -1 for none.
int EntryAt(const Menu& bar, int x) {
  // Entries are half-open ranges laid side by side. Titles 30 and 40 pixels wide take 42 and 52
  // with padding, so x 2 to 43 is entry 0, 44 to 95 is entry 1, and x 1 is none.
  int left = kBarStart;
  for (size_t n = 0; n < bar.items.size(); ++n) {
    int w = EntryWidth(bar.items[n]);
    if (x >= left && x < left + w) return static_cast<int>(n);
    left += w;
  }
  return -1;
}

int EntryLeft(const Menu& bar, int entry) {
  // Sums the same widths from the same start as EntryAt and MenuBarPixels; the three must agree,
  // or popups and clicks would miss the drawn titles.
  int left = kBarStart;
  for (int n = 0; n < entry && n < static_cast<int>(bar.items.size()); ++n) left += EntryWidth(bar.items[n]);
  return left;
}

int ItemHeight(const MenuItem& i) { return IsSeparator(i) ? kSeparatorHeight : kItemHeight; }

Rect PopupSize(const Menu& popup) {
  // The 4 is two rows of margin above the items and two below. Three items and a separator give 4
  // + 51 + 7 = 62; a 40-pixel text gives 18 + 40 + 14 = 72, just the minimum width.
  int w = kMinPopupWidth, h = 4;
  for (const MenuItem& i : popup.items) {
    w = std::max(w, kCheckColumn + MenuTextWidth(i.text) + kRightPadding);
    h += ItemHeight(i);
  }
  return Rect{0, 0, w, h};
}

// The popup's item at y (from the popup's top), -1 for none.
int ItemAt(const Menu& popup, int y) {
  // Starts below the upper margin, where OpenPopupPixels also starts, so y 0 and 1 hit no item.
  int top = 2;
  for (size_t n = 0; n < popup.items.size(); ++n) {
    int h = ItemHeight(popup.items[n]);
    if (y >= top && y < top + h) return static_cast<int>(n);
    top += h;
  }
  return -1;
}

Menu* BarOf(Handle window) {
  auto it = M().bars.find(window);
  // Null covers both a window without a bar and a bar whose menu is gone.
  return it == M().bars.end() ? nullptr : Find(it->second);
}

Menu* OpenPopupLocked() {
  // Everything is checked anew on each call, because items and menus can be changed by other calls
  // between two inputs. Callers take null as "no popup is open".
  const Tracking& t = M().tracking;
  Menu* bar = t.window ? BarOf(t.window) : nullptr;
  if (!bar || !t.open || t.entry < 0 || t.entry >= static_cast<int>(bar->items.size())) return nullptr;
  return Find(bar->items[static_cast<size_t>(t.entry)].popup);
}

// Where the menu band of a window is on the screen.
struct Band {
  Handle window = 0;
  Rect rect;
};

bool BandOf(Handle window, Band& band) {
  // GetMenu takes menuLock and the calls below enter the window system, so this runs before the
  // lock is taken.
  if (!window || !GetMenu(window)) return false;
  Point origin{0, 0};
  Rect client;
  if (!ClientToScreen(window, origin) || !GetClientRect(window, client)) return false;
  band.window = window;
  // The band lies directly above the client area: with the client origin at (100, 80), a client
  // width of 300 and a menu height of 20 it is 100, 60 to 400, 80.
  band.rect = Rect{origin.x, origin.y - Metrics().menu, origin.x + client.Width(), origin.y};
  return true;
}

Handle TopLevelOf(Handle h) {
  while (Handle p = GetParent(h)) h = p;
  return h;
}

void Changed(Handle window) {
  // Must be called without menuLock: a repaint may draw the bar, which takes that lock.
  if (WindowBackend* b = ActiveWindowBackend(); b && window) b->WindowChanged(window);
}

// Opens bar entry n of the tracked window's bar (under the lock).
void OpenEntry(const Band& band, int entry, bool selectFirst) {
  Tracking& t = M().tracking;
  Menu* bar = BarOf(t.window);
  // The entry is set before the checks, so a title without a usable popup is still highlighted
  // while nothing is open.
  t.entry = entry;
  t.item = -1;
  t.open = false;
  if (!bar || entry < 0 || entry >= static_cast<int>(bar->items.size())) return;
  Menu* popup = Find(bar->items[static_cast<size_t>(entry)].popup);
  if (!popup || popup->items.empty()) return;
  // The size is measured here and kept in t.popup, which hit testing and drawing then use. The
  // popup hangs from the band's bottom edge, flush with its title.
  Rect size = PopupSize(*popup);
  int left = band.rect.left + EntryLeft(*bar, entry);
  t.popup = Rect{left, band.rect.bottom, left + size.Width(), band.rect.bottom + size.Height()};
  t.open = true;
  if (selectFirst)
    for (size_t n = 0; n < popup->items.size(); ++n)
      if (Selectable(popup->items[n])) {
        t.item = static_cast<int>(n);
        break;
      }
}

// The next selectable item from the highlighted one in direction step.
void StepItem(int step) {
  Tracking& t = M().tracking;
  Menu* popup = OpenPopupLocked();
  if (!popup) return;
  const int count = static_cast<int>(popup->items.size());
  // With nothing highlighted the start lies just outside the list, so the first step down tries
  // item 0 and the first step up tries the last one.
  int n = t.item < 0 ? (step > 0 ? -1 : count) : t.item;
  for (int tries = 0; tries < count; ++tries) {
    // Adding count keeps the dividend from going negative: of 4 items, up from 0 gives (0 - 1 + 4)
    // % 4 = 3. The loop tries each item once, so a popup with nothing selectable ends with the
    // highlight unchanged.
    n = (n + step + count) % count;
    if (Selectable(popup->items[static_cast<size_t>(n)])) {
      t.item = n;
      return;
    }
  }
}

// What an input step decided, acted on after the lock is released.
struct Outcome {
  bool taken = false;
  Handle changed = 0;
  Handle commandWindow = 0;
  uint32_t command = 0;
};

void EndLocked(Outcome& o) {
  // The window is saved before the reset clears it, since Act needs it to repaint the bar without
  // its highlight.
  o.changed = M().tracking.window;
  M().tracking = Tracking{};
}

// Chooses the highlighted item when it can be chosen.
void ChooseLocked(Outcome& o) {
  Tracking& t = M().tracking;
  Menu* popup = OpenPopupLocked();
  if (!popup || t.item < 0 || t.item >= static_cast<int>(popup->items.size())) return;
  const MenuItem& item = popup->items[static_cast<size_t>(t.item)];
  // A refused choice leaves the menu in use, with its popup still open.
  if (!Selectable(item) || item.popup) return;
  // Window and id are copied out before EndLocked, which resets the tracking that t refers to.
  o.commandWindow = t.window;
  o.command = item.id;
  EndLocked(o);
}

void Act(const Outcome& o) {
  // Runs after the lock is released, as both calls enter the window system. A zero window means
  // there is nothing to do.
  if (o.changed) Changed(o.changed);
  if (o.commandWindow) PostMessage(o.commandWindow, kWmCommand, MakeWParam(o.command, 0), 0);
}

void Fill(std::vector<uint32_t>& px, int pitch, const Rect& r, uint32_t rgb) {
  // Right and bottom are exclusive and nothing is clipped: the caller must pass a rectangle inside
  // the buffer.
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) px[static_cast<size_t>(y) * pitch + x] = rgb;
}

// A check mark of 7 by 6 pixels with its top-left at (x, y).
void DrawCheck(std::vector<uint32_t>& px, int pitch, int height, int x, int y, uint32_t rgb) {
  // Each column is two pixels high. Column 0 covers rows 3 and 4, column 2 reaches the lowest
  // rows, 5 and 6, and column 6 ends at rows 1 and 2.
  static constexpr int kRows[7] = {3, 4, 5, 4, 3, 2, 1};  // the tick's top row per column
  for (int c = 0; c < 7; ++c)
    for (int r = kRows[c]; r < kRows[c] + 2; ++r)
      if (y + r < height) px[static_cast<size_t>(y + r) * pitch + x + c] = rgb;
}

}  // namespace

// ---------------------------------------------------------------------------
// Menu objects
// ---------------------------------------------------------------------------

MenuHandle CreateMenu() {
  std::lock_guard guard(menuLock);
  MenuHandle h = M().next++;
  M().menus.emplace(h, Menu{});
  return h;
}

bool DestroyMenu(MenuHandle menu) {
  // The windows are collected under the lock and detached after it, because SetMenu takes the lock
  // itself.
  std::vector<Handle> losing;
  Outcome o;
  {
    std::lock_guard guard(menuLock);
    if (!Find(menu)) return false;
    for (auto& [window, bar] : M().bars)
      if (bar == menu) losing.push_back(window);
    // Tracking ends here, before SetMenu runs, and its repaint is kept in o until the menu is
    // gone.
    if (std::find(losing.begin(), losing.end(), M().tracking.window) != losing.end()) EndLocked(o);
  }
  for (Handle w : losing) SetMenu(w, 0);
  {
    std::lock_guard guard(menuLock);
    DestroyLocked(menu);
    // The destroyed menu may have been the open popup of another bar. The tracked entry then stays
    // selected with nothing shown.
    if (M().tracking.window && !OpenPopupLocked()) M().tracking.open = false;
  }
  Act(o);
  return true;
}

bool IsMenu(MenuHandle menu) {
  std::lock_guard guard(menuLock);
  return Find(menu) != nullptr;
}

int GetMenuItemCount(MenuHandle menu) {
  std::lock_guard guard(menuLock);
  Menu* m = Find(menu);
  // -1 tells an unknown menu from an empty one, which gives 0.
  return m ? static_cast<int>(m->items.size()) : -1;
}

bool InsertMenuItem(MenuHandle menu, int position, const MenuItem& item) {
  std::lock_guard guard(menuLock);
  Menu* m = Find(menu);
  if (!m) return false;
  // Any position outside the list means append: with 3 items, -1 and 9 both become 3.
  if (position < 0 || position > static_cast<int>(m->items.size())) position = static_cast<int>(m->items.size());
  m->items.insert(m->items.begin() + position, item);
  return true;
}

bool GetMenuItem(MenuHandle menu, int position, MenuItem& item) {
  std::lock_guard guard(menuLock);
  Menu* m = Find(menu);
  if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return false;
  item = m->items[static_cast<size_t>(position)];
  return true;
}

bool SetMenuItem(MenuHandle menu, int position, const MenuItem& item) {
  std::lock_guard guard(menuLock);
  Menu* m = Find(menu);
  if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return false;
  // The popup of the replaced item is not destroyed; its handle stays valid for the caller.
  // Nothing is repainted here either.
  m->items[static_cast<size_t>(position)] = item;
  return true;
}

bool RemoveMenuItem(MenuHandle menu, int position) {
  std::lock_guard guard(menuLock);
  Menu* m = Find(menu);
  if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return false;
  // Only the item goes: a popup it named remains a menu of its own until it is destroyed.
  m->items.erase(m->items.begin() + position);
  // A tracked bar that lost the entry in use stops being used.
  if (M().tracking.window && !OpenPopupLocked()) M().tracking.open = false;
  return true;
}

bool SetMenu(Handle window, MenuHandle bar) {
  if (!IsWindow(window)) return false;
  Outcome o;
  {
    std::lock_guard guard(menuLock);
    // An unknown handle is refused before anything changes; 0 is the way to take the bar off. The
    // former bar's menu is kept.
    if (bar && !Find(bar)) return false;
    if (bar) M().bars[window] = bar;
    else M().bars.erase(window);
    // Any menu use in this window ends, even when the same bar is set again, since the selected
    // entry belonged to the earlier state.
    if (M().tracking.window == window) EndLocked(o);
  }
  // Showing or hiding the band is a window-system call, so it waits until the lock is released.
  SetMenuBarShown(window, bar != 0);
  Act(o);
  return true;
}

MenuHandle GetMenu(Handle window) {
  std::lock_guard guard(menuLock);
  auto it = M().bars.find(window);
  return it == M().bars.end() ? 0 : it->second;
}

bool DrawMenuBar(Handle window) {
  if (!GetMenu(window)) return false;
  // Only asks the backend for a repaint. The item functions do not, so a change to a bar's items
  // needs this call to be shown.
  Changed(window);
  return true;
}

void ForgetMenusOf(Handle window) {
  std::lock_guard guard(menuLock);
  // A window takes its bar with it, as the classic window system does.
  if (auto it = M().bars.find(window); it != M().bars.end()) {
    // The handle is copied because erasing the map entry invalidates the iterator.
    MenuHandle bar = it->second;
    M().bars.erase(it);
    DestroyLocked(bar);
  }
  if (M().tracking.window == window) M().tracking = Tracking{};
}

void ResetMenus() {
  std::lock_guard guard(menuLock);
  // The handle counter starts over as well, so handles from before the reset must not be used
  // again.
  M() = State{};
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

bool MenuBarPixels(Handle window, int width, std::vector<uint32_t>& pixels) {
  std::lock_guard guard(menuLock);
  Menu* bar = BarOf(window);
  if (!bar || width <= 0) return false;
  const int height = Metrics().menu;
  pixels.assign(static_cast<size_t>(width) * height, kFace);
  Fill(pixels, width, Rect{0, height - 1, width, height}, kSeparator);
  const Tracking& t = M().tracking;
  int left = kBarStart;
  for (size_t n = 0; n < bar->items.size(); ++n) {
    const MenuItem& i = bar->items[n];
    const int w = EntryWidth(i);
    // Depends on the selected entry, not on an open popup, so a bar entered with Alt alone shows
    // its first title lit.
    const bool lit = t.window == window && t.entry == static_cast<int>(n);
    // The right edge is cut to the band because Fill does not clip; DrawMenuText clips by itself.
    // A title starting beyond the band gives an empty rectangle.
    if (lit) Fill(pixels, width, Rect{left, 1, std::min(left + w, width), height - 2}, kHighlight);
    uint32_t ink = lit ? (i.grayed ? kGreyHighlightText : kHighlightText) : (i.grayed ? kGreyText : kText);
    DrawMenuText(pixels.data(), width, width, height, left + kBarPadding, (height - MenuFontHeight()) / 2, i.text,
                 ink);
    left += w;
  }
  return true;
}

bool OpenPopupPixels(Rect& screen, std::vector<uint32_t>& pixels) {
  std::lock_guard guard(menuLock);
  Menu* popup = OpenPopupLocked();
  if (!popup) return false;
  const Tracking& t = M().tracking;
  screen = t.popup;
  const int w = screen.Width(), h = screen.Height();
  // The whole popup is filled with the border colour and the face laid one pixel inside it, which
  // leaves the frame.
  pixels.assign(static_cast<size_t>(w) * h, kBorder);
  Fill(pixels, w, Rect{1, 1, w - 1, h - 1}, kFace);
  int top = 2;
  for (size_t n = 0; n < popup->items.size(); ++n) {
    const MenuItem& i = popup->items[n];
    const int ih = ItemHeight(i);
    if (IsSeparator(i)) {
      // The line sits in the middle of the separator's 7 rows: 7 / 2 puts it on the fourth.
      Fill(pixels, w, Rect{4, top + ih / 2, w - 4, top + ih / 2 + 1}, kSeparator);
    } else {
      const bool lit = t.item == static_cast<int>(n);
      if (lit) Fill(pixels, w, Rect{2, top, w - 2, top + ih}, kHighlight);
      uint32_t ink = lit ? (i.grayed ? kGreyHighlightText : kHighlightText) : (i.grayed ? kGreyText : kText);
      const int textTop = top + (ih - MenuFontHeight()) / 2;
      // For a 17-row item the mark's origin is 4 rows down, (17 - 8) / 2, and its columns 6 to 12
      // stay within the check column.
      if (i.checked) DrawCheck(pixels, w, h, 6, top + (ih - 8) / 2, ink);
      DrawMenuText(pixels.data(), w, w, h, kCheckColumn, textTop, i.text, ink);
    }
    top += ih;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Use by mouse and keyboard
// ---------------------------------------------------------------------------

bool MenuTakesMouse(MenuMouse kind, Point p) {
  Handle window;
  {
    std::lock_guard guard(menuLock);
    window = M().tracking.window;
    // With no menu in use only a left press can start one, so other mouse input leaves here before
    // any window lookup.
    if (!window && (kind != MenuMouse::kLeftDown || M().bars.empty())) return false;
  }
  // A window already tracked is kept wherever the pointer is, so its menu receives the mouse input
  // outside the window too.
  if (!window) window = TopLevelOf(WindowFromPoint(p));
  Band band;
  if (!BandOf(window, band)) return false;
  Outcome o;
  {
    std::lock_guard guard(menuLock);
    Tracking& t = M().tracking;
    // Looked up again because the lock was released while the geometry was read, and the bar may
    // have gone meanwhile.
    Menu* bar = BarOf(window);
    if (!bar) return false;
    const int entry = band.rect.Contains(p) ? EntryAt(*bar, p.x - band.rect.left) : -1;
    if (!t.window) {
      if (!band.rect.Contains(p)) return false;
      // A press on the band beside the titles is taken too, but opens nothing.
      o.taken = true;
      if (entry >= 0) {
        t.window = window;
        OpenEntry(band, entry, false);
        o.changed = window;
      }
    } else {
      o.taken = true;
      o.changed = window;
      Menu* popup = OpenPopupLocked();
      const bool inPopup = popup && t.popup.Contains(p);
      const int item = inPopup ? ItemAt(*popup, p.y - t.popup.top) : -1;
      switch (kind) {
        case MenuMouse::kMove:
          // Moving to another title switches popups. Comparing with t.entry avoids reopening the
          // current one on every move.
          if (entry >= 0 && entry != t.entry) OpenEntry(band, entry, false);
          else if (inPopup) t.item = item >= 0 && !IsSeparator(popup->items[static_cast<size_t>(item)]) ? item : -1;
          else if (popup) t.item = -1;
          break;
        case MenuMouse::kLeftDown:
          // A press on the title whose popup is open closes the menu, and one on another title
          // switches to it. A press outside band and popup ends the use and is still kept from the
          // window.
          if (entry >= 0 && entry == t.entry && t.open) EndLocked(o);
          else if (entry >= 0) OpenEntry(band, entry, false);
          else if (!inPopup && !band.rect.Contains(p)) EndLocked(o);
          break;
        case MenuMouse::kLeftUp:
          if (inPopup) {
            // The item comes from the release point, so pressing a title, dragging down and
            // letting go chooses. A release on the title itself falls through and leaves the popup
            // open.
            t.item = item;
            ChooseLocked(o);
          }
          break;
        case MenuMouse::kOtherDown:
          if (!inPopup && entry < 0) EndLocked(o);
          break;
        case MenuMouse::kOtherUp: break;
      }
    }
  }
  Act(o);
  return o.taken;
}

bool MenuTakesKey(uint32_t vk, bool down, uint32_t character) {
  Handle window;
  {
    std::lock_guard guard(menuLock);
    window = M().tracking.window;
    // Without any bar every key goes straight to its window.
    if (M().bars.empty()) return false;
  }
  if (!window) window = GetActiveWindow();
  Band band;
  if (!BandOf(window, band)) return false;
  Outcome o;
  {
    std::lock_guard guard(menuLock);
    Tracking& t = M().tracking;
    Menu* bar = BarOf(window);
    if (!bar || bar->items.empty()) return false;
    const int entries = static_cast<int>(bar->items.size());
    // Virtual keys of letters equal their capitals, so a typed 'f' and a bare 0x46 both become
    // 'F', the form Mnemonic returns.
    char key = static_cast<char>(std::toupper(static_cast<unsigned char>(character ? character : vk)));
    if (vk == kVkMenu) {
      if (down) {
        // Alt acts on release, and only if no other key came between: the branches below clear the
        // flag, so letting go of Alt after Alt+F does not toggle the menu.
        M().altAlone = true;
      } else if (M().altAlone) {
        M().altAlone = false;
        if (t.window) {
          EndLocked(o);
        } else {
          // Selects the first title without a popup; arrows, Return or a mnemonic open one from
          // there.
          t.window = window;
          t.entry = 0;
          o.changed = window;
        }
      }
      o.taken = true;
    } else if (!t.window) {
      M().altAlone = false;
      // Alt with a mnemonic opens that entry; other keys are the window's.
      if (down && InputKeyDown(kVkMenu) && std::isalnum(static_cast<unsigned char>(key))) {
        for (int n = 0; n < entries; ++n)
          if (Mnemonic(bar->items[static_cast<size_t>(n)].text) == key) {
            // Set before OpenEntry, which finds the bar through the tracked window. The first
            // matching title wins; without a match the key stays the window's.
            t.window = window;
            OpenEntry(band, n, true);
            o.changed = window;
            o.taken = true;
            break;
          }
      }
    } else {
      M().altAlone = false;
      // While a menu is in use its window gets no keys, not even those that do nothing here.
      o.taken = true;
      o.changed = window;
      // Tells whether a popup was open before this key; the branches below rely on that after
      // OpenEntry has changed the state.
      Menu* popup = OpenPopupLocked();
      if (!down) {
        // Key ups go nowhere while the menu is in use.
      } else if (vk == kVkEscape) {
        // The first Escape closes the popup and keeps the title selected, the second leaves the
        // menu.
        if (t.open) {
          t.open = false;
          t.item = -1;
        } else {
          EndLocked(o);
        }
      } else if (vk == kVkLeft || vk == kVkRight) {
        // Going left adds entries - 1 to stay non-negative: of 3 entries, left from 0 gives 2 and
        // right from 2 gives 0.
        const int next = ((t.entry < 0 ? 0 : t.entry) + (vk == kVkLeft ? entries - 1 : 1)) % entries;
        if (t.open) OpenEntry(band, next, true);
        else t.entry = next;
      } else if (vk == kVkDown || vk == kVkUp) {
        if (!popup) OpenEntry(band, t.entry < 0 ? 0 : t.entry, vk == kVkDown);
        // Down on a closed entry has already selected the first item, so stepping again would skip
        // it. Up opens with nothing selected and then steps to the last item.
        if (OpenPopupLocked() && (popup || vk == kVkUp)) StepItem(vk == kVkDown ? 1 : -1);
      } else if (vk == kVkReturn) {
        if (!popup) OpenEntry(band, t.entry < 0 ? 0 : t.entry, true);
        else ChooseLocked(o);
      } else if (std::isalnum(static_cast<unsigned char>(key))) {
        if (popup) {
          for (size_t n = 0; n < popup->items.size(); ++n)
            if (!IsSeparator(popup->items[n]) && Mnemonic(popup->items[n].text) == key) {
              // A grey item or one with a popup is highlighted but not chosen, because
              // ChooseLocked refuses it.
              t.item = static_cast<int>(n);
              ChooseLocked(o);
              break;
            }
        } else {
          // With no popup open, letters and digits pick among the bar's titles instead.
          for (int n = 0; n < entries; ++n)
            if (Mnemonic(bar->items[static_cast<size_t>(n)].text) == key) {
              OpenEntry(band, n, true);
              break;
            }
        }
      }
    }
  }
  Act(o);
  return o.taken;
}

}  // namespace kavrel::platform
