// Fuzz target for the sound loaders: the bounded memory reader (wave and
// AIFF), the AIFF reader on its own, and WaveLoadFromMemory where the image
// is as long as its header says.  Any report of the library (an attempt to
// allocate an announced size, above all) counts as a finding.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kavrel.h"
#include "media/aiff.h"
#include "media/sound.h"
#include "media/wave.h"
#include "platform/riff.h"

namespace {

int32_t KAVREL_CALL AbortOnMessage(const char*, int32_t) { std::abort(); }

void CheckSound(const kavrel::media::Sound& sound) {
  if (!sound.format) return;
  // Touch everything handed out, so that a short block shows up.
  uint8_t sum = 0;
  const auto* record = reinterpret_cast<const uint8_t*>(sound.format.get());
  for (uint32_t i = 0; i < kavrel::media::kWaveFormatSize + sound.format->extraSize; ++i) sum += record[i];
  for (uint32_t i = 0; i < sound.sampleBytes; ++i) sum += sound.samples.get()[i];
  static volatile uint8_t sink;
  sink = sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool hooked = [] {
    SetMessageHandler(AbortOnMessage);
    return true;
  }();
  (void)hooked;

  {
    kavrel::media::Sound sound;
    if (kavrel::media::ReadSoundFromBytes(data, size, sound) == 0) CheckSound(sound);
  }
  {
    auto file = kavrel::platform::RiffFile::OpenMemory(data, size);
    kavrel::media::Sound sound;
    if (kavrel::media::ReadAiff(*file, sound) == 0) CheckSound(sound);
  }
  if (size >= 8) {
    uint64_t length = 0;
    if (std::memcmp(data, "RIFF", 4) == 0)
      length = (uint64_t{data[4]} | uint64_t{data[5]} << 8 | uint64_t{data[6]} << 16 | uint64_t{data[7]} << 24) + 8;
    else if (std::memcmp(data, "FORM", 4) == 0)
      length = (uint64_t{data[4]} << 24 | uint64_t{data[5]} << 16 | uint64_t{data[6]} << 8 | uint64_t{data[7]}) + 8;
    if (length && length <= size) {
      uint32_t bytes = 0, frames = 0;
      KavrelWaveFormat* format = nullptr;
      uint8_t* samples = nullptr;
      WaveLoadFromMemory(data, &bytes, &frames, &format, &samples);
      Free(format);
      Free(samples);
    }
  }
  return 0;
}
