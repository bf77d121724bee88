// Watching the connection to the display server: a connection that breaks
// (the X server ends, the session is closed) ends the run with one message
// of ours instead of Xlib's fatal message and its exit from inside a call.
//
// Xlib reports a broken connection to its I/O error handler and then exits
// the process unless the display has an exit handler that returns.  Watch()
// installs both for the display SDL's video driver uses; afterwards every
// Xlib call on that display fails at once, so the backend stops using the
// display and the message loop ends.  On drivers other than x11 (Wayland
// reports a lost connection as an error of its own) Watch() does nothing and
// Lost() stays false.
#pragma once

namespace kavrel::platform::sdl {

// The line written to standard error, once, when the connection breaks.
inline constexpr const char kConnectionLostMessage[] = "kavrel: the connection to the display was lost\n";

// Starts watching the connection of SDL's current video driver.  Call on the
// message-loop thread after SDL's video has started; again after a restart.
void WatchConnection();
// Whether the watched connection broke since WatchConnection.  Any thread.
bool ConnectionLost();

}  // namespace kavrel::platform::sdl
