// Sound buffers: one complete wave sound in a secondary buffer of a sound
// system, loaded from a wave or AIFF file, a resource or memory, played once
// or looping, paused, stopped, duplicated and given a volume.  Callers hold
// them by handle (the object's address), checked by its magic "DSBF" and
// the registry of live buffers before every use.
#pragma once

#include <cstdint>
#include <memory>

#include "base/alloc.h"
#include "platform/audio.h"

namespace kavrel::media {

inline constexpr uint32_t kSoundBufferMagic = 0x46425344;  // "DSBF" in memory order

struct SoundBufferObject : base::LowAllocated {
  uint32_t magic = kSoundBufferMagic;
  platform::SoundSystem* system = nullptr;  // the sound system it was loaded with
  std::unique_ptr<platform::SoundBuffer> buffer;  // null while empty
  char* fileName = nullptr;  // Malloc copy of the file it was loaded from
  int32_t started = 0;       // 1 after a play request until pause, stop, emptying or the end
};

// The object behind a handle, or null when it is not a live sound buffer.
SoundBufferObject* SoundBufferFromHandle(const void* handle);

// A new buffer, loaded from file when one is named (a failed load still
// gives the empty buffer).
SoundBufferObject* CreateSoundBuffer(platform::SoundSystem* system, const char* file);
// Empties it, clears the magic and frees it.
void DeleteSoundBuffer(SoundBufferObject* buffer);
// Loads the whole sound of a wave or AIFF file, a resource or a file image
// in memory (compressed wave data is decoded); replaces what the buffer
// held only on success.  True on success.
bool LoadSoundBuffer(SoundBufferObject& buffer, platform::SoundSystem* system, const char* file);
bool LoadSoundResource(SoundBufferObject& buffer, platform::SoundSystem* system, void* module, const char* name,
                       const char* type);
// Stops and releases the secondary buffer and the file name; clears started.
void EmptySoundBuffer(SoundBufferObject& buffer);
// Plays from the current position; started becomes 1.  The sound system's
// result (0 success; kAudioInvalidCall while empty).
int32_t PlaySoundBuffer(SoundBufferObject& buffer, bool loop);
// Clears started, stops and rewinds.
int32_t StopSoundBuffer(SoundBufferObject& buffer);
// Clears started and stops where it is.
int32_t PauseSoundBuffer(SoundBufferObject& buffer);
int32_t SetSoundBufferVolume(SoundBufferObject& buffer, int32_t volume);
// The status bits (1 playing, 4 looping); 0 while empty.
uint32_t SoundBufferStatus(SoundBufferObject& buffer);
// A new buffer that shares the samples; null when there is nothing to share.
SoundBufferObject* DuplicateSoundBuffer(SoundBufferObject& buffer);

}  // namespace kavrel::media
