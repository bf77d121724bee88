// The SDL2 display backend: native windows on a desktop, real input and the
// real monotonic clock.
//
// Scripted input (--events) is delivered at its times on the real clock;
// its `answer` and `choose` items stand for the person at the first
// message box or file dialog shown at or after their time.
//
// Each visible top-level window of the window system is one native window
// sized to its client area times the scale, titled with its caption; the
// frame around it is the desktop's.  A window with a menu bar shows the bar
// (the window system's own drawing, menus.h) directly above its client
// area in the same native window, which is that much taller; an open popup
// menu is drawn into every native window it covers (what lies outside them
// is not seen).  Clicks on the bar and the popup reach the menus through
// the window system's input at their screen points, as headless.  Child
// windows are composited into their top-level window as on the headless
// screen: the backend only shows the pixels the shared window-system model
// holds.  A streaming texture per
// window receives only the bounding rectangle of what changed since the last
// upload, and a window is presented at most once per display refresh and
// only when something changed.
//
// Coordinates: the window system's screen is the display divided by the
// scale (nearest-neighbour integer scaling); a native window at desktop pixel
// (X, Y) holds the client area at screen point (X / scale, Y / scale), and
// mouse positions map back exactly.  A script moving its window moves the
// native one; the user moving the native one moves the window.  A top-level
// window whose client area covers the whole screen (the applications' own
// full-screen mode) is shown full screen on the desktop, letterboxed; Alt+Enter
// toggles that for the active window.
//
// Waiting blocks in SDL_WaitEventTimeout until input, the next timer, the
// next scripted item or the next present is due, so an idle application uses
// no processor time; PostMessage from another thread wakes it with a user
// event.  A close request of a native window (or SIGINT/SIGTERM) becomes
// WM_CLOSE for its window, so the scripts decide as they do everywhere.
//
// Use: on the message-loop thread, the thread that initialised SDL video.
// One at a time; start it through the list of display backends.
#pragma once

#include "platform/display.h"
#include "platform/window_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Cursor;

namespace kavrel::platform::sdl {

// Whether SDL's video initialises here with a driver that shows windows to a
// person (not the dummy or offscreen drivers).
bool Available();

// The factory of the sdl entry of the list of display backends.  Null with a
// message on standard error when SDL's video cannot start.
std::unique_ptr<Display> CreateDisplay(const DisplayOptions& options);

// Cursors made with platform::CreateCursor are shown through this hook: it
// returns the SDL cursor for such an id, or null for the arrow.  The cursor
// stays owned by whoever set the hook and must live until its id is
// destroyed or the hook changes.  Set it on the message-loop thread; it is
// called there whenever the window system's cursor becomes a created one.
// A display started without a hook sets its own (cursor_images.h: colour
// cursors made from the masks with SDL_CreateColorCursor) and frees what it
// made when it ends; the standard shapes are SDL's system cursors.
using CursorImageHook = SDL_Cursor* (*)(CursorId cursor);
void SetCursorImageHook(CursorImageHook hook);

// What the presentation did, for tests and benchmarks.
struct PresentStats {
  uint64_t presents = 0;        // windows presented
  uint64_t uploads = 0;         // texture updates
  uint64_t uploadedPixels = 0;  // pixels handed to the renderer
};
PresentStats Stats();
// Presents what changed now, without waiting for the next display refresh
// (tests and benchmarks); false when no SDL display runs.
bool PresentNow();

// The screen as the windows show it, read back from their renderers (what
// --screenshot writes): the screen's size, black outside the windows' client
// areas; rgb holds 3 bytes a pixel, rows of width * 3 bytes, top row first.
struct ScreenImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};
bool ReadScreen(ScreenImage& image, std::string* error);

}  // namespace kavrel::platform::sdl
