// The MCI helpers: a wave file through the wave-audio device (waiting, or in
// the background with a notification), a MIDI file through the sequencer,
// and the CD object ("CDAU") that plays whole tracks of the disc, optionally
// repeating, with the CD line's volume.  Results are MCI error numbers (257
// for an invalid CD object); nothing is reported to the user here.
#pragma once

#include <cstdint>

#include "base/alloc.h"
#include "platform/media_device.h"

namespace kavrel::media {

inline constexpr uint32_t kCdMagic = 0x55414443;  // "CDAU" in memory order
inline constexpr uint32_t kMciInvalid = 257;

// Opens, plays from the start waiting for the end, closes: the error of the
// open, or the result of the close.
uint32_t PlayWaveWait(const char* file);
// Opens with bufferSeconds of wave buffer and plays from the start, notifying
// window; the device (the caller closes it), or 0 (closed again when the
// play fails).
uint32_t PlayWaveFile(platform::Handle window, const char* file, uint32_t bufferSeconds);
// Opens on the sequencer, checks its output port (closing it when that
// fails), plays from the start notifying window; the device or 0.
uint32_t PlayMidiFile(platform::Handle window, const char* file);
// Closes a device, waiting (0 does nothing).
void CloseMciDevice(uint32_t device);
// The position of a playing device in milliseconds, -1 when it has none.
int32_t MciPositionMs(uint32_t device);

struct CdAudio : base::LowAllocated {
  uint32_t magic = kCdMagic;
  uint32_t device = 0xFFFFFFFF;  // -1 when opening failed
  int32_t track = -1;            // the track whose length is known
  uint32_t minutes = 0, seconds = 0, frames = 0;  // its length, frames less one when not 0
  int32_t playing = 0;
  int32_t repeat = 0;
  platform::Handle window = platform::kNoWindow;
};

// The object behind a handle, null when it is not a live CD object.
CdAudio* CdFromHandle(const void* handle);
CdAudio* CdOpen();
void CdClose(CdAudio* cd);
int32_t CdIsPresent(CdAudio* cd);
int32_t CdTrackCount(CdAudio* cd);
uint32_t CdPlay(CdAudio* cd, platform::Handle window, int32_t track, int32_t repeat);
uint32_t CdStop(CdAudio* cd);
uint32_t CdRewind(CdAudio* cd);
uint32_t CdNotify(CdAudio* cd, uint32_t code, uint32_t device);
int32_t CdReset(CdAudio* cd);
uint32_t CdGetVolume();
uint32_t CdSetVolume(uint32_t volume);

}  // namespace kavrel::media
