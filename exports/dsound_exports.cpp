// The DirectSound-style exports: sound systems, the DS sound-buffer functions,
// wave streams, and the recording of a headless run's audio.
#include <cstdint>
#include <new>
#include <vector>

#include "base/file_replace.h"
#include "kavrel.h"
#include "media/sound_buffer.h"
#include "media/wave_stream.h"
#include "platform/audio.h"
#include "platform/platform.h"

using kavrel::media::SoundBufferObject;

namespace {

// A plain cast that undoes the one in KavrelCreateSoundSystem: the handle is the object's own
// address, so it must come from there and not have been released yet.
kavrel::platform::SoundSystem* System(KavrelSoundSystem* ds) {
  return reinterpret_cast<kavrel::platform::SoundSystem*>(ds);
}
// Buffer handles are resolved by the media module and not by a cast here. Most exports below test
// the result for null and then return 0 or null without touching a buffer.
SoundBufferObject* Buffer(KavrelSoundBuffer* buf) { return kavrel::media::SoundBufferFromHandle(buf); }
KavrelSoundBuffer* Handle(SoundBufferObject* b) { return reinterpret_cast<KavrelSoundBuffer*>(b); }

// Appends the low bytes of value, least significant first, whatever the byte order of the machine:
// PutLe(out, 0x0102, 2) appends 02 and then 01. bytes must not exceed 4, because shifting a 32-bit
// value by 32 or more is undefined.
void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

extern "C" {

KAVREL_API KavrelSoundSystem* KAVREL_CALL KavrelCreateSoundSystem(void) {
  // With nothrow, a lack of memory for the object comes back as a null handle and not as an
  // exception crossing the C boundary.
  return reinterpret_cast<KavrelSoundSystem*>(new (std::nothrow) kavrel::platform::SoundSystem);
}

// The caller owns the system until this call. Deleting null does nothing, so a null handle is
// accepted.
KAVREL_API void KAVREL_CALL KavrelReleaseSoundSystem(KavrelSoundSystem* ds) { delete System(ds); }

KAVREL_API KavrelSoundBuffer* KAVREL_CALL DSCreateBuffer(KavrelSoundSystem* ds, const char* file) {
  return Handle(kavrel::media::CreateSoundBuffer(System(ds), file));
}

KAVREL_API KavrelSoundBuffer* KAVREL_CALL DSCreateBufferRsc(KavrelSoundSystem* ds, void* module, const char* name,
                                                             const char* type) {
  // The buffer is made without a file first, because LoadSoundResource fills an existing object.
  // The result of the load is not passed on: the caller gets the handle either way, and
  // DSLoadResource is the call that reports success.
  SoundBufferObject* b = kavrel::media::CreateSoundBuffer(System(ds), nullptr);
  if (b && name) kavrel::media::LoadSoundResource(*b, System(ds), module, name, type);
  return Handle(b);
}

KAVREL_API void KAVREL_CALL DSDeleteBuffer(KavrelSoundBuffer* buf) { kavrel::media::DeleteSoundBuffer(Buffer(buf)); }

KAVREL_API int32_t KAVREL_CALL DSLoadBuffer(KavrelSoundBuffer* buf, KavrelSoundSystem* ds, const char* file) {
  SoundBufferObject* b = Buffer(buf);
  // The && binds tighter than the ?:, so b is dereferenced only when the handle was resolved; an
  // unresolved handle and a failed load both give 0.
  return b && kavrel::media::LoadSoundBuffer(*b, System(ds), file) ? 1 : 0;
}

KAVREL_API int32_t KAVREL_CALL DSLoadResource(KavrelSoundBuffer* buf, KavrelSoundSystem* ds, void* module,
                                              const char* name, const char* type) {
  SoundBufferObject* b = Buffer(buf);
  return b && kavrel::media::LoadSoundResource(*b, System(ds), module, name, type) ? 1 : 0;
}

KAVREL_API int32_t KAVREL_CALL DSEmptyBuffer(KavrelSoundBuffer* buf) {
  if (SoundBufferObject* b = Buffer(buf)) kavrel::media::EmptySoundBuffer(*b);
  // The result is 0 whether or not a buffer was found, so it carries no information.
  return 0;
}

KAVREL_API int32_t KAVREL_CALL DSPlayBuffer(KavrelSoundBuffer* buf, int32_t loop) {
  SoundBufferObject* b = Buffer(buf);
  return b ? kavrel::media::PlaySoundBuffer(*b, loop != 0) : 0;
}

// The third argument has no effect on playback.
KAVREL_API int32_t KAVREL_CALL DSPlayBufferEx(KavrelSoundBuffer* buf, int32_t loop, int32_t) {
  return DSPlayBuffer(buf, loop);
}

KAVREL_API int32_t KAVREL_CALL DSStopBuffer(KavrelSoundBuffer* buf) {
  SoundBufferObject* b = Buffer(buf);
  return b ? kavrel::media::StopSoundBuffer(*b) : 0;
}

KAVREL_API int32_t KAVREL_CALL DSPauseBuffer(KavrelSoundBuffer* buf) {
  SoundBufferObject* b = Buffer(buf);
  return b ? kavrel::media::PauseSoundBuffer(*b) : 0;
}

KAVREL_API int32_t KAVREL_CALL DSSetVolume(KavrelSoundBuffer* buf, int32_t volume) {
  SoundBufferObject* b = Buffer(buf);
  return b ? kavrel::media::SetSoundBufferVolume(*b, volume) : 0;
}

KAVREL_API int32_t KAVREL_CALL DSGetStatus(KavrelSoundBuffer* buf) {
  SoundBufferObject* b = Buffer(buf);
  // An unresolved handle gives 0, the same value as a status with no bits set.
  return b ? static_cast<int32_t>(kavrel::media::SoundBufferStatus(*b)) : 0;
}

KAVREL_API KavrelSoundBuffer* KAVREL_CALL DSDuplicateBuffer(KavrelSoundBuffer* buf) {
  SoundBufferObject* b = Buffer(buf);
  return b ? Handle(kavrel::media::DuplicateSoundBuffer(*b)) : nullptr;
}

KAVREL_API KavrelWaveStream* KAVREL_CALL DSPlayWaveFile(uint32_t window, KavrelSoundSystem* ds, const char* file) {
  return reinterpret_cast<KavrelWaveStream*>(kavrel::media::PlayWaveStream(window, System(ds), file));
}

KAVREL_API void KAVREL_CALL DSCloseWaveFile(KavrelWaveStream* stream) { kavrel::media::CloseWaveStream(stream); }

KAVREL_API int32_t KAVREL_CALL KavrelHeadlessWriteAudio(const char* path) {
  if (!path) return 0;
  std::vector<int16_t> frames;
  // Without a recording the function returns before any file is touched.
  if (!kavrel::platform::AudioRecording(frames)) return 0;
  // The vector holds single 16-bit samples, so each element takes two bytes. The size fields of a
  // WAV file are 32 bits wide, hence the type.
  const uint32_t dataBytes = static_cast<uint32_t>(frames.size() * 2);
  std::vector<uint8_t> file;
  // 44 is the header written below: 12 bytes for RIFF and WAVE, 24 for the format chunk, 8 for the
  // head of the data chunk.
  file.reserve(44 + dataBytes);
  file.insert(file.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own 8 bytes of tag and size, so it is 44 - 8 = 36 plus the data:
  // 1000 samples make 2000 data bytes, a field of 2036 and a file of 2044 bytes.
  PutLe(file, 36 + dataBytes, 4);
  file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  // Length of the format chunk's body, which is the six fields that follow: 2 + 2 + 4 + 4 + 2 + 2
  // = 16.
  PutLe(file, 16, 4);
  PutLe(file, 1, 2);  // PCM
  PutLe(file, kavrel::platform::kOutputChannels, 2);
  PutLe(file, kavrel::platform::kOutputRate, 4);
  // Bytes per second. The 4 here and in the next field is the size of one frame, two channels of
  // 16 bits; it is not computed from kOutputChannels, so a change of that constant must be carried
  // into both.
  PutLe(file, kavrel::platform::kOutputRate * 4, 4);
  PutLe(file, 4, 2);
  PutLe(file, 16, 2);
  file.insert(file.end(), {'d', 'a', 't', 'a'});
  PutLe(file, dataBytes, 4);
  // The cast keeps the bit pattern of negative samples: -2 becomes 0xFFFE and is written as FE FF.
  for (int16_t s : frames) PutLe(file, static_cast<uint16_t>(s), 2);
  return kavrel::base::ReplaceFile(std::string(path), file.data(), file.size()) ? 1 : 0;
}

}  // extern "C"
