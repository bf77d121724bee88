// The system area's registration: its command handlers and the program
// hook of EXEC.
#pragma once

namespace kavrel::system {

void RegisterSystemArea();

}  // namespace kavrel::system
