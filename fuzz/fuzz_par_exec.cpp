// Running arbitrary PAR text in a task, with a limit on the statements run
// so that loops end.  Every script error is answered with Ignore silently.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "kernel/errors.h"
#include "kernel/interpreter.h"
#include "kernel/parfile.h"
#include "kernel/startup.h"
#include "platform/headless/headless_window_system.h"
#include "platform/platform.h"

using namespace kavrel::kernel;

namespace {
Task* FuzzTask() {
  static Task* task = [] {
    // The virtual clock: SLEEP and waiting take no real time, and a nested
    // WAIT ends at once since no input can come.
    static kavrel::platform::headless::HeadlessWindowSystem windows;
    kavrel::platform::SetMessageBoxEcho(false);
    kavrel::platform::SetDefaultMessageBoxAnswer(kavrel::platform::kIdIgnore);
    Task* t = nullptr;
    BuildTask(&t, nullptr, "no-such-file-for-fuzzing.par", 0);
    return t;
  }();
  return task;
}
}  // namespace

// Scripts can write files (ASAVE, BSAVE, BPUT): they run in a folder of
// their own, and the fuzzer's folder is current again between inputs.
class ScratchFolder {
 public:
  ScratchFolder() {
    static const std::string scratch = [] {
      char folder[] = "/tmp/kavrel-fuzz-par-exec-XXXXXX";
      if (!mkdtemp(folder)) std::abort();
      return std::string(folder);
    }();
    char here[4096];
    if (!getcwd(here, sizeof here) || chdir(scratch.c_str()) != 0) std::abort();
    home_ = here;
  }
  ~ScratchFolder() {
    if (chdir(home_.c_str()) != 0) std::abort();
  }

 private:
  std::string home_;
};

// The task is built before the first input, so that what it holds for the
// whole run is not taken for a leak of that input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzTask();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScratchFolder scratch;
  Task* task = FuzzTask();
  std::unique_ptr<ParFile> par = ParFile::LoadFromMemory(data, size, "FUZZ.PAR", task, false);
  if (par) {
    SetStatementLimit(2000);
    try {
      RunPar(par.get(), 1);
    } catch (const wsEnd&) {
    } catch (const ErrorDescription&) {
    }
    SetStatementLimit(0);
  }
  return 0;
}
