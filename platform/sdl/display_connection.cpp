// Watching the connection to the display server (see display_connection.h).
#include "platform/sdl/display_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#if KAVREL_HAVE_X11
#include <X11/Xlib.h>
#endif

namespace kavrel::platform::sdl {

namespace {

std::atomic<bool> lost{false};

void Report() {
  // Once, from whichever call found the break first; write(2) because the
  // handler may run inside a stdio call of the same thread.
  if (!lost.exchange(true)) {
    ssize_t written = write(STDERR_FILENO, kConnectionLostMessage, sizeof kConnectionLostMessage - 1);
    (void)written;
  }
}

#if KAVREL_HAVE_X11
std::atomic<::Display*> watched{nullptr};

// Returning from the exit handler keeps the process alive; Xlib has marked
// the display broken and fails every later call on it.
void OnExit(::Display*, void*) { Report(); }

int OnIoError(::Display* display) {
  Report();
  // A display we gave no exit handler (none should exist: SDL opens one)
  // would exit from inside Xlib after we return: end here instead, without
  // running the destructors of a process that is in the middle of a call.
  if (display != watched.load()) _exit(4);
  return 0;
}
#endif

}  // namespace

void WatchConnection() {
  lost = false;
#if KAVREL_HAVE_X11
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return;
  // SDL names its display only through a window: a hidden one, never mapped.
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
  if (!probe) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(probe, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
    watched = info.info.x11.display;
    XSetIOErrorExitHandler(info.info.x11.display, OnExit, nullptr);
    XSetIOErrorHandler(OnIoError);
  }
  SDL_DestroyWindow(probe);
#endif
}

bool ConnectionLost() { return lost.load(); }

}  // namespace kavrel::platform::sdl
