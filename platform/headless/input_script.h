// The scripted input stream of the headless window system: a small text
// format, one item a line, parsed into timed input items.
//
// Format.  Blank lines are ignored, and so is a comment: '#' followed by a
// blank or the line's end, up to the end of the line.  Each other line is
//   TIME ACTION ARGUMENTS...
// TIME is virtual milliseconds since the start, or "+N": N after the previous
// line's time.  Times never go back.  Numbers are decimal or 0x hex; positions
// are screen coordinates and may be negative; a position followed by
// "in WINDOW" is in the client coordinates of that window instead, found when
// the item is due (an item whose window is gone is dropped), so that one
// script drives every backend wherever the windows are.  Actions:
//   move X Y                       the mouse moves to (X, Y)
//   down BUTTON X Y                a button goes down at (X, Y); BUTTON is
//   up BUTTON X Y                  left, right or middle
//   click BUTTON X Y               down and up at (X, Y), at the same time
//   key down|up|press KEY [shift] [ctrl]
//                                  KEY: F1..F12, up, down, left, right, home,
//                                  end, pgup, pgdn, insert, delete, escape,
//                                  return (or enter), tab, space, back, pause,
//                                  shift, ctrl, a letter or digit, or a
//                                  virtual-key number.  With shift/ctrl the
//                                  modifier goes down before the key (down,
//                                  press) and up after it (up, press)
//   type "TEXT"                    each character as key down and up with the
//                                  character TranslateMessage makes; escapes
//                                  \" \\ \n (return) \t and \xHH
//   close [WINDOW]                 WM_CLOSE is posted to the window
//   answer ANSWER                  the first message box shown at or after
//                                  TIME gets this answer: ok, cancel, abort,
//                                  retry, ignore, yes, no or a number
//   choose "NAME" | cancel         the first file dialog or directory chooser
//                                  asking at or after TIME gets this answer:
//                                  a file name as applications write it, or
//                                  cancel (see platform/dialogs.h)
//   post WINDOW MESSAGE [W [L]]    a message is posted; MESSAGE is a number or
//                                  a name (WM_TIMER, KAVRELMSG_POST, ...)
//   end                            the run ends (GetMessage returns WM_QUIT)
// WINDOW is active (the default for close), focus, #HANDLE, or "CAPTION" (a
// top-level window with exactly that caption).
#pragma once

#include "platform/window_backend.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kavrel::platform::headless {

enum class InputAction { kMove, kButtonDown, kButtonUp, kClick, kKeyDown, kKeyUp, kKeyPress, kType, kClose, kAnswer, kChoose, kPost, kEnd };

struct WindowRef {
  enum class Kind { kActive, kFocus, kHandle, kCaption } kind = Kind::kActive;
  Handle handle = 0;
  std::string caption;
};

struct InputItem {
  uint64_t time = 0;
  int line = 0;
  std::string source;  // the line as written, for the record
  InputAction action = InputAction::kMove;
  Point point;
  bool relative = false;  // point is in origin's client coordinates
  WindowRef origin;
  MouseButton button = MouseButton::kLeft;
  uint32_t key = 0;
  bool shift = false, control = false;
  std::string text;  // type; choose: the name (empty with cancel)
  bool cancel = false;  // choose
  WindowRef window;  // close, post
  int answer = 0;
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

struct InputParseResult {
  bool ok = false;
  std::vector<InputItem> items;
  std::string error;  // "NAME:LINE: what is wrong"
  int errorLine = 0;
};

// Parses a whole stream; sourceName prefixes error messages.  Never throws.
InputParseResult ParseInputScript(std::string_view text, std::string_view sourceName = "input");

// The virtual key of a key name as the format reads it (0: unknown).
uint32_t KeyFromName(std::string_view name);
// The character a key makes on the US layout with the modifiers (0: none).
uint32_t CharacterOfKey(uint32_t virtualKey, bool shift, bool control);

}  // namespace kavrel::platform::headless
