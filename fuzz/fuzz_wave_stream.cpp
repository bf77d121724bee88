// Fuzz target for the wave-stream loader: the input is written as a file
// and streamed on the virtual output for a few refills, then closed.  Any
// damage to the header or the data chunk must end in a null stream or a
// stream that plays silence, never a crash, a hang or a read out of bounds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_support.h"
#include "media/wave_stream.h"
#include "platform/audio.h"
#include "platform/platform.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kavrel::fuzzing::ManualClock clock;
  static const std::string path = "/tmp/kavrel_fuzz_stream_" + std::to_string(getpid()) + ".wav";
  static const bool installed = [] {
    kavrel::platform::SetClockSource(&clock);
    return true;
  }();
  (void)installed;

  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  kavrel::platform::SoundSystem system;
  if (auto* stream = kavrel::media::PlayWaveStream(kavrel::platform::kNoWindow, &system, path.c_str())) {
    for (int i = 0; i < 4; ++i) {
      clock.now += 400;
      kavrel::platform::AudioClockMoved();
    }
    kavrel::media::CloseWaveStream(stream);
  }
  std::remove(path.c_str());
  return 0;
}
