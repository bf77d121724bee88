// Windows: the Window record and its operations, painting, and KavrelProc
// with its message table.  The handlers that make events live in input.cpp.
#include "present/window.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

#include "imaging/hot.h"
#include "kernel/errors.h"
#include "kernel/interpreter.h"
#include "kernel/parfile.h"
#include "kernel/task.h"
#include "platform/menus.h"
#include "platform/platform.h"
#include "present/backdrop.h"
#include "present/animation_slots.h"
#include "present/present_commands.h"
#include "present/scaling.h"
#include "present/text_box.h"
#include "vars/var_table.h"

namespace kavrel::present {

using kernel::Task;
namespace ws = platform;

namespace {

int32_t TaskInt(Task* task, const char* name) { return kernel::GetTaskInt(task, name); }

// Maps a window number to its index in task->windows: 1..10 give 0..9, and -1..-10 give 10..19, so
// -1 lands at 9 - (-1) = 10 and -10 at 19. Zero and numbers outside both ranges give -1, which
// GetWindow turns into null.
int Slot(int32_t number) {
  if (number >= 1 && number <= 10) return number - 1;
  if (number <= -1 && number >= -10) return 9 - number;
  return -1;
}

// The records alive in this process.  A window word can hold anything a
// host wrote there: the record it names is used only when it is one of
// these.
struct LiveWindows {
  // Guards records, which creation, destruction and every handle lookup go through.
  std::mutex lock;
  std::unordered_set<const Window*> records;
};
LiveWindows& Live() {
  // Allocated once and not deleted, so the set stays usable while other static objects are being
  // destroyed at process exit.
  static LiveWindows* live = new LiveWindows;
  return *live;
}

bool IsFullscreenFirst(const Window& w) { return w.number == 1 && w.task->fullscreen && w.handle; }

void Paint(Window& w) {
  ws::PaintInfo info;
  // A failed BeginPaint leaves before EndPaint and Painted, which belong only to a paint that was
  // begun.
  if (!ws::BeginPaint(w.handle, info)) return;
  Page* page = w.page;
  ws::Point origin = PageOrigin(w);
  if (page && page->HasPicture()) {
    if (w.paintContents) {
      ws::PaletteEntry palette[256];
      PaintPalette(*page, palette);
      ws::PaintPixels(w.handle, origin.x, origin.y, page->pixels, page->pitch, page->width, page->height, palette);
    } else {
      // With paintContents zero the page's rectangle is filled with 0 and its pixels stay hidden.
      ws::PaintRect(w.handle, {origin.x, origin.y, origin.x + page->width, origin.y + page->height}, 0);
    }
  }
  if (IsFullscreenFirst(w)) {
    // The area around the page: the backdrop, black where it leaves gaps.
    int32_t pw = page && page->HasPicture() ? page->width : 0, ph = page && page->HasPicture() ? page->height : 0;
    PaintBackdrop(w.task, w.handle, origin, pw, ph);
  }
  ws::EndPaint(w.handle);
  // Runs after EndPaint, so the soft cursor is drawn over the finished picture.
  Painted(w);
}

}  // namespace

// The number is not checked here, and task->windows is not touched: entering the record in its
// slot is left to the caller.
Window* CreateWindowRecord(Task* task, int32_t number, ws::Handle handle) {
  auto* w = new Window;
  w->task = task;
  w->handle = handle;
  w->number = number;
  w->page = CreatePage(task);
  {
    std::lock_guard guard(Live().lock);
    Live().records.insert(w);
  }
  // cursorMap has no initialiser in Window, so all 257 bytes are set to the arrow here.
  std::memset(w->cursorMap, kArrowCursor, sizeof w->cursorMap);
  // Only positive windows with a screen window get a hot set. The window owns it; the page merely
  // holds the same pointer.
  if (number > 0 && handle) {
    w->hots = imaging::NewHotSet(1, 1);
    w->page->hotSet = w->hots;
    char key[32];
    std::snprintf(key, sizeof key, "window.%d", number);
    std::string caption = ws::ProfileString("startup", key, key, task->profilePath).substr(0, 100);
    ws::SetWindowText(handle, caption);
  }
  if (handle) {
    // WindowFromHandle accepts the handle only once both words are set. Word 0 marks the window as
    // ours, word 4 leads back to the record, which is already in the live set by now.
    ws::SetWindowWord(handle, 0, kWindowMagic);
    ws::SetWindowWord(handle, 4, base::ToScriptAddress(w));
  }
  return w;
}

// Accepts null. The record leaves the live set first, so messages that arrive while
// ws::DestroyWindow runs no longer find it and get default processing in KavrelProc. The page goes
// before the hot set it points to, and the record is freed last because its handle is needed until
// then.
void DestroyWindowRecord(Window* w) {
  if (!w) return;
  {
    std::lock_guard guard(Live().lock);
    Live().records.erase(w);
  }
  w->tag = 0;
  DestroyPage(w->page);
  w->page = nullptr;
  if (w->hots) imaging::DeleteHotSet(w->hots);
  w->hots = nullptr;
  if (w->task && w->task->traceLevel > 0)
    base::DebugPrint("Destroying window #%d (HWND=%04X)", w->number, w->handle);
  if (w->handle) ws::DestroyWindow(w->handle);
  delete w;
}

// Number 0 is replaced by the task's PAGE variable. If PAGE holds 0 or another number without a
// slot, the result is null, as it is for a null task.
Window* GetWindow(Task* task, int32_t number) {
  if (!task) return nullptr;
  if (number == 0) number = TaskInt(task, "PAGE");
  int slot = Slot(number);
  return slot < 0 ? nullptr : task->windows[slot];
}

ws::Handle GetWindowHandle(Task* task, int32_t number) {
  Window* w = GetWindow(task, number);
  return w ? w->handle : ws::kNoWindow;
}

// The order of the checks matters: the pointer from word 4 is first only looked up in the live
// set, and its fields are read once it is found there. After that the tag must match and the
// owning task must still be alive.
Window* WindowFromHandle(ws::Handle handle) {
  if (!handle || ws::GetWindowWord(handle, 0) != kWindowMagic) return nullptr;
  auto* w = static_cast<Window*>(base::FromScriptAddress(ws::GetWindowWord(handle, 4)));
  {
    std::lock_guard guard(Live().lock);
    if (!Live().records.count(w)) return nullptr;
  }
  if (w->tag != kWindowTag || !kernel::IsAlive(w->task)) return nullptr;
  return w;
}

// Half the spare room on each side: a client 1920 wide with a page 640 wide gives x = 640. A page
// larger than the client gives a negative origin, so 1000 in 800 starts at -100. Other windows,
// and a page without a picture, start at (0, 0).
ws::Point PageOrigin(const Window& w) {
  if (IsFullscreenFirst(w) && w.page && w.page->HasPicture()) {
    ws::Rect client;
    ws::GetClientRect(w.handle, client);
    return {(client.Width() - w.page->width) / 2, (client.Height() - w.page->height) / 2};
  }
  return {0, 0};
}

ws::Point ClientToPage(const Window& w, ws::Point client) {
  ws::Point o = PageOrigin(w);
  return {client.x - o.x, client.y - o.y};
}

// The point is in page coordinates. While the window holds the mouse capture it also receives
// points from outside itself, so the point is moved back to the screen and this very window must
// lie under it. Without capture only fullscreen window 1 is checked against the page bounds.
bool PointOnPage(const Window& w, ws::Point p) {
  int32_t pw = w.page ? w.page->width : 0, ph = w.page ? w.page->height : 0;
  if (w.handle && ws::GetCapture() == w.handle) {
    ws::Point screen = p;
    ws::Point o = PageOrigin(w);
    screen.x += o.x;
    screen.y += o.y;
    ws::ClientToScreen(w.handle, screen);
    ws::Rect client;
    ws::GetClientRect(w.handle, client);
    return ws::WindowFromPoint(screen) == w.handle && p.x >= 0 && p.x <= client.right && p.y >= 0 &&
           p.y <= client.bottom && p.x < pw && p.y < ph;
  }
  if (IsFullscreenFirst(w)) return p.x >= 0 && p.x < pw && p.y >= 0 && p.y < ph;
  return true;
}

int32_t HotAt(const Window& w, ws::Point p) {
  if (!w.hots) return -1;
  return imaging::HotRegionAt(w.hots, p.x, p.y);
}

void FitToPage(Window& w, bool repaint) {
  if (!w.handle || !w.page) return;
  // The hot set follows the page size even when the window itself is not moved below, as for
  // fullscreen window 1.
  if (w.hots) imaging::SetHotDimensions(w.hots, w.page->width, w.page->height);
  ws::Rect r = ws::AdjustWindowRect({0, 0, w.page->width, w.page->height}, ws::GetStyle(w.handle),
                                    ws::GetMenu(w.handle) != 0);
  ws::Rect now;
  ws::GetWindowRect(w.handle, now);
  int x = now.left, y = now.top;
  // Centring uses the outer size with frame and menu: on a screen 1024 wide, a window of 648 goes
  // to (1024 - 648) >> 1 = 188.
  if (w.number == 1 && TaskInt(w.task, "CENTER")) {
    x = (ws::ScreenWidth() - r.Width()) >> 1;
    y = (ws::ScreenHeight() - r.Height()) >> 1;
  }
  // Drops what was waiting to be painted; LoadWindowPicture, which passes false, invalidates the
  // whole window itself afterwards.
  if (!repaint) ws::ValidateRect(w.handle, nullptr);
  if (!IsFullscreenFirst(w)) {
    if (ws::GetParent(w.handle)) {
      // A child is placed in its parent's client coordinates.
      ws::Point p{x, y};
      ws::ScreenToClient(ws::GetParent(w.handle), p);
      x = p.x;
      y = p.y;
    }
    ws::MoveWindow(w.handle, x, y, r.Width(), r.Height(), repaint);
  }
}

// Does nothing until the page has a picture. With x == -1 the size arguments are ignored too, and
// with width == -1 the height is. Fullscreen window 1 is shown without being moved.
void ShowWindowAt(Window& w, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!w.handle || !w.page || !w.page->HasPicture()) return;
  if (!IsFullscreenFirst(w) && x != -1) {
    ScriptToPage(w.task, x, y);
    ws::Rect r;
    ws::GetWindowRect(w.handle, r);
    int32_t ww = r.Width(), wh = r.Height();
    if (width != -1) {
      ScriptToPage(w.task, width, height);
      ww = width;
      wh = height;
    }
    ws::MoveWindow(w.handle, x, y, ww, wh, true);
  }
  ws::ShowWindow(w.handle, ws::kSwShow);
}

void HideWindow(Window& w) {
  if (!w.handle) return;
  // In fullscreen mode activation is handed to window 1 before the active window disappears.
  if (w.task->fullscreen && ws::GetActiveWindow() == w.handle)
    if (ws::Handle first = GetWindowHandle(w.task, 1)) ws::SetActiveWindow(first);
  ws::ShowWindow(w.handle, ws::kSwHide);
  StopAnimationsIn(w.task, w.number);
  if (w.hots) imaging::DestroyHotMap(w.hots);
  // Pending text and the changed area are dealt with while the page still has its picture;
  // releasing it comes last.
  if (w.page) FlushText(*w.page);
  InvalidateDirty(w);
  if (w.page) ReleasePicture(*w.page);
}

void NewPage(Window& w, int32_t width, int32_t height, const LogicalPalette& palette) {
  ScriptToPage(w.task, width, height);
  // The old page's changed area is passed on before NewBlank replaces the page.
  InvalidateDirty(w);
  NewBlank(*w.page, width, height, palette);
  if (w.number == 1 && w.page->paletteSlot >= 0) w.task->palette = PaletteHandle(w.page->paletteSlot);
  // From here on window number 0 means this window, since GetWindow resolves it through PAGE.
  kernel::SetTaskInt(w.task, "PAGE", w.number);
  // Without colour corrections the colour reads back unchanged.
  kernel::SetTaskInt(w.task, "CURCOLOR", static_cast<int32_t>(w.page->colour));
  if (w.number > 0 && w.handle) StopAnimationsIn(w.task, w.number);
  if (w.number > 0 && w.handle) {
    FitToPage(w, true);
    Invalidate(w, nullptr, true);
  }
}

int32_t LoadWindowPicture(Window& w, const char* file, bool withHot, const imaging::ColourCorrection& corrections) {
  // A missing or corrupted file is a warning: Ignore goes on with the next
  // line and the page keeps its picture.
  int32_t r = LoadPicture(*w.page, file, 2, &corrections);
  // Leaves before the hot map is dropped, so after a failed load the old regions still match the
  // picture that was kept.
  if (r < 0) return r;
  if (w.hots) imaging::DestroyHotMap(w.hots);
  InvalidateDirty(w);
  if (w.number == 1 && r == 1) w.task->palette = PaletteHandle(w.page->paletteSlot);
  if (w.number > 0 && w.handle) {
    if (withHot && w.hots) {
      std::string hot = file;
      size_t dot = hot.find_last_of('.');
      size_t slash = hot.find_last_of("\\/");
      // Only a dot after the last slash starts an extension: "a.b\pic.bmp" becomes "a.b\pic.hot",
      // while "a.b\pic" keeps its dot and becomes "a.b\pic.hot" as well.
      if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) hot.erase(dot);
      hot += ".hot";
      imaging::LoadHotMap(w.hots, hot.c_str(), 0);
    }
    FitToPage(w, false);
    ws::InvalidateRect(w.handle, nullptr, false);
  }
  return r;
}

void Invalidate(Window& w, const ws::Rect* pageRect, bool erase) {
  if (!w.handle) return;
  if (!pageRect) {
    ws::InvalidateRect(w.handle, nullptr, erase);
    return;
  }
  // Page rectangles are kept near the origin (MarkChanged), so that moved
  // into the window they stay representable; the sums are still formed in
  // 64 bits and cut, whatever rectangle a caller passes.
  const ws::Point o = PageOrigin(w);
  auto move = [](int32_t v, int32_t by) {
    // A right edge of 2147483600 moved by 100 would overflow 32 bits; it is cut to 2147483647
    // instead.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} + by, INT32_MIN, INT32_MAX));
  };
  ws::Rect r{move(pageRect->left, o.x), move(pageRect->top, o.y), move(pageRect->right, o.x),
             move(pageRect->bottom, o.y)};
  ws::InvalidateRect(w.handle, &r, erase);
}

void InvalidateDirty(Window& w) {
  if (!w.page) return;
  ws::Rect area;
  bool erase;
  // area and erase are used only when TakeChanged reports a change.
  if (TakeChanged(*w.page, area, erase)) Invalidate(w, &area, erase);
}

void FlushAll(Task* task) {
  for (Window* w : task->windows)
    if (w) {
      // Text goes first, so that what it changes is part of the area InvalidateDirty then takes.
      if (w->page) FlushText(*w->page);
      InvalidateDirty(*w);
    }
}

void UpdateAll(Task* task) {
  // The first ten slots are windows 1..10; the negative ones begin at index 10 and are left out.
  for (int i = 0; i < 10; ++i)
    if (Window* w = task->windows[i]; w && w->handle) ws::UpdateWindow(w->handle);
}

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------

namespace {
// Variables may lie at any address: values are copied in.
}  // namespace

// With an arrow the four values are stored into script variables. Otherwise all four are read into
// a local array first, and the task's scaling changes only after the last one.
void CmdScaling(kernel::ParFile& par) {
  Task* task = par.task();
  if (par.AcceptArrow()) {
    for (int i = 0; i < 4; ++i) {
      if (i) par.ExpectComma();
      kernel::StoreInt(par.IntRef(), task->scaling[i]);
    }
    return;
  }
  int32_t s[4];
  for (int i = 0; i < 4; ++i) {
    if (i) par.ExpectComma();
    s[i] = par.IntArgument();
  }
  // A zero second value of a pair clears the first as well: 3, 0, 1, 2 is kept as 0, 0, 1, 2.
  if (s[1] == 0) s[0] = 0;
  if (s[3] == 0) s[2] = 0;
  std::memcpy(task->scaling, s, sizeof s);
}

void CmdSize(kernel::ParFile& par) {
  int32_t n = 0;
  if (!par.AcceptArrow()) {
    n = par.IntArgument();
    par.ExpectArrow();
  }
  // A missing or zero number means the WINDOW variable here, not PAGE; only if WINDOW is 0 too
  // does GetWindow fall back to PAGE.
  if (n == 0) n = TaskInt(par.task(), "WINDOW");
  int32_t* w = par.IntRef();
  par.ExpectComma();
  int32_t* h = par.IntRef();
  ws::Rect client;
  ws::Handle handle = GetWindowHandle(par.task(), n);
  // client is read only when this holds; without a window or a client rectangle both results are
  // 0.
  bool known = handle && ws::GetClientRect(handle, client);
  kernel::StoreInt(w, known ? client.Width() : 0);
  kernel::StoreInt(h, known ? client.Height() : 0);
}

void CmdTitle(kernel::ParFile& par) {
  int32_t n = par.IntBeforeString();
  char text[kernel::kStringBuffer];
  par.StringArgument(text);
  // Resolved here rather than in GetWindow so that the error message names the actual page number.
  if (n == 0) n = TaskInt(par.task(), "PAGE");
  ws::Handle handle = GetWindowHandle(par.task(), n);
  if (!handle) base::report_error(base::kError, "Illegal active page %i", n);
  ws::SetWindowText(handle, text);
}

}  // namespace kavrel::present

using namespace kavrel;

extern "C" KAVREL_API intptr_t KAVREL_CALL KavrelProc(uint32_t hwnd, uint32_t message, uintptr_t wParam,
                                                      intptr_t lParam) {
  present::Window* w = present::WindowFromHandle(hwnd);
  // Messages for a window without a live record, such as those sent before its words are set, get
  // default processing.
  if (!w) return platform::DefWindowProc(hwnd, message, wParam, lParam);
  kernel::Task* task = w->task;
  switch (message) {
    case platform::kWmDestroy:
      platform::PostQuitMessage(0);
      return 0;
    case platform::kWmSize:
      // In fullscreen mode, minimizing another window returns the focus to window 1.
      if (wParam == platform::kSizeMinimized && task->fullscreen && w->number != 1)
        platform::SetFocus(present::GetWindowHandle(task, 1));
      return 0;
    case platform::kWmActivate:
      if (task->traceLevel > 0)
        base::DebugPrint("WM_ACTIVATE(HWND=%08x, STATE=%d, HWNDACT=%08x, MINIMIZED=%d)", hwnd,
                           platform::LowWord(wParam), static_cast<uint32_t>(lParam), platform::HighWord(wParam));
      return platform::DefWindowProc(hwnd, message, wParam, lParam);
    case platform::kWmKillFocus:
      present::FocusLost(*w);
      return 0;
    case platform::kWmPaint:
      present::Paint(*w);
      return 0;
    case platform::kWmQueryNewPalette:
    case platform::kWmPaletteChanged:
      // Sent only on palette displays, which this system does not have.
      return 0;
    default: break;
  }
  bool handled = false;
  // The result counts only if HandleInput sets handled; everything else goes on to the default
  // procedure.
  intptr_t r = present::HandleInput(*w, message, wParam, lParam, handled);
  return handled ? r : platform::DefWindowProc(hwnd, message, wParam, lParam);
}
