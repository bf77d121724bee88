// A started display backend as the host sees it: the options it starts
// with and the run services beside the window system (scripted input,
// screenshots, the record of the run, its clock).  What a backend offers the
// window system itself is window_backend.h; the list of backends and the one
// that runs is display_backends.h.
#pragma once

#include <cstdint>
#include <string>

namespace kavrel::platform {

inline constexpr uint64_t kNoTimeLimit = UINT64_MAX;

struct DisplayOptions {
  int screenWidth = 640;
  int screenHeight = 480;
  // The run ends at this time on the backend's clock (milliseconds since
  // the start: virtual headless, real on a display).
  uint64_t timeLimit = kNoTimeLimit;
  // Displays that scale pixels: the integer factor; 0 chooses the largest
  // at which a screen of screenWidth x screenHeight fits the display.  On
  // such displays the screen size is the display's divided by the scale.
  int scale = 0;
};

// The services a backend lacks (see its capabilities) fail with a message.
// Called on the message-loop thread.
class Display {
 public:
  virtual ~Display() = default;

  // Capability::kScriptedInput: adds the input script in the file.  False
  // with the parser's or the file's message.
  virtual bool LoadInputFile(const std::string& path, std::string* error) {
    return Lacks("takes no input script", error);
  }
  // Capability::kScreenshots: writes the screen as it looks now as PNG.
  virtual bool WriteScreenshot(const std::string& path, std::string* error) const {
    return Lacks("takes no screenshots", error);
  }
  // Capability::kRunLog: records the run from now on into the file at path
  // (created, or emptied), one line an entry, written as the entries happen.
  // Without a log a run records nothing, so that a long run does not grow.
  virtual bool StartRunLog(const std::string& path, std::string* error) {
    return Lacks("keeps no record of the run", error);
  }
  // Capability::kRunLog: the log at path holds every entry so far (the log
  // started for that path is flushed; another path receives the entries
  // kept so far).  False when not all of it could be written.
  virtual bool WriteRunLog(const std::string& path, std::string* error) const {
    return Lacks("keeps no record of the run", error);
  }
  // Milliseconds on the backend's clock.
  virtual uint64_t Time() const = 0;

 private:
  static bool Lacks(const char* what, std::string* error) {
    if (error) *error = std::string("this display backend ") + what;
    return false;
  }
};

}  // namespace kavrel::platform
