// The presentation area's registration: its commands and the window hooks
// the kernel calls.
#pragma once

namespace kavrel::present {

// Registers present's command handlers with the command table and installs
// the kernel's window hooks.  Called once, from the composition of the
// areas, before any task runs.
void RegisterPresentArea();

}  // namespace kavrel::present
