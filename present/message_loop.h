// The message loops of a task's windows: the init event, showing the first
// window, and taking and dispatching messages until the run ends, with or
// without the host's idle function.
#pragma once

#include <cstdint>

#include "kavrel.h"

namespace kavrel::kernel {
struct Task;
}

namespace kavrel::present {

// Dispatches one event to the task and brings its windows up to date.
// Returns what Dispatch returned.
int32_t SendEvent(kernel::Task* task, KavrelEventInfo& event);

// Sends EV_INIT, shows window 1 with the show command, then takes and
// dispatches messages until WM_QUIT.  Returns the quit message's exit code.
// The end signal (kernel::wsEnd) of a script that ends the task passes to
// the caller, which records the end.
int32_t RunMessageLoop(kernel::Task* task, int32_t show);
// The same, polling: idle (may be null) is called with 1 after each message
// and with 0 whenever none was waiting.  On a backend with a virtual clock
// the loop waits when nothing is queued after idle returned, so a run ends
// once its input is over instead of spinning.
int32_t RunMessageLoopEx(kernel::Task* task, int32_t show, KavrelIdleProc idle);

}  // namespace kavrel::present
