// The plain values that the window-system interface and its backends share:
// handles, points, rectangles, palette entries, messages, cursor ids and the
// capabilities a backend may have.  Kept apart from window_system.h so that
// the backend interface (window_backend.h) and the list of display backends
// need not include the whole window system.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace kavrel::platform {

// A window handle: a 32-bit number, 0 for none.  Handles are handed out in
// increasing order and never reused while the process runs, so they are the
// same from run to run of the same program.
using Handle = uint32_t;
inline constexpr Handle kNoWindow = 0;

struct Point {
  int x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// A rectangle from (left, top) inclusive to (right, bottom) exclusive.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
  bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// One palette entry as the core stores palettes (the flags byte is ignored).
struct PaletteEntry {
  uint8_t red, green, blue, flags;
};

struct Message {
  Handle window = kNoWindow;  // 0 for thread messages (WM_QUIT, PostThreadMessage)
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  uint32_t time = 0;          // TickCount() when the message was queued
  Point point;                // cursor position (screen) when it was queued
  // Filled by the backend for key-down messages: the character (1-255) that
  // TranslateMessage makes of it, 0 for none.
  uint32_t character = 0;
};

// A cursor: 0 is none (no cursor shown), the standard shapes have fixed ids,
// created cursors get ids from kFirstCreatedCursor on.
using CursorId = uint32_t;

enum class Capability {
  kWindows,         // a backend is installed: windows can be created
  kRealDisplay,     // windows are seen by a person (false headless)
  kPaletteDisplay,  // the screen uses a hardware palette (palette messages are sent)
  kVirtualClock,    // time moves only with waiting, Sleep and timers (headless)
  kScreenshots,     // the backend composes its screen into an image (headless::ComposeScreen)
  kScriptedInput,   // input can come from an input script instead of a person
  kRunLog,          // the backend keeps a record of the run that can be written out
};

// A set of capabilities: what an entry of the list of display backends
// offers before it is started (display_backends.h).
class CapabilitySet {
 public:
  constexpr CapabilitySet() = default;
  constexpr CapabilitySet(std::initializer_list<Capability> capabilities) {
    for (Capability c : capabilities) bits_ |= Bit(c);
  }
  constexpr bool Has(Capability capability) const { return (bits_ & Bit(capability)) != 0; }

 private:
  static constexpr uint32_t Bit(Capability c) { return 1u << static_cast<unsigned>(c); }
  uint32_t bits_ = 0;
};

}  // namespace kavrel::platform
