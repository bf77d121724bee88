// The display of a run: started by name, reached through the platform's list.
#include "present/run_display.h"

#include "platform/display_backends.h"

namespace kavrel::present {

namespace ws = kavrel::platform;

// Nothing is stored here: the two start functions turn their arguments into display options, and
// each later service looks up the active display anew, so a call before the start or after StopRun
// gets a failure value, not a stale pointer.
bool StartHeadlessRun(int32_t width, int32_t height, int64_t untilMs) {
  ws::DisplayOptions options;
  options.screenWidth = width;
  options.screenHeight = height;
  // The limit is unsigned, so a negative value is replaced before the cast, which would turn -1
  // into a huge number. 0 stays a limit of 0.
  options.timeLimit = untilMs < 0 ? ws::kNoTimeLimit : static_cast<uint64_t>(untilMs);
  return ws::StartDisplay("headless", options);
}

bool StartRun(const std::string& backend, int32_t width, int32_t height, int64_t untilMs, int32_t scale) {
  ws::DisplayOptions options;
  options.screenWidth = width;
  options.screenHeight = height;
  options.timeLimit = untilMs < 0 ? ws::kNoTimeLimit : static_cast<uint64_t>(untilMs);
  options.scale = scale;
  return ws::StartDisplay(backend, options);
}

const char* RunDisplayName() { return ws::ActiveDisplayName(); }

bool LoadRunInput(const std::string& path, std::string* error) {
  ws::Display* display = ws::ActiveDisplay();
  if (!display) {
    // A caller that wants only the result may pass null for error.
    if (error) *error = "no display runs";
    return false;
  }
  return display->LoadInputFile(path, error);
}

bool WriteRunScreenshot(const std::string& path) {
  ws::Display* display = ws::ActiveDisplay();
  // The null drops the display's error message; only success or failure is passed on.
  return display && display->WriteScreenshot(path, nullptr);
}

bool StartRunLog(const std::string& path) {
  ws::Display* display = ws::ActiveDisplay();
  return display && display->StartRunLog(path, nullptr);
}

bool WriteRunLog(const std::string& path) {
  ws::Display* display = ws::ActiveDisplay();
  return display && display->WriteRunLog(path, nullptr);
}

int64_t RunTime() {
  ws::Display* display = ws::ActiveDisplay();
  return display ? static_cast<int64_t>(display->Time()) : -1;
}

void StopRun() { ws::StopDisplay(); }

}  // namespace kavrel::present
