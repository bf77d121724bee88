// Running arbitrary PAR text in a task, with a limit on the statements run
// so that loops end.  Every script error is answered with Ignore silently.
#include <cstddef>
#include <cstdint>

#include "script_fuzzing.h"

using namespace kavrel::kernel;

namespace {

// The virtual clock: SLEEP and waiting take no real time, and a nested WAIT
// ends at once since no input can come.
Task* FuzzTask() {
  static Task* task = kavrel::fuzzing::BuildFuzzTask(nullptr, false);
  return task;
}

}  // namespace

// The task is built before the first input, so that what it holds for the
// whole run is not taken for a leak of that input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzTask();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Scripts can write files (ASAVE, BSAVE, BPUT): they run in a folder of
  // their own.
  kavrel::fuzzing::InScratchFolder scratch("kavrel-fuzz-par-exec");
  kavrel::fuzzing::RunFuzzScript(FuzzTask(), data, size);
  kavrel::fuzzing::SilenceTask(FuzzTask());
  return 0;
}
