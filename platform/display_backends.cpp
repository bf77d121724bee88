// The list of display backends, the choice of one and the one that runs.
#include "platform/display_backends.h"

#include "platform/headless/headless_window_system.h"
#include "platform/window_backend.h"
#if KAVREL_HAVE_SDL
#include "platform/sdl/sdl_display.h"
#endif

namespace kavrel::platform {

namespace {

bool Always() { return true; }

// The preferred first: a backend with a real display comes before headless,
// so that choosing by availability falls back to headless only where no
// display can be opened.
constexpr DisplayBackendEntry kBackends[] = {
#if KAVREL_HAVE_SDL
    {"sdl", {Capability::kWindows, Capability::kRealDisplay, Capability::kScriptedInput, Capability::kScreenshots},
     sdl::Available, sdl::CreateDisplay},
#endif
    {"headless",
     {Capability::kWindows, Capability::kVirtualClock, Capability::kScriptedInput, Capability::kScreenshots,
      Capability::kRunLog},
     Always, headless::CreateDisplay},
};

std::unique_ptr<Display>& Running() {
  static std::unique_ptr<Display> display;
  return display;
}
const char* runningName = nullptr;

}  // namespace

std::span<const DisplayBackendEntry> DisplayBackendList() { return kBackends; }

const DisplayBackendEntry* ChooseDisplayBackend(std::string_view name) {
  for (const DisplayBackendEntry& entry : kBackends) {
    if ((name.empty() || name == entry.name) && entry.available()) return &entry;
  }
  return nullptr;
}

bool StartDisplay(std::string_view name, const DisplayOptions& options) {
  if (Running() || ActiveWindowBackend()) return false;
  const DisplayBackendEntry* entry = ChooseDisplayBackend(name);
  if (!entry) return false;
  Running() = entry->create(options);
  runningName = Running() ? entry->name : nullptr;
  return Running() != nullptr;
}

void StopDisplay() {
  Running().reset();
  runningName = nullptr;
}

Display* ActiveDisplay() { return Running().get(); }

const char* ActiveDisplayName() { return runningName; }

}  // namespace kavrel::platform
