// Exported window, page and headless-run functions.
#include <cstring>
#include <memory>
#include <string>

#include "kavrel.h"
#include "kernel/errors.h"
#include "kernel/task.h"
#include "platform/platform.h"
#include "platform/window_system.h"
#include "present/events.h"
#include "present/message_loop.h"
#include "present/page.h"
#include "present/run_display.h"
#include "present/window.h"

using namespace kavrel;
using kernel::Task;
namespace ws = kavrel::platform;

namespace {

// An unchecked cast: the page functions below dereference the result at once, so the host must
// pass a live, non-null page.
present::Page* PageOf(void* page) { return static_cast<present::Page*>(page); }

}  // namespace

extern "C" {

KAVREL_API int32_t KAVREL_CALL KavrelInitError(void) {
  return ws::MessageBox("Unable to initialize", "Kavrel", ws::kMbOk | ws::kMbIconWarning | ws::kMbTaskModal);
}

KAVREL_API int32_t KAVREL_CALL KavrelRegisterWindowClass(const char* name, uint32_t background) {
  // A null or empty name is refused before anything is registered, with the same 0 as a failed
  // registration.
  if (!name || !*name) return 0;
  ws::WindowClass c;
  c.name = name;
  // Every class registered here shares KavrelProc, so messages of its windows reach the library
  // and not a procedure of the host.
  c.procedure = KavrelProc;
  c.windowExtra = 8;
  c.background = background;
  return ws::RegisterClass(c) ? 1 : 0;
}

KAVREL_API KavrelSurface KAVREL_CALL pageGetDC(void* page) { return present::GetContext(*PageOf(page)); }
// Needs the page as well as the context, so the host must keep both until the release.
KAVREL_API void KAVREL_CALL pageReleaseDC(void* page, KavrelSurface dc) { present::ReleaseContext(*PageOf(page), dc); }
KAVREL_API KavrelSurface KAVREL_CALL pageGetPalette(void* page) {
  // The page holds only a slot number; the handle is looked up from it on each call.
  return present::PaletteHandle(PageOf(page)->paletteSlot);
}
KAVREL_API KavrelSurface KAVREL_CALL pageGetBitmap(void* page) { return PageOf(page)->picture; }

// ---- headless runs ----------------------------------------------------------

KAVREL_API int32_t KAVREL_CALL KavrelHeadlessStart(int32_t width, int32_t height, int64_t untilMs) {
  // Both sides must be at least 1, so 0 by 480 gives 0 and starts nothing; untilMs is passed on
  // unchecked.
  if (width < 1 || height < 1) return 0;
  return present::StartHeadlessRun(width, height, untilMs) ? 1 : 0;
}

KAVREL_API int32_t KAVREL_CALL KavrelHeadlessLoadInput(const char* path, char* error, int32_t errorSize) {
  if (!path) return 0;
  std::string message;
  if (present::LoadRunInput(path, &message)) return 1;
  // The reason is cut to fit and always terminated: with errorSize 8, "cannot open" becomes its
  // first 7 characters and a NUL. The "%s" keeps percent signs in the message from being read as
  // formats. On success or a null path the buffer is left untouched.
  if (error && errorSize > 0) std::snprintf(error, static_cast<size_t>(errorSize), "%s", message.c_str());
  return 0;
}

KAVREL_API int32_t KAVREL_CALL KavrelHeadlessWriteScreenshot(const char* path) {
  if (!path) return 0;
  return present::WriteRunScreenshot(path) ? 1 : 0;
}

KAVREL_API int32_t KAVREL_CALL KavrelHeadlessStartLog(const char* path) {
  if (!path) return 0;
  return present::StartRunLog(path) ? 1 : 0;
}

KAVREL_API int32_t KAVREL_CALL KavrelHeadlessWriteLog(const char* path) {
  if (!path) return 0;
  return present::WriteRunLog(path) ? 1 : 0;
}

KAVREL_API int64_t KAVREL_CALL KavrelHeadlessTime(void) { return present::RunTime(); }

KAVREL_API void KAVREL_CALL KavrelHeadlessStop(void) { present::StopRun(); }

KAVREL_API int32_t KAVREL_CALL KavrelDisplayStart(const char* backend, int32_t width, int32_t height, int64_t untilMs,
                                                  int32_t scale) {
  // Unlike the sizes, scale may be 0; only negative values are refused.
  if (width < 1 || height < 1 || scale < 0) return 0;
  // A null backend is passed on as an empty name, so StartRun never receives a null one from here.
  return present::StartRun(backend ? backend : "", width, height, untilMs, scale) ? 1 : 0;
}

KAVREL_API const char* KAVREL_CALL KavrelDisplayName(void) { return present::RunDisplayName(); }

}  // extern "C"
