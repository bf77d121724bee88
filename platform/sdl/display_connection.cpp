// Watching the connection to the display server (see display_connection.h).
#include "platform/sdl/display_connection.h"

#include <unistd.h>

#if KAVREL_HAVE_X11
#include <X11/Xlib.h>

#include "platform/sonames.h"
#include "platform/lazy_library.h"
#endif

namespace kavrel::platform::sdl {

namespace {

#if KAVREL_HAVE_X11
// write(2) and _exit: the handler runs inside an Xlib call, perhaps inside a
// stdio or allocator call of the same thread, and must not return.
int OnIoError(::Display*) {
  ssize_t written = write(STDERR_FILENO, kConnectionLostMessage, sizeof kConnectionLostMessage - 1);
  (void)written;
  _exit(kConnectionLostStatus);
}

// Xlib is opened, not linked: SDL opens it itself when its x11 driver
// starts, and the same library then has our handler.
decltype(&::XSetIOErrorHandler) setIoErrorHandler = nullptr;
const LazySymbol kXlibSymbols[] = {{"XSetIOErrorHandler", reinterpret_cast<void**>(&setIoErrorHandler)}};
LazyLibrary xlib("Xlib", {KAVREL_SONAME_X11}, kXlibSymbols, 1);
#endif

}  // namespace

void WatchConnection() {
#if KAVREL_HAVE_X11
  if (xlib.Load()) setIoErrorHandler(OnIoError);
#endif
}

}  // namespace kavrel::platform::sdl
