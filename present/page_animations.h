// Page animations: five slots per task (animation_slots.h), each copying
// successive cells of a film strip from a source page into the current
// page, advanced by the 100 ms media poll while scripts run, with EV_ANI at
// their end.  The ANI command is declared in present_commands.h.
#pragma once

#include "present/animation_slots.h"

namespace kavrel::present {

// One 100 ms poll: advances slots 1 to 5 in order.  Returns whether any drew
// (the caller updates the windows).
bool AdvanceAnimations(kernel::Task* task);

}  // namespace kavrel::present
