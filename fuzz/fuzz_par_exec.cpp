// Running arbitrary PAR text in a task, with a limit on the statements run
// so that loops end.  Every script error is answered with Ignore silently.
#include <cstddef>
#include <cstdint>

#include "kernel/errors.h"
#include "kernel/interpreter.h"
#include "kernel/parfile.h"
#include "kernel/startup.h"
#include "platform/platform.h"

using namespace kavrel::kernel;

namespace {
Task* FuzzTask() {
  static Task* task = [] {
    kavrel::platform::SetMessageBoxEcho(false);
    kavrel::platform::SetDefaultMessageBoxAnswer(kavrel::platform::kIdIgnore);
    Task* t = nullptr;
    BuildTask(&t, nullptr, "no-such-file-for-fuzzing.par", 0);
    return t;
  }();
  return task;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Task* task = FuzzTask();
  ParFile* par = ParFile::LoadFromMemory(data, size, "FUZZ.PAR", task, false);
  if (par->HasText()) {
    SetStatementLimit(2000);
    try {
      RunPar(par, 1);
    } catch (const wsEnd&) {
    } catch (const ErrorDescription&) {
    }
    SetStatementLimit(0);
  }
  delete par;
  return 0;
}
