// What a window-system backend implements and what it may call: the clock,
// the input pump and wait, the screen, presentation notices and message-box
// answers.  The shared bookkeeping in window_system.cpp calls these; the
// core never includes this header.
#pragma once

#include "platform/dialogs.h"
#include "platform/window_types.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace kavrel::platform {

inline constexpr uint64_t kNoDeadline = UINT64_MAX;

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  // Milliseconds on the backend's clock; TickCount reads the same clock.
  virtual uint64_t Now() = 0;
  // Queues, through the Input* functions below, the input that is due by
  // Now().  Called on the message-loop thread before each look into the
  // queue; must not block.
  virtual void Pump() = 0;
  // The calling thread found nothing to take: wait until input may have
  // arrived or until the deadline (a Now() value; kNoDeadline: none).  False
  // when nothing will ever arrive: the run is over.
  virtual bool Wait(uint64_t deadline) = 0;
  // Another thread posted a message: end a Wait early.
  virtual void Wake() {}
  // Milliseconds between the presses of a double click (kCsDblClks).
  virtual uint32_t DoubleClickTime() { return 500; }
  virtual int ScreenWidth() = 0;
  virtual int ScreenHeight() = 0;
  virtual bool HasCapability(Capability capability) = 0;

  // Notices, called without the window system's lock held.
  // The window's look changed (shown, hidden, moved, painted, caption).
  virtual void WindowChanged(Handle window) {}
  virtual void CursorChanged(CursorId cursor) {}
  // A message is about to reach a window procedure (sent: through SendMessage).
  virtual void Delivering(const Message& msg, bool sent) {}
  // A WM_TIMER message was taken from the queue.
  virtual void TimerTaken(Handle window, uint32_t id) {}

  // Message boxes (platform::MessageBox).  The backend's own answer for a box
  // shown now, or 0 to use the queued or default answer; then the notice of
  // the box with the answer it got.
  virtual int BoxAnswer(const char* text, const char* caption, unsigned style) { return 0; }
  virtual void BoxShown(const char* text, const char* caption, unsigned style, int answer) {}

  // File dialogs (platform::ShowFileDialog).  The backend's answer for a
  // dialog shown now: true with a file name in answer (as applications write
  // it), or true with cancel set; false to use the queued answers.  Each
  // call takes one answer.  Then one notice for each outcome of the dialog
  // (see FileDialogRecord).
  virtual bool DialogAnswer(const FileDialogRequest& request, std::string& answer, bool& cancel) { return false; }
  virtual void DialogShown(const FileDialogRequest& request, const std::string& outcome) {}
};

// Installs the backend (null: none).  Either way the window system starts
// from nothing: windows, classes, queues, timers, cursors, focus and capture
// are forgotten without any message.  The backend must stay alive until it is
// replaced.  Call it on the message-loop thread while no window procedure runs.
void InstallWindowBackend(WindowBackend* backend);
WindowBackend* ActiveWindowBackend();

// Input, as the backend delivers it (screen coordinates).  Mouse messages go
// to the capture window or else to the window under the point when the point
// lies in its client area; a button press on a window of an inactive
// top-level window activates it first (kWaClickActive).  Keys go to the focus
// window, or to the active window when nothing has the focus; without either
// they are dropped.  The key and button state is carried with each message
// and becomes GetKeyState's when the message is taken.
enum class MouseButton { kLeft, kRight, kMiddle };
void InputMouseMove(Point screen);
void InputMouseButton(MouseButton button, bool down, Point screen);
void InputKey(uint32_t virtualKey, bool down, uint32_t character);
// Whether a key is down in the state the next input message will carry.
bool InputKeyDown(uint32_t virtualKey);

// One visible window as the compositor sees it.  Rectangles are in screen
// coordinates; pixels is the backing store (client size, 0x00RRGGBB, rows of
// width pixels).
struct WindowView {
  Handle handle;
  Handle parent;
  uint32_t style;
  Rect window;
  Rect client;
  Rect clip;       // where the window may show: its ancestors' client areas and the screen
  bool active;     // its top-level window is the active one
  bool menu;
  const uint32_t* pixels;
  int width, height;
  const char* caption;  // the window text, valid during the visit
};
// Calls visit for every visible, not minimised window, bottom of the z-order
// first, each parent before its children, under the window system's lock:
// visit must not call the window system.
void VisitVisibleWindows(const std::function<void(const WindowView&)>& visit);

// Finds a top-level window by its caption (exact), 0 when none.
Handle FindWindowByCaption(std::string_view caption);

}  // namespace kavrel::platform
