// Entering another PAR file and returning to the caller: the links between
// the task's current file and its callers change only here.
#include "kernel/file_entry.h"

#include <cstdio>

#include "kernel/errors.h"
#include "kernel/interpreter.h"
#include "kernel/task.h"

namespace kavrel::kernel {

int32_t EnterFile(Task& task, std::unique_ptr<ParFile> next, const FileEntry& how) {
  std::unique_ptr<ParFile> left(task.currentPar);
  if (how.link == FileEntry::kCall) {
    next->CalledFrom(std::move(left));
  } else {
    next->TakeCallersOf(*left);
    left.reset();
  }
  // Before this the left file (or its chain) is owned here; the caller link
  // of the entered file keeps the chain from now on.
  ParFile* entered = next.release();
  task.currentPar = entered;
  if (how.resume == FileEntry::kRunNow) {
    SetTaskInt(&task, "EVENT", 0);
    return RunPar(entered, 1);
  }
  parcall request{1, {}, 0};
  std::snprintf(request.label, sizeof request.label, "%s", how.label ? how.label : "");
  throw request;
}

void ReturnToCaller(Task& task) {
  std::unique_ptr<ParFile> left(task.currentPar);
  std::unique_ptr<ParFile> caller = left->TakeCaller();
  int32_t resume = caller->returnLine() + 1;
  task.currentPar = caller.release();
  left.reset();
  throw parcall{resume, {}, 1};
}

}  // namespace kavrel::kernel
