// Wave streams: a long PCM wave file played through a circular buffer of
// 1.2 seconds that is refilled every 50 ms of play, with a window message
// (KAVRELMSG_WAVEEND) when the whole file has been heard.
#pragma once

#include <cstdint>

#include "platform/audio.h"
#include "platform/window_types.h"

namespace kavrel::media {

struct WaveStream;

inline constexpr uint32_t kWaveStreamMagic = 0x234562AA;

// Starts streaming file (PCM wave files only) with system, posting the end
// message to window (kNoWindow: none).  Null on any failure, leaving
// nothing open.
WaveStream* PlayWaveStream(platform::Handle window, platform::SoundSystem* system, const char* file);
// Stops and frees a running stream; nothing for a handle that is not one.
void CloseWaveStream(void* handle);
// The buffer size a format gets: 1.2 seconds, in whole frames.
uint32_t WaveStreamBufferSize(uint32_t avgBytesPerSec, uint32_t blockAlign);

}  // namespace kavrel::media
