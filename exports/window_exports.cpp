// Exported event, message-loop, window, page and headless-run functions.
// No exception leaves them except the end signal where the C API says so.
#include <cstring>
#include <memory>
#include <string>

#include "kavrel.h"
#include "kernel/errors.h"
#include "kernel/task.h"
#include "platform/headless/headless_window_system.h"
#include "platform/platform.h"
#include "platform/window_system.h"
#include "present/events.h"
#include "present/page.h"
#include "present/window.h"

using namespace kavrel;
using kernel::Task;
namespace ws = kavrel::platform;

namespace {

Task* LiveTask(KavrelTask* handle) {
  Task* task = kernel::FromHandle(handle);
  return kernel::IsAlive(task) ? task : nullptr;
}

int32_t SendAndUpdate(Task* task, KavrelEventInfo& e) {
  int32_t r = present::Dispatch(task, e);
  present::UpdateAll(task);
  return r;
}

// The runner's headless window system (one per process at a time).
std::unique_ptr<ws::headless::HeadlessWindowSystem>& Headless() {
  static std::unique_ptr<ws::headless::HeadlessWindowSystem> system;
  return system;
}

present::Page* PageOf(void* page) { return static_cast<present::Page*>(page); }

}  // namespace

extern "C" {

KAVREL_API int32_t KAVREL_CALL KavrelSendEvent(KavrelTask* handle, int32_t code) {
  Task* task = LiveTask(handle);
  if (!task) return 0;
  KavrelEventInfo e{};
  e.type = code;
  return SendAndUpdate(task, e);
}

KAVREL_API int32_t KAVREL_CALL KavrelSendEventEx(KavrelTask* handle, KavrelEventInfo* event) {
  Task* task = LiveTask(handle);
  if (!task || !event) return 0;
  return SendAndUpdate(task, *event);
}

KAVREL_API int32_t KAVREL_CALL KavrelMessageLoop(KavrelTask* handle, int32_t show) {
  Task* task = LiveTask(handle);
  if (!task) return 0;
  try {
    KavrelSendEvent(handle, present::kEvInit);
    if (ws::Handle first = present::GetWindowHandle(task, 1)) ws::ShowWindow(first, show);
    ws::Message msg;
    while (ws::GetMessage(msg) > 0) {
      ws::TranslateMessage(msg);
      ws::DispatchMessage(msg);
    }
    return static_cast<int32_t>(msg.wParam);
  } catch (const kernel::wsEnd& end) {
    return end.code;
  }
}

KAVREL_API int32_t KAVREL_CALL KavrelMessageLoopEx(KavrelTask* handle, int32_t show, KavrelIdleProc idle) {
  Task* task = LiveTask(handle);
  if (!task) return 0;
  try {
    KavrelSendEvent(handle, present::kEvInit);
    if (ws::Handle first = present::GetWindowHandle(task, 1)) ws::ShowWindow(first, show);
    ws::Message msg;
    for (;;) {
      if (ws::PeekMessage(msg, ws::kNoWindow, 0, 0, ws::kPmRemove)) {
        if (msg.message == ws::kWmQuit) return static_cast<int32_t>(msg.wParam);
        ws::TranslateMessage(msg);
        ws::DispatchMessage(msg);
        if (idle) idle(1);
      } else {
        if (idle) idle(0);
        // Without an idle function that waits, a headless run would spin
        // forever once its input is over: let the backend wait (it ends
        // the run when nothing more can come).
        if (ws::HasCapability(ws::Capability::kVirtualClock) &&
            !ws::PeekMessage(msg, ws::kNoWindow, 0, 0, ws::kPmNoRemove)) {
          if (ws::GetMessage(msg) <= 0) return static_cast<int32_t>(msg.wParam);
          ws::TranslateMessage(msg);
          ws::DispatchMessage(msg);
          if (idle) idle(1);
        }
      }
    }
  } catch (const kernel::wsEnd& end) {
    return end.code;
  }
}

KAVREL_API int32_t KAVREL_CALL KavrelInitError(void) {
  return ws::MessageBox("Unable to initialize", "Kavrel", ws::kMbOk | ws::kMbIconWarning | ws::kMbTaskModal);
}

KAVREL_API int32_t KAVREL_CALL KavrelRegisterWindowClass(const char* name, uint32_t background) {
  if (!name || !*name) return 0;
  ws::WindowClass c;
  c.name = name;
  c.procedure = KavrelProc;
  c.windowExtra = 8;
  c.background = background;
  return ws::RegisterClass(c) ? 1 : 0;
}

KAVREL_API KavrelSurface KAVREL_CALL pageGetDC(void* page) { return present::GetContext(*PageOf(page)); }
KAVREL_API void KAVREL_CALL pageReleaseDC(void* page, KavrelSurface dc) { present::ReleaseContext(*PageOf(page), dc); }
KAVREL_API KavrelSurface KAVREL_CALL pageGetPalette(void* page) {
  return present::PaletteHandle(PageOf(page)->paletteSlot);
}
KAVREL_API KavrelSurface KAVREL_CALL pageGetBitmap(void* page) { return PageOf(page)->picture; }

KAVREL_API int32_t KAVREL_CALL KavrelSetTraceLevel(KavrelTask* handle, int32_t level) {
  Task* task = LiveTask(handle);
  if (!task) return -1;
  int32_t previous = task->traceLevel;
  task->traceLevel = level;
  return previous;
}

// ---- headless runs ----------------------------------------------------------

KAVREL_API int32_t KAVREL_CALL KavrelHeadlessStart(int32_t width, int32_t height, int64_t untilMs) {
  if (Headless() || width < 1 || height < 1) return 0;
  ws::headless::Options options;
  options.screenWidth = width;
  options.screenHeight = height;
  options.timeLimit = untilMs < 0 ? ws::headless::kNoTimeLimit : static_cast<uint64_t>(untilMs);
  Headless() = std::make_unique<ws::headless::HeadlessWindowSystem>(options);
  return 1;
}

KAVREL_API int32_t KAVREL_CALL KavrelHeadlessLoadInput(const char* path, char* error, int32_t errorSize) {
  if (!Headless() || !path) return 0;
  std::string message;
  if (Headless()->LoadInputFile(path, &message)) return 1;
  if (error && errorSize > 0) std::snprintf(error, static_cast<size_t>(errorSize), "%s", message.c_str());
  return 0;
}

KAVREL_API int32_t KAVREL_CALL KavrelHeadlessWriteScreenshot(const char* path) {
  if (!Headless() || !path) return 0;
  return Headless()->WriteScreenshot(path, nullptr) ? 1 : 0;
}

KAVREL_API int32_t KAVREL_CALL KavrelHeadlessWriteLog(const char* path) {
  if (!Headless() || !path) return 0;
  return Headless()->WriteRecord(path, nullptr) ? 1 : 0;
}

KAVREL_API int64_t KAVREL_CALL KavrelHeadlessTime(void) {
  return Headless() ? static_cast<int64_t>(Headless()->Time()) : -1;
}

KAVREL_API void KAVREL_CALL KavrelHeadlessStop(void) { Headless().reset(); }

}  // extern "C"
