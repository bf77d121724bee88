// The system area's registration (see exports/areas.cpp).
#pragma once

namespace kavrel::kernel {
struct Task;
}

namespace kavrel::system {

// Registers the area's commands, the program hook of EXEC and the hook that
// ends a task's print job at shut-down.
void RegisterSystemArea();

// Ends and frees the task's print job, if any (delivering what it printed).
void ReleasePrintJob(kernel::Task* task);

}  // namespace kavrel::system
