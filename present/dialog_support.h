// What the dialog, edit-field and printing commands share: the scope that
// holds the task's event lock while the user is asked, and the parser of
// the file dialogs' filter strings.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dialogs.h"

namespace kavrel::kernel {
struct Task;
}

namespace kavrel::present {

// Sets the task's event lock for its life and restores the previous state
// (a box inside a DLL call leaves the call's lock set).  Null task: nothing.
class EventLockScope {
 public:
  explicit EventLockScope(kernel::Task* task);
  ~EventLockScope();
  EventLockScope(const EventLockScope&) = delete;
  EventLockScope& operator=(const EventLockScope&) = delete;

 private:
  kernel::Task* task_;
  int32_t previous_;
};

// "Pictures|*.BMP|All|*.*|" as the dialog's list of entries; empty text:
// none.
std::vector<platform::FileFilter> ParseFilter(const char* filter);

}  // namespace kavrel::present
