// Exported task, PAR-file and number functions.  No exception leaves them:
// the end signal of a run marks the task as ended (exports/boundary.h).
#include <cstring>
#include <string>
#include <vector>

#include "exports/areas.h"
#include "exports/boundary.h"
#include "kavrel.h"
#include "kernel/errors.h"
#include "kernel/expr.h"
#include "kernel/interpreter.h"
#include "kernel/parfile.h"
#include "kernel/startup.h"
#include "base/text.h"
#include "platform/platform.h"

using namespace kavrel::kernel;
using kavrel::exports::Guarded;
using kavrel::exports::UsableTask;
namespace base = kavrel::base;
namespace platform = kavrel::platform;

namespace {

// KavrelInterpreterEx's event record as the scripts see it.
void SetEventVariables(Task* task, const KavrelEventInfo& e) {
  SetTaskInt(task, "BUTTON", e.button);
  SetTaskInt(task, "EVENT", e.type);
  SetTaskInt(task, "ANI", e.animation);
  SetTaskInt(task, "TIMER", e.timer);
  SetTaskInt(task, "KEY", e.key);
  SetTaskInt(task, "COMMAND", e.command);
  SetTaskInt(task, "HOT", e.hot);
  SetTaskInt(task, "MOUSE_X", e.mouseX);
  SetTaskInt(task, "MOUSE_Y", e.mouseY);
  SetTaskInt(task, "VALID", e.valid);
  SetTaskInt(task, "WINDOW", e.window);
}

}  // namespace

extern "C" {

KAVREL_API int32_t KAVREL_CALL KavrelExecute(const char* name, int32_t printErrors) {
  std::string chosen;
  if (!name) {
    const auto& args = platform::Arguments();
    if (args.size() < 2) return 0;
    chosen = args[1];
    name = chosen.c_str();
  }
  kavrel::RegisterAreas();
  Task* task = nullptr;
  int32_t result = 1;
  try {
    BuildTask(&task, nullptr, nullptr, name, printErrors);
  } catch (...) {
    // The end signal (STOP, a fatal error) or anything else that ended the
    // construction: the task is gone.
    result = 0;
  }
  if (task) {
    try {
      ShutdownTask(task);
      ReleaseTask(task);
    } catch (...) {
    }
  }
  return result;
}

KAVREL_API void KAVREL_CALL KavrelInitTask(void* hostInstance, KavrelWindowClassEntry* classes, KavrelTask** out) {
  if (!out) return;
  *out = nullptr;
  kavrel::RegisterAreas();
  Task** slot = reinterpret_cast<Task**>(out);
  try {
    BuildTask(slot, hostInstance, classes, nullptr, 0);
    kavrel::exports::NoteTaskBuilt(*slot);
  } catch (...) {
    // The construction ended: a start-up file was missing, a script error
    // or the end signal ended the init script.  Each of these has been
    // reported (or was the script's own STOP); the host gets no task.  The
    // system palette goes back to static use here once palettes exist.
    if (Task* task = *slot) {
      try {
        ShutdownTask(task);
        ReleaseTask(task);
      } catch (...) {
      }
    }
    *out = nullptr;
  }
}

KAVREL_API int32_t KAVREL_CALL KavrelDeleteTaskEx(KavrelTask* handle, int32_t logo) {
  Task* task = FromHandle(handle);
  if (!IsAlive(task)) return 0;
  task->logoOnDelete = logo;
  bool shutDown = true;
  try {
    ShutdownTask(task);
  } catch (...) {
    shutDown = false;
  }
  kavrel::exports::ForgetTask(task);
  if (shutDown) {
    try {
      ReleaseTask(task);
    } catch (...) {
    }
  }
  return 1;
}

KAVREL_API int32_t KAVREL_CALL KavrelDeleteTask(KavrelTask* task) { return KavrelDeleteTaskEx(task, 1); }

KAVREL_API int32_t KAVREL_CALL KavrelTaskEnded(KavrelTask* handle, int32_t* code) {
  Task* task = FromHandle(handle);
  if (!IsAlive(task)) return 0;
  return kavrel::exports::HasEnded(task, code) ? 1 : 0;
}

KAVREL_API KavrelUserProc KAVREL_CALL KavrelSetUserProc(KavrelTask* handle, KavrelUserProc proc) {
  Task* task = UsableTask(handle);
  if (!task) return nullptr;
  KavrelUserProc previous = task->userProc;
  task->userProc = proc;
  return previous;
}

KAVREL_API const char* KAVREL_CALL KavrelGetProfile(KavrelTask* handle) {
  if (Task* task = FromHandle(handle)) return task->profilePath;
  static char buffer[260];
  std::snprintf(buffer, sizeof buffer, "%s", ProfilePathFor(platform::HostModulePath()).c_str());
  return buffer;
}

KAVREL_API void* KAVREL_CALL KavrelSetHostModule(const char* path) {
  if (!path || !*path) {
    platform::SetHostModulePath("");
    return nullptr;
  }
  void* module = platform::OpenResourceModule(path);
  platform::SetHostModulePath(platform::ModulePath(module));
  return module;
}

KAVREL_API void KAVREL_CALL KavrelSetArguments(int32_t argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int32_t i = 0; i < argc && argv; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  platform::SetArguments(std::move(args));
}

KAVREL_API KavrelParFile* KAVREL_CALL KavrelLoadPar(KavrelTask* handle, const char* path, int32_t flags) {
  Task* task = FromHandle(handle);
  if (!path || kavrel::exports::HasEnded(task)) return nullptr;
  // A missing file reported as an error can end the task (its Abort).
  return Guarded(task, static_cast<KavrelParFile*>(nullptr), [&]() -> KavrelParFile* {
    std::unique_ptr<ParFile> par = ParFile::LoadFromFile(path, task, flags, false);
    if (!par || !par->task()) return nullptr;
    return reinterpret_cast<KavrelParFile*>(par.release());  // the host's from here on
  });
}

KAVREL_API KavrelParFile* KAVREL_CALL KavrelCreateEmptyPar(KavrelTask* handle) {
  Task* task = FromHandle(handle);
  if (kavrel::exports::HasEnded(task)) return nullptr;
  return Guarded(task, static_cast<KavrelParFile*>(nullptr),
                 [&] { return reinterpret_cast<KavrelParFile*>(ParFile::CreateEmpty(task).release()); });
}

KAVREL_API void KAVREL_CALL KavrelFreePar(KavrelParFile* par) { delete FromHandle(par); }

KAVREL_API int32_t KAVREL_CALL KavrelInterpreter(KavrelParFile* handle, int32_t line) {
  ParFile* par = FromHandle(handle);
  Task* task = par ? par->task() : nullptr;
  if (kavrel::exports::HasEnded(task)) return 0;
  return Guarded(task, 0, [&] { return RunPar(par, line); });
}

KAVREL_API int32_t KAVREL_CALL KavrelInterpreterEx(KavrelParFile* handle, int32_t line, const KavrelEventInfo* e) {
  ParFile* par = FromHandle(handle);
  Task* task = par ? par->task() : nullptr;
  if (kavrel::exports::HasEnded(task)) return 0;
  return Guarded(task, 0, [&] {
    if (par && e) SetEventVariables(task, *e);
    return RunPar(par, line);
  });
}

// ---------------------------------------------------------------------------
// EvalExpression: an expression without variables, for the host
// ---------------------------------------------------------------------------

KAVREL_API int32_t KAVREL_CALL EvalExpression(const char* text, int32_t* result) {
  if (!text) return 0;
  return Guarded(kavrel::exports::NewestTask(), 0, [&] {
    const char* end = nullptr;
    Value v = Evaluate(text, nullptr, nullptr, &end);
    if (result) *result = v.AsInt();
    return 1;
  });
}

// ---------------------------------------------------------------------------
// strtolong: an integer read as scripts read it
// ---------------------------------------------------------------------------

KAVREL_API int32_t KAVREL_CALL strtolong(const char* text, char** end) {
  const char* e = nullptr;
  int32_t v = base::StrToLong(text, &e);
  if (end) *end = const_cast<char*>(e);
  return v;
}

}  // extern "C"
