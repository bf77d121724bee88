// Sound buffers: loading whole sounds into secondary buffers and the play
// operations on them.
#include "media/sound_buffer.h"

#include <cstring>
#include <new>

#include "base/alloc.h"
#include "kavrel.h"
#include "media/sound.h"
#include "media/wave.h"
#include "media/wave_decode.h"
#include "vars/live_objects.h"

namespace kavrel::media {

namespace {

// Loads whole sounds, decoded for the mixer, into secondary buffers and runs the play operations
// on them. Both loaders pass through Fill, which builds the new buffer completely before it
// replaces the old one. The started flag records that a play was requested and not withdrawn; the
// media poll compares it with the playing status to notice a sound's end. The registry of live
// buffers is updated on creation, duplication and deletion, and SoundBufferFromHandle relies on
// it.
vars::LiveObjects& LiveBuffers() {
  static vars::LiveObjects live;
  return live;
}

// Puts a loaded sound into the buffer: a new secondary buffer of its size
// holding its samples; what the buffer held before goes only on success.
bool Fill(SoundBufferObject& b, platform::SoundSystem* system, Sound& sound, const char* file) {
  platform::PcmFormat format;
  std::vector<uint8_t> samples;
  if (!system || !DecodeForMixer(sound, format, samples)) return false;
  int32_t result = 0;
  auto fresh = system->CreateBuffer(format, static_cast<uint32_t>(samples.size()), &result);
  if (!fresh) return false;
  uint8_t *first, *second;
  uint32_t firstBytes, secondBytes;
  if (fresh->Lock(0, 0, &first, &firstBytes, &second, &secondBytes) != platform::kAudioOk) return false;
  std::memcpy(first, samples.data(), firstBytes);
  if (fresh->Unlock() != platform::kAudioOk) return false;
  // From here on nothing returns false. The failures above leave through fresh, so the object
  // still holds its former sound after them.
  EmptySoundBuffer(b);
  b.system = system;
  b.buffer = std::move(fresh);
  // A sound from a resource has no file, so its name stays null.
  b.fileName = file ? base::DuplicateText(file) : nullptr;
  return true;
}

// Takes over what a Wave loader handed out.
Sound Adopt(uint32_t size, KavrelWaveFormat* format, uint8_t* data) {
  // The loader hands out raw blocks; putting them into a Sound at once gives them an owner that
  // releases them however Fill ends.
  Sound sound;
  sound.format.reset(format);
  sound.samples.reset(data);
  sound.sampleBytes = size;
  return sound;
}

}  // namespace

SoundBufferObject* SoundBufferFromHandle(const void* handle) {
  // The address is looked up before the magic is read, so a deleted buffer is never dereferenced.
  if (!LiveBuffers().Contains(handle)) return nullptr;
  auto* b = static_cast<SoundBufferObject*>(const_cast<void*>(handle));
  return b->magic == kSoundBufferMagic ? b : nullptr;
}

SoundBufferObject* CreateSoundBuffer(platform::SoundSystem* system, const char* file) {
  auto* b = new SoundBufferObject;
  if (!b) return nullptr;
  b->system = system;
  LiveBuffers().Add(b);
  // The result is dropped on purpose of the contract: a caller learns of a failed load from the
  // null buffer member.
  if (file) LoadSoundBuffer(*b, system, file);
  return b;
}

void DeleteSoundBuffer(SoundBufferObject* b) {
  if (!b) return;
  EmptySoundBuffer(*b);
  b->magic = 0;
  LiveBuffers().Remove(b);
  delete b;
}

bool LoadSoundBuffer(SoundBufferObject& b, platform::SoundSystem* system, const char* file) {
  if (!file) return false;
  uint32_t size = 0;
  KavrelWaveFormat* format = nullptr;
  uint8_t* data = nullptr;
  if (LoadSound(file, &size, nullptr, &format, &data) != kWaveOk) return false;
  Sound sound = Adopt(size, format, data);
  return Fill(b, system, sound, file);
}

bool LoadSoundResource(SoundBufferObject& b, platform::SoundSystem* system, void* module, const char* name,
                       const char* type) {
  if (!name) return false;
  uint32_t size = 0;
  KavrelWaveFormat* format = nullptr;
  uint8_t* data = nullptr;
  // The size and block pointers select the loader of sound.h here, not this overload, so the call
  // does not recurse.
  if (LoadSoundResource(module, name, type, &size, nullptr, &format, &data) != kWaveOk) return false;
  Sound sound = Adopt(size, format, data);
  return Fill(b, system, sound, nullptr);
}

void EmptySoundBuffer(SoundBufferObject& b) {
  b.buffer.reset();  // stops it
  base::Deallocate(b.fileName);
  b.fileName = nullptr;
  b.started = 0;
}

int32_t PlaySoundBuffer(SoundBufferObject& b, bool loop) {
  if (!b.buffer) return platform::kAudioInvalidCall;
  // Our buffers are never lost, so there is nothing to restore first.
  int32_t result = b.buffer->Play(loop);
  // Set whatever Play returned, so the flag stands for the request and not for its success.
  b.started = 1;
  return result;
}

int32_t StopSoundBuffer(SoundBufferObject& b) {
  // Cleared before the stop, so the media poll does not take a requested stop for a sound that ran
  // out.
  b.started = 0;
  if (!b.buffer) return platform::kAudioInvalidCall;
  int32_t result = b.buffer->Stop();
  // The rewind is what sets this apart from PauseSoundBuffer, after which a play goes on from the
  // same place.
  b.buffer->SetPosition(0);
  return result;
}

int32_t PauseSoundBuffer(SoundBufferObject& b) {
  b.started = 0;
  if (!b.buffer) return platform::kAudioInvalidCall;
  return b.buffer->Stop();
}

int32_t SetSoundBufferVolume(SoundBufferObject& b, int32_t volume) {
  if (!b.buffer) return platform::kAudioInvalidCall;
  return b.buffer->SetVolume(volume);
}

// An empty buffer answers 0, which callers read as not playing.
uint32_t SoundBufferStatus(SoundBufferObject& b) { return b.buffer ? b.buffer->Status() : 0; }

SoundBufferObject* DuplicateSoundBuffer(SoundBufferObject& b) {
  if (!b.buffer || !b.system) return nullptr;
  auto* d = new SoundBufferObject;
  if (!d) return nullptr;
  d->system = b.system;
  d->buffer = b.system->DuplicateBuffer(*b.buffer);
  // The name is copied because each object frees its own. The duplicate's started flag stays 0,
  // even when the original is playing.
  d->fileName = b.fileName ? base::DuplicateText(b.fileName) : nullptr;
  LiveBuffers().Add(d);
  return d;
}

}  // namespace kavrel::media
