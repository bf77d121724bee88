// The display of a run as the host asks for it: a headless run started by
// name from the list of display backends, and its services (scripted input,
// screenshots, the record of the run, the virtual clock).  The display is
// owned by the platform's list; these only reach it.
#pragma once

#include <cstdint>
#include <string>

namespace kavrel::present {

// Starts the headless backend with a screen of width x height and a time
// limit (negative: none).  False when a display already runs.
bool StartHeadlessRun(int32_t width, int32_t height, int64_t untilMs);
// Starts a display backend by its list name (empty: the first available)
// with the screen size, time limit (negative: none) and scale (0: the
// largest that fits).  False when none starts or a display already runs.
bool StartRun(const std::string& backend, int32_t width, int32_t height, int64_t untilMs, int32_t scale);
// The list name of the running display, null when none runs.
const char* RunDisplayName();
// Adds the input script in the file; false with a message when no display
// runs or the file cannot be read or parsed.
bool LoadRunInput(const std::string& path, std::string* error);
// Write the screen as PNG, or the record of the run; false when no display
// runs or the file cannot be written.
bool WriteRunScreenshot(const std::string& path);
bool WriteRunLog(const std::string& path);
// Records the run from now on into the file at path, as it happens; without
// it the run records nothing.  False when no display runs or the file
// cannot be created.
bool StartRunLog(const std::string& path);
// Milliseconds on the running display's clock; -1 when none runs.
int64_t RunTime();
// Stops the running display, if any.
void StopRun();

}  // namespace kavrel::present
