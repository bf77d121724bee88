// The sound record the wave and AIFF readers fill: a format record and
// little-endian PCM samples in Malloc blocks, with the result codes every
// sound function returns.  Header only, so that both readers can use it
// without depending on each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/alloc.h"
#include "kavrel.h"

namespace kavrel::platform {
class RiffFile;
}

namespace kavrel::media {

inline constexpr int32_t kWaveOk = KAVREL_WAVE_OK;
inline constexpr int32_t kWaveCannotOpen = KAVREL_WAVE_CANNOT_OPEN;
inline constexpr int32_t kWaveNotWave = KAVREL_WAVE_NOT_WAVE;
inline constexpr int32_t kWaveTruncated = KAVREL_WAVE_TRUNCATED;
inline constexpr int32_t kWaveCannotWrite = KAVREL_WAVE_CANNOT_WRITE;

// Size of the format record without extra bytes.
inline constexpr uint32_t kWaveFormatSize = 18;
static_assert(sizeof(KavrelWaveFormat) == kWaveFormatSize);
inline constexpr uint16_t kFormatPcm = 1;

// A Malloc block, released with Free when it goes out of scope.
struct FreeBlock {
  void operator()(void* block) const { base::Deallocate(block); }
};
template <class T>
using Block = std::unique_ptr<T, FreeBlock>;

// A whole sound as the loaders produce it.
struct Sound {
  Block<KavrelWaveFormat> format;
  Block<uint8_t> samples;
  uint32_t sampleBytes = 0;
  bool hasFrames = false;  // AIFF files say how many sample frames they hold
  uint32_t frames = 0;
};

}  // namespace kavrel::media
