// The task's windows: the Window record pairing a page with a screen
// window, its hot-region set and cursor map; the window operations; the
// window procedure KavrelProc (declared in kavrel.h) with its message table.
#pragma once

#include <cstdint>

#include "kavrel.h"
#include "platform/window_system.h"
#include "present/page.h"

namespace kavrel::kernel {
struct Task;
}

namespace kavrel::present {

inline constexpr uint16_t kWindowTag = 344;
inline constexpr uint32_t kWindowMagic = 0xAFFEFACC;  // window word 0; word 4 holds the record
inline constexpr uint8_t kArrowCursor = 10;

struct Window : base::LowAllocated {
  uint16_t tag = kWindowTag;
  kernel::Task* task = nullptr;
  platform::Handle handle = platform::kNoWindow;
  int32_t number = 0;
  int32_t paintContents = 1;
  Page* page = nullptr;
  imaging::HotSet* hots = nullptr;
  uint8_t cursorMap[257];
  int32_t menuShown = 0, menuChanged = 0;
  uint32_t menuBar = 0;
  uint32_t popups[10] = {};
};

// Creates the record for window number (1..10, -1..-10) with its page;
// with a handle: the hot set, the caption "window.N" of the profile and the
// two window words.
Window* CreateWindowRecord(kernel::Task* task, int32_t number, platform::Handle handle);
// Tag 0, page and hot set freed, the screen window destroyed (a trace line
// first in trace mode).
void DestroyWindowRecord(Window* window);

// The window of a number: 1..10, -1..-10, 0 for the one PAGE names; null
// for others or when the task has none.
Window* GetWindow(kernel::Task* task, int32_t number);
platform::Handle GetWindowHandle(kernel::Task* task, int32_t number);
// The record behind a screen window (words checked), or null.
Window* WindowFromHandle(platform::Handle handle);

// Page origin in the client area (centred for window 1 in fullscreen mode).
platform::Point PageOrigin(const Window& window);
platform::Point ClientToPage(const Window& window, platform::Point client);
// VALID for a page point.
bool PointOnPage(const Window& window, platform::Point page);
// Sizes the screen window to the page (centred for window 1 when CENTER).
void FitToPage(Window& window, bool repaint);
// Shows the window; x == -1 keeps its place, w == -1 its size (script
// coordinates).
void ShowWindowAt(Window& window, int32_t x, int32_t y, int32_t w, int32_t h);
void HideWindow(Window& window);
// A blank page of w by h (script coordinates) with the palette.
void NewPage(Window& window, int32_t w, int32_t h, const LogicalPalette& palette);
// Loads a picture into the page with the colour corrections applied to its
// colours (and its .hot file with withHot); a file that cannot be read is
// reported as a warning and gives -1.
int32_t LoadWindowPicture(Window& window, const char* file, bool withHot, const imaging::ColourCorrection& corrections);
// Invalidates a page rectangle (null: all of it) in the screen window.
void Invalidate(Window& window, const platform::Rect* pageRect, bool erase);
// Moves the page's changed area into the screen window's update area.
void InvalidateDirty(Window& window);

// Windows 1..10 and -1..-10: pending output into the update areas.
void FlushAll(kernel::Task* task);
// Windows 1..10 repaint what is invalid, at once.
void UpdateAll(kernel::Task* task);

// The hot region under a page point of the window, -1 for none.
int32_t HotAt(const Window& window, platform::Point page);

// The message handlers of KavrelProc that make events (input.cpp).  Painted
// and FocusLost keep the soft cursor: drawn again after a paint, taken
// away with the focus.
void Painted(Window& window);
void FocusLost(Window& window);
intptr_t HandleInput(Window& window, uint32_t message, uintptr_t wParam, intptr_t lParam, bool& handled);

}  // namespace kavrel::present
