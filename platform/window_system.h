// The window-system interface: windows with numeric handles and window words,
// one message queue per thread, timers that arrive as messages, focus,
// activation, capture, cursors, invalidation and the paint cycle.
//
// The runtime was built against this classic model and keeps it: its window
// procedure receives the same messages with the same wParam/lParam packing on
// every backend, so event order, nested message loops and message flushing
// behave alike everywhere.  The bookkeeping (windows, queues, timers, focus,
// update areas, each window's backing store) lives in window_system.cpp and is
// shared by all backends; a backend (platform/window_backend.h) supplies the
// clock, the input, the screen and the presentation.  Until a backend is
// installed every function fails softly (no windows can be created, the
// message functions report an ended run).
//
// Threads: a window belongs to the thread that created it; its messages are
// queued on that thread and its procedure runs there.  PostMessage,
// PostThreadMessage and the read-only queries may be called from any thread;
// everything else must be called on the window's own thread.
//
// Pixels: the core owns every pixel it draws.  It hands finished 8-bit pixels
// with their 256-entry palette to PaintPixels; the window system copies them
// (converted to true colour) into the window's backing store at once, so the
// caller's buffers may change or go away as soon as the call returns.
// Pixels drawn between BeginPaint and EndPaint become visible at EndPaint;
// pixels drawn outside a paint cycle become visible when the call returns.
// The screen is true colour on every backend so far (HasCapability
// (Capability::kPaletteDisplay) is false): the palette passed with the pixels
// is the one they are shown with, and the palette messages are never sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window_types.h"

// Handle, Point, Rect, PaletteEntry, Message, CursorId and Capability are in
// window_types.h.
namespace kavrel::platform {

// ---------------------------------------------------------------------------
// Message numbers
// ---------------------------------------------------------------------------

inline constexpr uint32_t kWmNull = 0x0000, kWmCreate = 0x0001, kWmDestroy = 0x0002, kWmMove = 0x0003,
                          kWmSize = 0x0005, kWmActivate = 0x0006, kWmSetFocus = 0x0007,
                          kWmKillFocus = 0x0008, kWmPaint = 0x000F, kWmClose = 0x0010, kWmQuit = 0x0012,
                          kWmEraseBkgnd = 0x0014, kWmShowWindow = 0x0018, kWmActivateApp = 0x001C,
                          kWmSetCursor = 0x0020, kWmGetMinMaxInfo = 0x0024;
inline constexpr uint32_t kWmKeyDown = 0x0100, kWmKeyUp = 0x0101, kWmChar = 0x0102, kWmCommand = 0x0111,
                          kWmTimer = 0x0113;
inline constexpr uint32_t kWmMouseMove = 0x0200, kWmLButtonDown = 0x0201, kWmLButtonUp = 0x0202,
                          kWmLButtonDblClk = 0x0203, kWmRButtonDown = 0x0204, kWmRButtonUp = 0x0205,
                          kWmRButtonDblClk = 0x0206, kWmMButtonDown = 0x0207, kWmMButtonUp = 0x0208,
                          kWmMButtonDblClk = 0x0209, kWmCaptureChanged = 0x0215;
inline constexpr uint32_t kWmQueryNewPalette = 0x030F, kWmPaletteChanged = 0x0311;
inline constexpr uint32_t kMmMciNotify = 0x03B9;
inline constexpr uint32_t kWmUser = 0x0400;
// The runtime's private messages (the user base plus 0x132 ...).  0x535 is
// kept free: nothing of the runtime posts it.
inline constexpr uint32_t kKavrelMsgAni = 0x0532, kKavrelMsgVideo = 0x0533, kKavrelMsgPost = 0x0534,
                          kKavrelMsgReserved = 0x0535, kKavrelMsgWaveEnd = 0x0536;
// The ranges PeekMessage filters take for the two kinds of input.
inline constexpr uint32_t kWmKeyFirst = 0x0100, kWmKeyLast = 0x0109, kWmMouseFirst = 0x0200,
                          kWmMouseLast = 0x020D;

// The name of a message for logs and trace lines ("WM_LBUTTONDOWN",
// "KAVRELMSG_POST"); other numbers give "0x%04X".
std::string MessageName(uint32_t message);

// Packing of the parameters, as the core unpacks them:
//   mouse messages   wParam = key state (kMk*), lParam = MakeLParam(x, y),
//                    client coordinates of the receiving window, signed 16 bits
//   WM_KEYDOWN/UP    wParam = virtual key (kVk*), lParam = repeat count in bits
//                    0-15, scan code in 16-23, previous state in bit 30 (1 for
//                    key up), transition in bit 31 (1 for key up)
//   WM_CHAR          wParam = character code 0-255, lParam as for its key down
//   WM_TIMER         wParam = timer identifier, lParam = 0
//   WM_COMMAND       wParam = MakeWParam(identifier, notification code),
//                    lParam = control window or 0
//   WM_ACTIVATE      wParam = MakeWParam(kWa*, minimised), lParam = the other window
//   WM_SETFOCUS      wParam = the window that lost the focus (or 0)
//   WM_KILLFOCUS     wParam = the window that gets the focus (or 0)
//   WM_ACTIVATEAPP   wParam = 1 when the application becomes active, else 0
//   WM_SIZE          wParam = kSize*, lParam = MakeLParam(client width, height)
//   WM_MOVE          lParam = MakeLParam(screen x, y of the client area)
//   WM_SHOWWINDOW    wParam = 1 shown, 0 hidden
//   WM_CAPTURECHANGED lParam = the window that gets the capture (or 0)
//   WM_ERASEBKGND    wParam = 0 (the backing store is implied), return nonzero
//                    when erased
//   WM_QUIT          wParam = the exit code
inline constexpr intptr_t MakeLParam(int low, int high) {
  return static_cast<intptr_t>(static_cast<int32_t>((static_cast<uint32_t>(low) & 0xFFFFu) |
                                                    (static_cast<uint32_t>(high) << 16)));
}
inline constexpr uintptr_t MakeWParam(unsigned low, unsigned high) {
  return (low & 0xFFFFu) | (static_cast<uintptr_t>(high & 0xFFFFu) << 16);
}
inline constexpr int LowSigned(intptr_t v) { return static_cast<int16_t>(static_cast<uint32_t>(v) & 0xFFFFu); }
inline constexpr int HighSigned(intptr_t v) { return static_cast<int16_t>((static_cast<uint32_t>(v) >> 16) & 0xFFFFu); }
inline constexpr unsigned LowWord(uintptr_t v) { return static_cast<unsigned>(v & 0xFFFFu); }
inline constexpr unsigned HighWord(uintptr_t v) { return static_cast<unsigned>((v >> 16) & 0xFFFFu); }

inline constexpr uintptr_t kMkLButton = 0x01, kMkRButton = 0x02, kMkShift = 0x04, kMkControl = 0x08,
                           kMkMButton = 0x10;
inline constexpr unsigned kWaInactive = 0, kWaActive = 1, kWaClickActive = 2;
inline constexpr uintptr_t kSizeRestored = 0, kSizeMinimized = 1, kSizeMaximized = 2;

// Virtual keys (the classic codes; letters and digits are their capitals' codes).
inline constexpr uint32_t kVkBack = 0x08, kVkTab = 0x09, kVkReturn = 0x0D, kVkShift = 0x10,
                          kVkControl = 0x11, kVkMenu = 0x12, kVkPause = 0x13, kVkEscape = 0x1B,
                          kVkSpace = 0x20, kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24,
                          kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28, kVkInsert = 0x2D,
                          kVkDelete = 0x2E, kVkF1 = 0x70, kVkF12 = 0x7B, kVkLButton = 0x01,
                          kVkRButton = 0x02, kVkMButton = 0x04;

// ---------------------------------------------------------------------------
// Window classes and windows
// ---------------------------------------------------------------------------

// A window procedure: gets every message sent or dispatched to a window of its
// class and returns the message's result.  Messages it does not handle go to
// DefWindowProc.
using WindowProc = intptr_t (*)(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

inline constexpr uint32_t kNoBackground = 0xFFFFFFFFu;
inline constexpr int kMaxWindowExtra = 64;

struct WindowClass {
  std::string name;          // matched without regard to case
  WindowProc procedure = nullptr;
  int windowExtra = 0;       // bytes of window words, a multiple of 4, at most kMaxWindowExtra
  uint32_t background = 0;   // 0xRRGGBB that DefWindowProc erases with, or kNoBackground
  uint32_t cursor = 0;       // the class cursor (a CursorId), 0: the arrow
  uint32_t style = 0;        // class styles (kCsDblClks)
};

// A class style: the windows of the class get a second press of a button
// within the backend's double-click time (WindowBackend::DoubleClickTime)
// and kDoubleClickSize pixels of the first, on the same window, as
// WM_xBUTTONDBLCLK instead of WM_xBUTTONDOWN; a third press is a plain press
// again.  Windows of classes without it see every press as a press.
inline constexpr uint32_t kCsDblClks = 0x0008u;
inline constexpr int kDoubleClickSize = 4;  // the width and height of the area around the first press

// Registers a class.  False when the name is empty or taken, the procedure is
// null or windowExtra is not a multiple of 4 in 0 to kMaxWindowExtra.
bool RegisterClass(const WindowClass& windowClass);
// Removes a class; false when it is unknown or windows of it still exist.
bool UnregisterClass(const std::string& name);

// Styles: plain flags, the classic values.
inline constexpr uint32_t kWsOverlapped = 0x00000000u, kWsPopup = 0x80000000u, kWsChild = 0x40000000u,
                          kWsMinimize = 0x20000000u, kWsVisible = 0x10000000u, kWsDisabled = 0x08000000u,
                          kWsMaximize = 0x01000000u, kWsCaption = 0x00C00000u, kWsBorder = 0x00800000u,
                          kWsSysMenu = 0x00080000u, kWsThickFrame = 0x00040000u,
                          kWsMinimizeBox = 0x00020000u, kWsMaximizeBox = 0x00010000u,
                          kWsOverlappedWindow = 0x00CF0000u;

// Sizes of the parts around a client area, in pixels, for AdjustWindowRect and
// the frames the backend draws.
struct FrameMetrics {
  int border;        // kWsBorder without a sizing frame (and kWsCaption)
  int sizingFrame;   // kWsThickFrame, instead of the border
  int caption;       // kWsCaption
  int menu;          // a menu bar
};
FrameMetrics Metrics();

// Creates a window of a registered class.  (x, y) is the top-left corner of
// the window rectangle: in screen coordinates for a top-level window, in the
// parent's client coordinates for a child (kWsChild, parent required).  The
// window is hidden unless kWsVisible is in style.  WM_CREATE is sent before
// the call returns (returning -1 from it destroys the window again and the
// call fails); a visible window is then sized, moved and invalidated as
// ShowWindow does.  Returns 0 when the class is unknown, a child has no valid
// parent, a size is negative, or no backend is installed.
Handle CreateWindow(const std::string& className, const std::string& caption, uint32_t style, int x, int y,
                    int width, int height, Handle parent = kNoWindow);
// Destroys the window and its children: WM_DESTROY is sent to the window,
// then to its descendants (parents first); activation and focus move on
// before that.  Their timers are killed, its queued messages are dropped, focus,
// capture and activation leave it.  False for an invalid handle or one of
// another thread.
bool DestroyWindow(Handle window);
bool IsWindow(Handle window);
Handle GetParent(Handle window);
bool IsChild(Handle parent, Handle window);  // window is a descendant of parent
uint32_t GetStyle(Handle window);            // 0 for an invalid handle
// Changes the style flags that carry no state of the window system (not
// kWsChild, kWsPopup, kWsVisible, kWsMinimize, kWsMaximize: those stay);
// frame sizes are not recomputed.  False for an invalid handle.
bool SetWindowStyle(Handle window, uint32_t style);
// The window's class name; empty for an invalid handle.
std::string GetClassName(Handle window);

// Window words at byte offsets 0, 4, ... below the class's windowExtra.  The
// core keeps a magic number at 0 and a record reference at 4.  Get returns 0
// and Set does nothing (and returns 0) for an invalid handle or offset; Set
// returns the previous value.
uint32_t GetWindowWord(Handle window, int offset);
uint32_t SetWindowWord(Handle window, int offset, uint32_t value);

// Caption.  False for an invalid handle.
bool SetWindowText(Handle window, const std::string& text);
std::string GetWindowText(Handle window);

// ShowWindow commands.
inline constexpr int kSwHide = 0, kSwShowNormal = 1, kSwShowMinimized = 2, kSwShowMaximized = 3,
                     kSwShowNoActivate = 4, kSwShow = 5, kSwMinimize = 6, kSwRestore = 9;
// Shows, hides, minimises, maximises (to the screen) or restores the window.
// Showing sends WM_SHOWWINDOW and invalidates the window with erasing;
// kSwShowNormal, kSwShow, kSwShowMaximized and kSwRestore on a top-level
// window also activate it.  A size change sends WM_SIZE.  Hiding the active
// window activates the next visible top-level window.  Returns whether the
// window was visible before.
bool ShowWindow(Handle window, int command);
// Visible: the window and all its ancestors are shown.
bool IsWindowVisible(Handle window);
bool IsIconic(Handle window);

// Moves and sizes the window rectangle (parent client coordinates for a
// child).  Sends WM_MOVE and WM_SIZE when they change; the backing store keeps
// its top-left pixels, new parts are black.  With repaint the whole window is
// invalidated with erasing.  False for an invalid handle or a negative size.
bool MoveWindow(Handle window, int x, int y, int width, int height, bool repaint = true);
// Puts a top-level window above all others (z-order only).
bool BringWindowToTop(Handle window);

// The window rectangle (screen coordinates), the client rectangle (client
// coordinates: left and top are 0).  False and an empty rectangle for an
// invalid handle.
bool GetWindowRect(Handle window, Rect& rect);
bool GetClientRect(Handle window, Rect& rect);
// Grows a client rectangle to the window rectangle that has it, for a style
// and with or without a menu bar.
Rect AdjustWindowRect(Rect client, uint32_t style, bool menu);
// Whether a window shows a menu bar (it takes Metrics().menu pixels between
// caption and client area).  The menus shown there are in platform/menus.h;
// SetMenu calls this.
bool SetMenuBarShown(Handle window, bool shown);

// Converts between screen and client coordinates.  False for an invalid handle.
bool ClientToScreen(Handle window, Point& point);
bool ScreenToClient(Handle window, Point& point);
// The deepest visible, not minimised window whose window rectangle holds the
// screen point (topmost first), or 0.
Handle WindowFromPoint(Point screen);

// The top-level window with exactly that caption, 0 when none.
Handle FindWindow(const std::string& caption);

// The screen's size in pixels.
int ScreenWidth();
int ScreenHeight();

// ---------------------------------------------------------------------------
// Focus, activation, capture
// ---------------------------------------------------------------------------

// Gives the keyboard focus to window (0: nobody) and returns the window that
// had it.  The window's top-level window is activated first when it is not
// active.  WM_KILLFOCUS goes to the old window, then WM_SETFOCUS to the new.
// An invalid handle changes nothing and returns 0.
Handle SetFocus(Handle window);
Handle GetFocus();
// Activates a top-level window (the window's top-level ancestor is taken),
// raising it to the top, and returns the previously active one.  WM_ACTIVATE
// (kWaInactive) goes to the old window, then WM_ACTIVATEAPP (1) when no window
// was active, then WM_ACTIVATE (kWaActive) to the new one, whose default
// handling gives it the focus when the focus is not inside it.
Handle SetActiveWindow(Handle window);
Handle GetActiveWindow();
// The mouse capture: while set, all mouse messages go to this window (with
// its client coordinates, which may lie outside the client area).  Setting
// or releasing it sends WM_CAPTURECHANGED to the window that loses it.
Handle SetCapture(Handle window);
bool ReleaseCapture();
Handle GetCapture();

// Key state as of the last input message taken from the queue: bit 0x8000 is
// set while the key is down.  Mouse buttons are kVkLButton, ...
int16_t GetKeyState(uint32_t virtualKey);

// ---------------------------------------------------------------------------
// Cursor
// ---------------------------------------------------------------------------

enum class CursorShape : uint32_t {
  kArrow = 1, kCross, kSizeNeSw, kSizeNs, kSizeNwSe, kSizeWe, kIBeam, kSizeAll, kUpArrow, kWait,
};
inline constexpr CursorId StandardCursor(CursorShape shape) { return static_cast<CursorId>(shape); }
inline constexpr CursorId kFirstCreatedCursor = 0x100;

// Makes a cursor from a monochrome image of width x height (both 1 to 64) with
// its hot spot: andMask and xorMask hold one bit per pixel, rows padded to
// 16 bits, top row first (the classic cursor masks).  The masks are copied.
// Returns 0 for bad sizes or null masks.
CursorId CreateCursor(int width, int height, int hotX, int hotY, const uint8_t* andMask, const uint8_t* xorMask);
// The masks and hot spot of a created cursor, as CreateCursor got them; false
// for a standard or unknown id.  Backends read them to make their own cursor
// images.
struct CursorMasks {
  int width = 0, height = 0, hotX = 0, hotY = 0;
  std::vector<uint8_t> andMask, xorMask;
};
bool GetCursorMasks(CursorId cursor, CursorMasks& out);
// Frees a created cursor (standard ones stay); false for an unknown id.  The
// shown cursor falls back to the arrow when it is destroyed.
bool DestroyCursor(CursorId cursor);
// Sets the cursor shown and returns the previous one.
CursorId SetCursor(CursorId cursor);
CursorId GetCursor();
// The mouse position in screen coordinates.
Point GetCursorPos();
// Moves the mouse: a WM_MOUSEMOVE for the window under the new position (or
// the capture window) is queued, as if the mouse had been moved.
bool SetCursorPos(int x, int y);

// ---------------------------------------------------------------------------
// The message queue
// ---------------------------------------------------------------------------

// Order in which messages come out of a thread's queue:
//   1. posted and input messages, in the order they were queued (one queue,
//      so a click queued after a posted message is seen after it);
//   2. WM_QUIT, once PostQuitMessage was called;
//   3. WM_PAINT for a visible window with a non-empty update area (parents
//      before children, in creation order); it stays until the area is
//      validated (BeginPaint, ValidateRect, or DefWindowProc for WM_PAINT), so
//      removing it has no effect of its own;
//   4. WM_TIMER for each due timer, the earliest due first; several missed
//      periods give one message.  Removing it schedules the next one at the
//      first multiple of the interval after the current time.
// Before looking, the backend is asked for the input that has become due.
//
// The filter: window 0 takes the messages of every window of the thread and
// its thread messages; otherwise only that window's.  A range first..last (both
// 0: every message) selects by number; WM_QUIT comes only through a range that
// includes it, so flushing input never loses a quit.

inline constexpr unsigned kPmNoRemove = 0x0, kPmRemove = 0x1;

// Takes the next message into msg, waiting for one when none is there: the
// backend's wait (headless: the virtual clock moves to the next due timer or
// scripted input).  Returns 1 for a message, 0 for WM_QUIT (msg holds it),
// -1 for an invalid filter window.  When the backend reports that nothing
// more will ever come (headless: the input is over and no timer is set, or
// the time limit was reached), the result is 0 with a WM_QUIT of exit code 0,
// and so it stays for every later call.
int GetMessage(Message& msg, Handle window = kNoWindow, uint32_t first = 0, uint32_t last = 0);
// Looks for a message without waiting.  True when one was found; with
// kPmRemove it is taken out of the queue (as far as its kind allows, above).
bool PeekMessage(Message& msg, Handle window, uint32_t first, uint32_t last, unsigned flags);
// Queues WM_CHAR after the message when it is a key down with a character.
// Returns whether it did.
bool TranslateMessage(const Message& msg);
// Calls the procedure of msg.window with the message and returns its result;
// 0 for thread messages and invalid windows.  WM_TIMER with a callback-less
// timer goes to the procedure like any other message.
intptr_t DispatchMessage(const Message& msg);
// Queues a message for the window's thread (window 0: the calling thread).
// False for an invalid window.  Safe from any thread; wakes a waiting backend.
bool PostMessage(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Calls the window's procedure at once and returns its result (0 for an
// invalid window).  Must be called on the window's thread.
intptr_t SendMessage(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Makes the calling thread's queue deliver WM_QUIT with exitCode once the
// messages queued before have been taken.
void PostQuitMessage(int exitCode);
// The default handling of a message: WM_CLOSE destroys the window,
// WM_ERASEBKGND fills the update area with the class background (returns 1),
// WM_PAINT validates the window, WM_ACTIVATE gives the window the focus when
// it becomes active and the focus is not inside it, WM_SETCURSOR sets the
// class cursor; everything else returns 0.
intptr_t DefWindowProc(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// ---------------------------------------------------------------------------
// Timers
// ---------------------------------------------------------------------------

// Starts or restarts timer id of window: WM_TIMER (wParam id) every
// milliseconds, the first one milliseconds from now; intervals below 10 ms
// count as 10 ms.  A window of 0 makes a thread timer with a new identifier
// (id is ignored).  Returns the identifier, or 0 for an invalid window or
// an id of 0 for a window timer.
uint32_t SetTimer(Handle window, uint32_t id, uint32_t milliseconds);
// Stops a timer; pending WM_TIMER for it are not delivered any more.  False
// when there was no such timer.
bool KillTimer(Handle window, uint32_t id);

// ---------------------------------------------------------------------------
// Invalidation and the paint cycle
// ---------------------------------------------------------------------------

// Adds a rectangle of the client area (null: all of it) to the window's update
// area; with erase, the next BeginPaint sends WM_ERASEBKGND first.  The update
// area is kept as one bounding rectangle.  False for an invalid handle.
bool InvalidateRect(Handle window, const Rect* rect, bool erase);
// Removes a rectangle (null: everything) from the update area; the area
// shrinks only where the rectangle covers it across its full width or height.
bool ValidateRect(Handle window, const Rect* rect);
// The update area, empty when there is none.
bool GetUpdateRect(Handle window, Rect& rect);
// Sends WM_PAINT at once when the window has a non-empty update area (and is
// visible), then does the same for its children.
bool UpdateWindow(Handle window);

struct PaintInfo {
  Rect update;   // the area to paint, client coordinates
  bool erased;   // the background was erased (WM_ERASEBKGND returned nonzero)
};
// Starts painting: takes the update area (sending WM_ERASEBKGND when it was
// invalidated with erasing) and validates it.  Until EndPaint the drawing
// functions clip to that area.  False for an invalid handle or when a paint
// cycle of this window is already open.
bool BeginPaint(Handle window, PaintInfo& paint);
// Ends painting; what was drawn becomes visible.
bool EndPaint(Handle window);

// Copies width x height 8-bit pixels (rows pitch bytes apart, top row first)
// to client position (x, y), converted through the 256-entry palette, clipped
// to the client area (and, in a paint cycle, to the update area).  The
// buffers are only read during the call.  False for an invalid handle, a
// null buffer or a pitch below width.
bool PaintPixels(Handle window, int x, int y, const uint8_t* pixels, int pitch, int width, int height,
                 const PaletteEntry* palette);
// Fills a client rectangle with a colour (0xRRGGBB), clipped as above.
bool PaintRect(Handle window, const Rect& rect, uint32_t rgb);

// ---------------------------------------------------------------------------
// Capabilities
// ---------------------------------------------------------------------------

// Whether the installed backend has the capability; false for every one
// while no backend is installed.
bool HasCapability(Capability capability);

}  // namespace kavrel::platform
