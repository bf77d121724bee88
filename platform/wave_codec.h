// Decoding the compressed sample formats of wave files (IMA and Microsoft
// ADPCM, mu-law, A-law and whatever else the codec library reads) to 16-bit
// PCM.  The core hands over a complete RIFF WAVE image in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kavrel::platform {

// What a decoded image holds.
struct DecodedWave {
  uint16_t channels = 0;
  uint32_t rate = 0;
  std::vector<int16_t> samples;  // interleaved frames
};

// Decodes the RIFF WAVE image of size bytes; at most maxFrames frames are
// read.  False when the codec does not know the format or the data is
// malformed; out is then unspecified.  Safe on any input.  Any thread.
bool DecodeWaveImage(const uint8_t* image, size_t size, int64_t maxFrames, DecodedWave& out);

}  // namespace kavrel::platform
