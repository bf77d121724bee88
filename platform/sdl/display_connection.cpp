// Watching the connection to the display server (see display_connection.h).
#include "platform/sdl/display_connection.h"

#include <unistd.h>

#if KAVREL_HAVE_X11
#include <X11/Xlib.h>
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
#endif

}  // namespace

void WatchConnection() {
#if KAVREL_HAVE_X11
  XSetIOErrorHandler(OnIoError);
#endif
}

}  // namespace kavrel::platform::sdl
