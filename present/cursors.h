// The task's cursors: the table of 46 cursor codes (user cursors, the
// standard shapes and the library cursors), the choice of a cursor from a
// window's cursor map on mouse moves, and the five soft cursors - images
// cut from a page that the core draws over a window itself, hiding the
// system cursor meanwhile.
#pragma once

#include <cstdint>

#include "platform/window_system.h"

namespace kavrel::kernel {
struct Task;
}

namespace kavrel::present {

struct Window;

inline constexpr int kCursorCodes = 46;
inline constexpr uint8_t kFirstSoftCode = 128, kLastSoftCode = 132;

struct SoftCursor {
  bool defined = false;
  int32_t page = 0;                  // window number whose page holds the image
  int32_t x = 0, y = 0, w = 0, h = 0;  // the image in that page (page pixels)
  int32_t hotX = 0, hotY = 0;
  uint8_t key = 0;                   // transparent palette index
};

struct CursorState {
  platform::CursorId table[kCursorCodes] = {};
  platform::CursorId invisible = 0;
  platform::CursorId library[6] = {};  // library cursors 11 to 16
  SoftCursor soft[5];
  // The soft cursor shown: its slot, the window (number) and the page
  // rectangle it covers there.
  bool shown = false;
  int32_t shownSlot = 0, shownWindow = 0;
  platform::Rect shownRect{};
  bool drawing = false;  // a soft cursor is being drawn: nothing draws another
};

// The task's cursors, made on first use: the arrow everywhere, then the
// standard shapes and library cursors in their places.
CursorState& CursorsOf(kernel::Task* task);
// Destroys the user and library cursors and forgets the soft cursors.
void ReleaseCursors(kernel::Task* task);

// The code of a map character of DEFCURSOR, and the character GE gives for
// a code.
uint8_t CursorCodeOfChar(char c);
char CharOfCursorCode(uint8_t code);
// The table entry of user cursor n (0..19).
inline int UserCursorEntry(int n) { return n < 10 ? n : n + 26; }

// The mouse is over hot region hot at page point page of window w: the
// cursor of w's map is set, or its soft cursor drawn.
void ChooseCursor(Window& w, int32_t hot, platform::Point page);
// Draws soft cursor slot in window w with its hot spot at page point page.
void DrawSoftCursor(Window& w, int32_t slot, platform::Point page);
// Takes the soft cursor away (its window repaints the page there).
void RemoveSoftCursor(kernel::Task* task);
// Window w was painted: a soft cursor shown there is drawn again where the
// mouse is, when w has the focus.
void RepaintSoftCursor(Window& w);
// The 100 ms poll and the loss of focus: the soft cursor goes when the mouse
// has left its window's client area (or, with lostFocus, in any case).
void CheckSoftCursor(kernel::Task* task, platform::Handle lostFocus = platform::kNoWindow);

}  // namespace kavrel::present
