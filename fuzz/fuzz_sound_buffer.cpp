// Fuzz target for the sound-buffer loader: whatever a wave or AIFF image
// holds (any format tag, compressed data for libsndfile, absurd sizes) is
// decoded for the mixer, put into a buffer and played for a moment on the
// virtual output.  Nothing may crash, hang or play a format the mixer was
// not meant to take.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "media/sound.h"
#include "media/wave.h"
#include "media/wave_decode.h"
#include "platform/audio.h"
#include "platform/platform.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kavrel::fuzzing::ManualClock clock;
  static const bool installed = [] {
    kavrel::platform::SetClockSource(&clock);
    return true;
  }();
  (void)installed;

  kavrel::media::Sound sound;
  if (kavrel::media::ReadSoundFromBytes(data, size, sound) != 0) return 0;
  kavrel::platform::PcmFormat format;
  std::vector<uint8_t> samples;
  if (!kavrel::media::DecodeForMixer(sound, format, samples)) return 0;
  if (!kavrel::platform::IsMixable(format) || samples.size() % format.BlockAlign()) std::abort();
  kavrel::platform::SoundSystem system;
  auto buffer = system.CreateBuffer(format, static_cast<uint32_t>(samples.size()), nullptr);
  if (!buffer) return 0;
  buffer->Play(true);
  clock.now += 20;
  kavrel::platform::AudioClockMoved();
  return 0;
}
