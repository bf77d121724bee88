// Wave and AIFF files: sounds as a format record and little-endian PCM
// samples, read from RIFF WAVE or AIFF files, resources or memory, and
// written as RIFF WAVE or AIFF files.
//
// The exported functions (declared and documented in kavrel.h) are defined
// beside this code in wave.cpp and aiff.cpp; this header holds the readers
// they share, which work on any open RiffFile, so that a file on disk, a
// resource and a memory image take one code path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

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
  void operator()(void* block) const { Free(block); }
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

// Reads the sound the file holds from its start: "RIFF" files through the
// wave readers, "FORM" files through the AIFF reader, anything else 57601.
// No block larger than the file is ever allocated; on failure sound is left
// empty.
int32_t ReadSound(platform::RiffFile& file, Sound& sound);
// The same over size bytes of memory.
int32_t ReadSoundFromBytes(const void* data, size_t size, Sound& sound);
// A RIFF WAVE file from its start.
int32_t ReadRiffWave(platform::RiffFile& file, Sound& sound);

}  // namespace kavrel::media
