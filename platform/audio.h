// The audio interface: sound systems of DirectSound-style secondary buffers,
// all mixed by one mixer of our own into the process's one audio output.
//
// What the core sees: a SoundSystem hands out SoundBuffers, each one voice
// holding PCM samples (8-bit unsigned or 16-bit signed, mono or stereo, any
// rate from 100 to 200000 Hz).  A buffer plays once or looping from its play
// position, can be paused (Stop keeps the position), rewound, duplicated
// (the duplicate shares the samples, with its own position, volume, pan and
// frequency), written through Lock/Unlock while it plays (circular
// streaming) and can call back every so many bytes of play (position
// notification).  The output is 44100 Hz 16-bit stereo.
//
// The mixer: every playing voice is resampled to 44100 Hz (libsamplerate's
// linear converter, which keeps 32 voices under 2% of a core; its sinc
// converters cost eight times as much; a voice at 44100 Hz is copied sample
// for sample), given its volume and pan
// with the DirectSound laws and summed; the sum is clipped to 16 bits, never
// wrapped.  Volume is attenuation in hundredths of a decibel, -10000 (and
// below) silence to 0 full: the gain is 10^(volume/2000).  Pan attenuates
// the other side the same way: pan -2000 leaves the left channel alone and
// the right one 20 dB down; -10000 silences the right, 10000 the left.
//
// The output devices (audio_output.cpp chooses one when the first sound
// system opens, never more than one per process):
// - virtual: mixes in step with the platform clock (TickCount).  Every call
//   into this interface first mixes what was due up to now with the state
//   as it was, and the headless window system has it catch up whenever its
//   virtual clock moves, so a sound started at virtual millisecond t starts
//   at output frame t * 44100 / 1000 exactly.  Under a virtual clock it
//   records what it mixed (AudioRecording).  It is also the silent
//   stand-in when no real device can be opened (one warning in the debug
//   output, and the application runs on).
// - sdl: an SDL2 audio device fed by the mixer from SDL's audio thread, with
//   a 512-frame device buffer (11.6 ms; a play call is heard within ~25 ms).
//
// Threads: every function may be called from any thread; the mixer state is
// guarded by one recursive lock.  A SoundBuffer must not be used after it is
// destroyed, and one buffer's Lock/Unlock pair belongs to one thread.
// Notification callbacks run on the mixing thread (the caller's thread for
// the virtual device, SDL's audio thread for sdl) with the mixer lock held:
// they may call any function of their buffer (to refill it) or post window
// messages, and must not wait for another thread that uses this interface.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kavrel::platform {

inline constexpr uint32_t kOutputRate = 44100;
inline constexpr int kOutputChannels = 2;

// Results, as DirectSound spells them.
inline constexpr int32_t kAudioOk = 0;
inline constexpr int32_t kAudioInvalidParam = static_cast<int32_t>(0x80070057);
inline constexpr int32_t kAudioOutOfMemory = static_cast<int32_t>(0x8007000E);
inline constexpr int32_t kAudioBadFormat = static_cast<int32_t>(0x88780064);
inline constexpr int32_t kAudioInvalidCall = static_cast<int32_t>(0x88780032);

// Status bits.
inline constexpr uint32_t kStatusPlaying = 1;
inline constexpr uint32_t kStatusBufferLost = 2;  // never set: our buffers are not lost
inline constexpr uint32_t kStatusLooping = 4;

inline constexpr int32_t kVolumeSilent = -10000;
inline constexpr int32_t kVolumeFull = 0;
inline constexpr int32_t kPanLeft = -10000;
inline constexpr int32_t kPanRight = 10000;

struct PcmFormat {
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t bits = 0;
  uint32_t BlockAlign() const { return uint32_t{channels} * bits / 8; }
};

// Whether the mixer can play samples of this format.
bool IsMixable(const PcmFormat& format);

// The gain of a volume (hundredths of a decibel, clamped to -10000..0);
// exactly 0 at -10000.
float VolumeGain(int32_t volume);

class Mixer;
struct Voice;

class SoundBuffer {
 public:
  ~SoundBuffer();  // stops the voice; the samples go with the last buffer sharing them
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

  PcmFormat Format() const;
  uint32_t Size() const;  // bytes of samples

  // Gives write access to bytes bytes from offset (wrapping at the end, so
  // the region comes as one or two parts; *second is null when it does not
  // wrap).  bytes 0 means the whole buffer.  The mixer waits while a buffer
  // is locked: unlock promptly, on the same thread.
  int32_t Lock(uint32_t offset, uint32_t bytes, uint8_t** first, uint32_t* firstBytes, uint8_t** second,
               uint32_t* secondBytes);
  int32_t Unlock();

  // Plays from the current position; looping repeats the whole buffer.
  int32_t Play(bool looping);
  // Stops without moving the position.
  int32_t Stop();
  // Play position in bytes (rounded down to whole frames); the write
  // position is where it is safe to write, a few milliseconds ahead.
  int32_t SetPosition(uint32_t byte);
  int32_t GetPosition(uint32_t* play, uint32_t* write);
  uint32_t Status();

  int32_t SetVolume(int32_t volume);  // -10000..0, else kAudioInvalidParam
  int32_t Volume() const;
  int32_t SetPan(int32_t pan);  // -10000..10000, else kAudioInvalidParam
  int32_t Pan() const;
  // Samples per second to play at (100..200000); 0 restores the format's rate.
  int32_t SetFrequency(uint32_t rate);
  uint32_t Frequency() const;

  // Calls notify every everyBytes bytes of play (0 or a null function: no
  // more calls); see the header comment for the thread.
  void SetNotify(uint32_t everyBytes, std::function<void(SoundBuffer&)> notify);

 private:
  friend class SoundSystem;
  friend class Mixer;
  explicit SoundBuffer(std::unique_ptr<Voice> voice);
  std::unique_ptr<Voice> voice_;
};

// A sound-system object: the factory of buffers.  Opening the first one
// opens the process's output device; the device stays open until the
// process ends (or CloseAudioOutput).
class SoundSystem {
 public:
  SoundSystem();
  // A silent buffer of bytes bytes (whole frames, at least one, at most
  // 64 MiB).  Null with *result kAudioBadFormat for a format the mixer
  // cannot play, kAudioInvalidParam for a bad size.
  std::unique_ptr<SoundBuffer> CreateBuffer(const PcmFormat& format, uint32_t bytes, int32_t* result);
  // A buffer that shares source's samples; it starts stopped at position 0
  // with source's volume, pan and frequency.
  std::unique_ptr<SoundBuffer> DuplicateBuffer(const SoundBuffer& source);
};

// A voice the mixer pulls from instead of a buffer: fill writes up to
// frames frames of 44100 Hz interleaved stereo floats (in [-1, 1]) into out
// and returns how many it wrote; fewer than asked ends the stream (it
// stops, the rest is silence).  fill runs on the mixing thread with the
// mixer lock held (see the header comment).  The stream starts stopped;
// Start begins it at the output's now, so on the virtual device at the
// frame of the current virtual time.  Creating one opens the output.
class AudioStream {
 public:
  using Fill = std::function<uint32_t(float* out, uint32_t frames)>;
  explicit AudioStream(Fill fill);
  ~AudioStream();  // stops; fill is not called after it returns
  AudioStream(const AudioStream&) = delete;
  AudioStream& operator=(const AudioStream&) = delete;

  void Start();
  void Stop();
  bool Playing();
  // Linear gains of the left and right channel (1 full, 0 silence).
  void SetGain(float left, float right);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// The mixer lock (recursive): fill callbacks and notifications run under
// it, so state they share with other threads is changed while holding it.
std::unique_lock<std::recursive_mutex> LockAudio();

// ---- the output --------------------------------------------------------------

// Name of the running output device ("virtual", "silent", "sdl"), empty
// before the first sound system opened it.
std::string AudioOutputName();
// Mixes what is due up to now on a virtual device (nothing for the others).
// The headless window system calls it whenever its clock moves.
void AudioClockMoved();
// Everything the virtual device mixed since the virtual clock started,
// silence included, as interleaved left and right frames up to now (at most
// twenty minutes).  Opens the output if it is not open.  False when the
// device does not record (not under a virtual clock).
bool AudioRecording(std::vector<int16_t>& frames);

// Wave output volumes of the classic wave-out API: the low 16 bits are the
// left channel, the high 16 the right, 0xFFFF full.  Our output is one
// device; its volume scales everything the mixer plays.
int WaveOutDeviceCount();
uint32_t WaveOutVolume(int device);
void SetWaveOutVolume(int device, uint32_t volume);

// Closes the output device (tests, and process end).  Buffers that still
// exist keep their state and play again on the next output.
void CloseAudioOutput();

}  // namespace kavrel::platform
