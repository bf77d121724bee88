// What the audio output devices and the mixer share inside platform/: the
// voice record behind a SoundBuffer, the mixer that sums the voices, and the
// device interface each output backend implements.
#pragma once

#include <samplerate.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace kavrel::platform {

// Samples that buffers and their duplicates share.
struct SampleStore {
  PcmFormat format;
  std::vector<uint8_t> bytes;
};

// A pulled voice behind an AudioStream.
struct AudioStream::State {
  AudioStream::Fill fill;
  bool playing = false;
  float gainLeft = 1.0f, gainRight = 1.0f;
};

struct Voice {
  SoundBuffer* owner = nullptr;
  std::shared_ptr<SampleStore> store;
  uint32_t frames = 0;    // whole frames in the store
  uint32_t position = 0;  // next frame the mixer takes
  bool playing = false, looping = false;
  int32_t volume = 0, pan = 0;
  uint32_t frequency = 0;  // 0: the format's rate
  int locks = 0;           // Lock calls not yet unlocked
  // The resampler, made on first use at a rate other than the output's; it
  // keeps a few frames of history, dropped whenever the voice starts anew.
  SRC_STATE* resampler = nullptr;
  std::vector<float> input;  // what the resampler's callback hands it
  bool drained = false;      // the resampler was fed the last frame
  uint32_t notifyEvery = 0;  // bytes of play between notifications
  uint64_t notifyDue = 0;    // bytes of play counted towards the next one
  std::function<void(SoundBuffer&)> notify;
  ~Voice();
  uint32_t Rate() const { return frequency ? frequency : store->format.rate; }
};

// The mixer: the voices of every sound system and the output volume.  One
// per process (TheMixer); its lock guards every voice and the output device.
class Mixer {
 public:
  std::recursive_mutex mutex;

  void Add(Voice* voice);
  void Remove(Voice* voice);
  void Add(AudioStream::State* stream);
  void Remove(AudioStream::State* stream);
  // Mixes frames output frames (interleaved stereo) from the playing voices,
  // moving them on and calling their notifications.  Callers hold the lock.
  void Render(int16_t* out, uint32_t frames);
  // Nothing would sound: no voice or stream is playing (Render would only
  // give silence and call no notification).  Callers hold the lock.
  bool Idle() const;
  // Linear gains of the left and right output channels (wave-out volume).
  float masterLeft = 1.0f, masterRight = 1.0f;
  uint32_t waveOutVolume = 0xFFFFFFFFu;
  bool rendering = false;  // inside Render: catching up again is a no-op

 private:
  void MixVoice(Voice& voice, float* sum, uint32_t frames);
  std::vector<Voice*> voices_;
  std::vector<AudioStream::State*> streams_;
  std::vector<float> sum_, scratch_, pulled_;
};

Mixer& TheMixer();

// An output device.  The device calls TheMixer().Render with the lock held.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual const char* Name() const = 0;
  // Virtual devices mix what is due up to now; devices with their own
  // thread do nothing.  Called with the mixer lock held.
  virtual void CatchUp() {}
  // The recording from virtual time 0 to now; false when not recording.
  virtual bool Recording(std::vector<int16_t>& frames) { return false; }
};

// The SDL2 device (platform/sdl/audio_sdl.cpp); null with a message when
// no device can be opened.
std::unique_ptr<AudioDevice> OpenSdlAudioDevice(std::string* error);

// Opens the output if needed and catches it up; callers hold the mixer lock.
void CatchUpOutput();

}  // namespace kavrel::platform
