// The list of display backends and the one that runs.  Each entry has a
// name, the capabilities it brings and a factory; one function picks an
// entry at start, by name or by availability, and the started backend is
// owned here until it is stopped.  Nothing outside platform/ constructs a
// backend by its concrete type.
//
// One display runs at a time.  Starting one installs it as the window
// system's backend (and, for a virtual clock, as the clock); stopping it
// uninstalls it and the window system forgets its windows.  Call these on the
// message-loop thread while no window procedure runs.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "platform/display.h"
#include "platform/window_types.h"

namespace kavrel::platform {

struct DisplayBackendEntry {
  const char* name;
  CapabilitySet capabilities;  // what the backend has once it runs
  // Whether it can start here and now (a display to open, a library to load).
  bool (*available)();
  std::unique_ptr<Display> (*create)(const DisplayOptions& options);
};

// The entries, the preferred first.
std::span<const DisplayBackendEntry> DisplayBackendList();

// The entry of that name (exact) when it is available; for an empty name the
// first available entry.  Null when there is none.
const DisplayBackendEntry* ChooseDisplayBackend(std::string_view name);

// Starts the chosen backend.  False when the name chooses none or a backend
// is already installed (started here or constructed by a test).
bool StartDisplay(std::string_view name, const DisplayOptions& options);
// Stops the running display, if any.
void StopDisplay();
// The running display, null when none was started here.
Display* ActiveDisplay();
// The list name of the running display, null when none runs.
const char* ActiveDisplayName();

}  // namespace kavrel::platform
