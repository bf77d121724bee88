// Watching the connection to the display server: a connection that breaks
// (the X server ends, the session is closed) ends the process with one line
// of ours and exit status kConnectionLostStatus, instead of Xlib's fatal
// message and its exit() from inside a call, whose exit handlers then run
// against a process in the middle of drawing.
//
// The process ends at once, from Xlib's I/O error handler: nothing can be
// handed back to the run, because SDL goes on using the display after a
// handler returns (it reads events that never came and crashes, or waits in
// XIfEvent for an answer that never comes), so a run cannot end in order
// once its display is gone.  Output files of the run are not finished.  On
// drivers other than x11 this does nothing.
#pragma once

namespace kavrel::platform::sdl {

// The line written to standard error when the connection breaks.
inline constexpr const char kConnectionLostMessage[] = "kavrel: the connection to the display was lost\n";
inline constexpr int kConnectionLostStatus = 4;

// Installs Xlib's I/O error handler for the process (any thread, any
// display).  Call before SDL's video starts and again after it has.
void WatchConnection();

}  // namespace kavrel::platform::sdl
