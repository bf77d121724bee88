// What the fuzz targets share: the check that ends a run as a finding, a
// virtual clock for the targets that play sound, and library messages
// answered without a word.
#pragma once

#include <cstdint>

#include "kavrel.h"
#include "platform/platform.h"

namespace kavrel::fuzzing {

// A broken promise of the code under test: the run stops here.
inline void Require(bool condition) {
  if (!condition) __builtin_trap();
}

// Time that moves only when something sleeps.
class ManualClock : public platform::ClockSource {
 public:
  uint64_t Milliseconds() override { return now; }
  void Sleep(uint32_t ms) override { now += ms; }
  uint64_t now = 0;
};

// The library's messages are answered Ignore without showing, and its
// error handler returns, so that a failure reaches the caller's result
// instead of ending the process.  Once for the process.
inline int32_t KAVREL_CALL IgnoreMessage(const char*, int32_t) { return platform::kIdIgnore; }
inline void KAVREL_CALL KeepGoing() {}
inline void QuietLibraryMessages() {
  static const bool installed = (SetMessageHandler(IgnoreMessage), SetErrorHandler(KeepGoing), true);
  (void)installed;
}

}  // namespace kavrel::fuzzing
