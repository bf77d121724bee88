// Delivery of scripted input items through the window system's input entry
// points (InputMouseMove, InputMouseButton, InputKey) and its message queue,
// the same doors real input uses.  Shared by every backend that takes an
// input script, so one script means the same on all of them.
#pragma once

#include "platform/headless/input_script.h"

namespace kavrel::platform::headless {

// The window a reference names now, 0 when there is none.
Handle ResolveWindow(const WindowRef& ref);

// Where a position item points, in screen coordinates; false when it is
// relative to a window that does not exist (the item is then dropped).
bool ScreenPointOf(const InputItem& item, Point& screen);

enum class Delivered { kDone, kDropped, kEnd, kAnswer };  // kAnswer: a box answer or dialog choice, kept apart
// Delivers one item on the message-loop thread.  Answers are not input (the
// backend keeps them for its message boxes) and "end" is the backend's to
// act on: both are only reported.
Delivered DeliverInput(const InputItem& item);

}  // namespace kavrel::platform::headless
