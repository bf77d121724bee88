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

// The runner's headless window system (one per process at a time).
std::unique_ptr<ws::headless::HeadlessWindowSystem>& Headless() {
  static std::unique_ptr<ws::headless::HeadlessWindowSystem> system;
  return system;
}

present::Page* PageOf(void* page) { return static_cast<present::Page*>(page); }

}  // namespace

extern "C" {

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
