// The list of display backends, the choice of one and the one that runs.
#include "platform/display_backends.h"

#include "platform/headless/headless_window_system.h"
#include "platform/window_backend.h"

namespace kavrel::platform {

namespace {

bool Always() { return true; }

// The preferred first: a backend with a real display comes before headless,
// so that choosing by availability falls back to headless only where no
// display can be opened.
constexpr DisplayBackendEntry kBackends[] = {
    {"headless",
     {Capability::kWindows, Capability::kVirtualClock, Capability::kScriptedInput, Capability::kScreenshots,
      Capability::kRunLog},
     Always, headless::CreateDisplay},
};

std::unique_ptr<Display>& Running() {
  static std::unique_ptr<Display> display;
  return display;
}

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
  return Running() != nullptr;
}

void StopDisplay() { Running().reset(); }

Display* ActiveDisplay() { return Running().get(); }

}  // namespace kavrel::platform
