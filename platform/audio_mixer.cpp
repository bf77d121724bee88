// The mixer and the sound buffers: each playing voice resampled to the
// output rate, weighted by its volume and pan and summed, the sum clipped to
// 16 bits.
#include "platform/audio_backend.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace kavrel::platform {

namespace {

// Mixes voices and streams into 16-bit stereo. A SoundBuffer owns a Voice and registers a plain
// pointer to it with the one Mixer; Render has MixVoice add the playing voices to a float sum,
// adds what the streams' fill functions deliver, then applies the master gains and clips. The
// mixer's recursive mutex guards this state. Play, Stop and the setters take it and call
// CatchUpOutput before changing anything, so sound already due is rendered with the old settings.
// Destructors unregister before the voice or stream state is freed.
constexpr uint32_t kMaxBufferBytes = 64u << 20;
constexpr uint32_t kMinRate = 100, kMaxRate = 200000;
constexpr long kResamplerChunk = 256;  // frames the resampler's callback hands over at a time
// The write position runs this far ahead of the play position: what the
// mixer may already have handed to the resampler.
constexpr uint32_t kWriteLeadFrames = 441;

using MixerLock = std::lock_guard<std::recursive_mutex>;

// One sample as a float in [-1, 1).
inline float SampleAt(const uint8_t* frame, int channel, uint16_t bits) {
  // 8-bit samples are unsigned around 128: 0 becomes -1, 128 becomes 0 and 255 becomes 127/128.
  if (bits == 8) return (static_cast<int>(frame[channel]) - 128) * (1.0f / 128.0f);
  const uint8_t* p = frame + 2 * channel;
  // The low byte comes first, whatever the host's byte order. The cast to int16_t restores the
  // sign: bytes 00 80 make 0x8000, which is -32768 and so -1.0.
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)) * (1.0f / 32768.0f);
}

// The gains of each output channel for a voice's volume and pan.
void Gains(const Voice& v, float& left, float& right) {
  float g = VolumeGain(v.volume);
  left = right = g;
  // Pan only weakens the far side: a negative pan leaves the left at the volume's gain and
  // multiplies the right by a second gain. The near side is not raised to make up for it.
  if (v.pan < 0) right *= VolumeGain(std::max(v.pan, kPanLeft));
  if (v.pan > 0) left *= VolumeGain(-std::min(v.pan, kPanRight));
}

// The resampler's callback: the voice's next frames as floats, wrapping when
// it loops; 0 frames once a one-shot voice has handed over its last.
long FeedResampler(void* data, float** out) {
  Voice& v = *static_cast<Voice*>(data);
  const PcmFormat& f = v.store->format;
  const uint32_t block = f.BlockAlign();
  v.input.resize(static_cast<size_t>(kResamplerChunk) * f.channels);
  long n = 0;
  while (n < kResamplerChunk) {
    // Tested before reading, since the position may rest at the end after the previous frame. The
    // wrap relies on a voice having at least one frame, which CreateBuffer ensures.
    if (v.position >= v.frames) {
      if (!v.looping) break;
      v.position = 0;
    }
    const uint8_t* frame = v.store->bytes.data() + size_t{v.position} * block;
    for (int c = 0; c < f.channels; ++c) v.input[static_cast<size_t>(n) * f.channels + c] = SampleAt(frame, c, f.bits);
    // The position counts frames handed to the resampler, so it can run ahead of what has been
    // heard by the part of a chunk not used yet.
    ++v.position;
    ++n;
  }
  if (n == 0) v.drained = true;
  *out = v.input.data();
  return n;
}

}  // namespace

// CreateBuffer's gate for the mixing code, which treats anything but 8 bits as 16 and anything but
// one channel as two.
bool IsMixable(const PcmFormat& f) {
  return (f.channels == 1 || f.channels == 2) && (f.bits == 8 || f.bits == 16) && f.rate >= kMinRate &&
         f.rate <= kMaxRate;
}

float VolumeGain(int32_t volume) {
  if (volume <= kVolumeSilent) return 0.0f;
  if (volume >= 0) return 1.0f;
  // Volumes are hundredths of a decibel: -2000 is -20 dB, and 10^(-2000/2000) = 0.1, provided it
  // lies above kVolumeSilent, where the gain is cut to exact zero.
  return static_cast<float>(std::pow(10.0, volume / 2000.0));
}

Voice::~Voice() {
  if (resampler) src_delete(resampler);
}

Mixer& TheMixer() {
  static Mixer mixer;
  return mixer;
}

void Mixer::Add(Voice* voice) { voices_.push_back(voice); }

void Mixer::Remove(Voice* voice) { voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end()); }

void Mixer::Add(AudioStream::State* stream) { streams_.push_back(stream); }

void Mixer::Remove(AudioStream::State* stream) {
  streams_.erase(std::remove(streams_.begin(), streams_.end(), stream), streams_.end());
}

void Mixer::MixVoice(Voice& v, float* sum, uint32_t frames) {
  const PcmFormat& f = v.store->format;
  const uint32_t block = f.BlockAlign();
  float gl, gr;
  Gains(v, gl, gr);
  uint64_t advanced = 0;  // frames taken from the store
  if (v.Rate() == kOutputRate) {
    // Sample for sample: no resampler, no delay.
    uint32_t done = 0;
    while (done < frames && v.playing) {
      // Runs to the end of the request or of the buffer, whichever is nearer: a looping voice of
      // 300 frames asked for 441 from position 0 gives 300, then 141. If the resampler had left
      // the position at the very end before a rate change, n is 0 and the check below wraps or
      // ends the voice.
      uint32_t n = std::min(frames - done, v.frames - v.position);
      const uint8_t* p = v.store->bytes.data() + size_t{v.position} * block;
      float* s = sum + size_t{done} * 2;
      if (f.channels == 1) {
        for (uint32_t i = 0; i < n; ++i, p += block, s += 2) {
          float x = SampleAt(p, 0, f.bits);
          s[0] += x * gl;
          s[1] += x * gr;
        }
      } else {
        for (uint32_t i = 0; i < n; ++i, p += block, s += 2) {
          s[0] += SampleAt(p, 0, f.bits) * gl;
          s[1] += SampleAt(p, 1, f.bits) * gr;
        }
      }
      v.position += n;
      done += n;
      advanced += n;
      // A one-shot voice is over with its last frame, not at the next call.
      if (v.position >= v.frames) {
        v.position = 0;
        if (!v.looping) v.playing = false;
      }
    }
  } else {
    if (!v.resampler) {
      int error = 0;
      // Made on first need and kept until the voice is destroyed. It holds the voice's address for
      // its callback, so a Voice must not move in memory.
      v.resampler = src_callback_new(FeedResampler, SRC_LINEAR, f.channels, &error, &v);
      if (!v.resampler) {
        v.playing = false;  // out of memory: this voice stays silent
        return;
      }
    }
    scratch_.resize(size_t{frames} * f.channels);
    const uint32_t before = v.position;
    // The ratio is passed on every call, so a changed frequency takes effect here without a new
    // resampler.
    long got = src_callback_read(v.resampler, double{kOutputRate} / v.Rate(), frames, scratch_.data());
    if (got < 0) got = 0;
    const float* in = scratch_.data();
    float* s = sum;
    if (f.channels == 1) {
      for (long i = 0; i < got; ++i, s += 2) {
        s[0] += in[i] * gl;
        s[1] += in[i] * gr;
      }
    } else {
      for (long i = 0; i < got; ++i, s += 2) {
        s[0] += in[2 * i] * gl;
        s[1] += in[2 * i + 1] * gr;
      }
    }
    // A position lower than before means the voice wrapped: with 1000 frames, going from 900 to
    // 156 counts 1000 - 900 + 156 = 256 frames.
    advanced = v.position >= before ? v.position - before : uint64_t{v.frames} - before + v.position;
    // A looping voice keeps feeding the resampler, so a short result marks the end of a one-shot
    // voice, or a failed read. Rewinding and resetting let the next Play start from the beginning.
    if (static_cast<uint32_t>(got) < frames) {
      // The last frame has come out of the resampler.
      v.playing = false;
      v.position = 0;
      v.drained = false;
      src_reset(v.resampler);
    }
  }
  if (v.notifyEvery && v.notify) {
    v.notifyDue += advanced * block;
    // What is left over carries to the next call: 9000 bytes due at an interval of 4000 make two
    // calls and leave 1000. The interval is tested again each time because the callback may clear
    // it through SetNotify; a zero interval would otherwise loop forever, calling an empty
    // function.
    while (v.notifyEvery && v.notifyDue >= v.notifyEvery) {
      v.notifyDue -= v.notifyEvery;
      // A copy: the callback may replace or clear the notification.
      std::function<void(SoundBuffer&)> call = v.notify;
      call(*v.owner);
    }
  }
}

void Mixer::Render(int16_t* out, uint32_t frames) {
  // Makes the virtual device's CatchUp return at once, so a sound call from within a notification
  // or a fill function does not start a nested Render over the same sum_.
  rendering = true;
  sum_.assign(size_t{frames} * 2, 0.0f);
  // A notification may start or stop other voices: walk a copy.
  std::vector<Voice*> voices = voices_;
  for (Voice* v : voices) {
    // A voice in the copy may have been removed and freed by an earlier notification, so its
    // pointer is looked up in the live list before it is followed.
    if (std::find(voices_.begin(), voices_.end(), v) == voices_.end()) continue;
    if (v->playing && !v->locks) MixVoice(*v, sum_.data(), frames);
  }
  std::vector<AudioStream::State*> streams = streams_;
  for (AudioStream::State* st : streams) {
    if (std::find(streams_.begin(), streams_.end(), st) == streams_.end() || !st->playing) continue;
    pulled_.resize(size_t{frames} * 2);
    uint32_t got = std::min(st->fill(pulled_.data(), frames), frames);
    // A short fill ends the stream until Start is called again; the frames it did deliver are
    // still mixed below.
    if (got < frames) st->playing = false;
    float* s = sum_.data();
    const float* in = pulled_.data();
    for (uint32_t i = 0; i < got; ++i, s += 2, in += 2) {
      s[0] += in[0] * st->gainLeft;
      s[1] += in[1] * st->gainRight;
    }
  }
  for (uint32_t i = 0; i < frames; ++i) {
    for (int c = 0; c < 2; ++c) {
      float x = sum_[size_t{i} * 2 + c] * (c == 0 ? masterLeft : masterRight) * 32768.0f;
      // Clipping comes after the whole sum and the master gain, so loud voices can still cancel
      // each other out. Two samples of 0.75 at full gain make 1.5 * 32768 = 49152, which becomes
      // 32767.
      x = std::clamp(x, -32768.0f, 32767.0f);
      out[size_t{i} * 2 + c] = static_cast<int16_t>(std::lrint(x));
    }
  }
  rendering = false;
}

// Locked voices count as idle, just as Render skips them. The virtual device relies on this to
// jump over silent time without mixing it.
bool Mixer::Idle() const {
  for (const Voice* v : voices_)
    if (v->playing && !v->locks) return false;
  for (const AudioStream::State* st : streams_)
    if (st->playing) return false;
  return true;
}

// ---- SoundBuffer ----------------------------------------------------------------

SoundBuffer::SoundBuffer(std::unique_ptr<Voice> voice) : voice_(std::move(voice)) {
  voice_->owner = this;
  MixerLock lock(TheMixer().mutex);
  TheMixer().Add(voice_.get());
}

SoundBuffer::~SoundBuffer() {
  MixerLock lock(TheMixer().mutex);
  CatchUpOutput();
  // The mixer holds a plain pointer, so it must go from the list before voice_ is freed, which
  // happens after this body ends.
  TheMixer().Remove(voice_.get());
}

PcmFormat SoundBuffer::Format() const { return voice_->store->format; }
uint32_t SoundBuffer::Size() const { return voice_->frames * voice_->store->format.BlockAlign(); }

int32_t SoundBuffer::Lock(uint32_t offset, uint32_t bytes, uint8_t** first, uint32_t* firstBytes, uint8_t** second,
                          uint32_t* secondBytes) {
  const uint32_t size = Size();
  if (!first || !firstBytes || offset >= size || bytes > size) return kAudioInvalidParam;
  if (bytes == 0) bytes = size;
  // The mutex stays held after a successful return, so mixing waits until Unlock, which must come
  // from the same thread. The failure returns above come before this line and need no Unlock.
  TheMixer().mutex.lock();
  CatchUpOutput();
  ++voice_->locks;
  uint8_t* base = voice_->store->bytes.data();
  // A range past the end continues at the start: 300 bytes from offset 800 of 1000 give 200 in the
  // first part and 100 in the second.
  uint32_t head = std::min(bytes, size - offset);
  *first = base + offset;
  *firstBytes = head;
  if (second) *second = head < bytes ? base : nullptr;
  if (secondBytes) *secondBytes = bytes - head;
  return kAudioOk;
}

int32_t SoundBuffer::Unlock() {
  if (voice_->locks == 0) return kAudioInvalidCall;
  --voice_->locks;
  TheMixer().mutex.unlock();
  return kAudioOk;
}

int32_t SoundBuffer::Play(bool looping) {
  MixerLock lock(TheMixer().mutex);
  CatchUpOutput();
  // A stopped voice resumes at its position, but input left in the resampler from before the stop
  // is dropped. A voice already playing goes on undisturbed and just takes the new loop setting.
  if (!voice_->playing && voice_->resampler) {
    src_reset(voice_->resampler);
    voice_->drained = false;
  }
  voice_->playing = true;
  voice_->looping = looping;
  return kAudioOk;
}

int32_t SoundBuffer::Stop() {
  MixerLock lock(TheMixer().mutex);
  CatchUpOutput();
  voice_->playing = false;
  return kAudioOk;
}

int32_t SoundBuffer::SetPosition(uint32_t byte) {
  MixerLock lock(TheMixer().mutex);
  CatchUpOutput();
  // Rounds down to a whole frame: with 4-byte frames, byte 10 selects frame 2.
  uint32_t frame = byte / voice_->store->format.BlockAlign();
  if (frame >= voice_->frames) return kAudioInvalidParam;
  voice_->position = frame;
  if (voice_->resampler) src_reset(voice_->resampler);
  return kAudioOk;
}

int32_t SoundBuffer::GetPosition(uint32_t* play, uint32_t* write) {
  MixerLock lock(TheMixer().mutex);
  CatchUpOutput();
  const uint32_t block = voice_->store->format.BlockAlign();
  if (play) *play = voice_->position * block;
  // The lead wraps around the buffer: at frame 800 of 1000, (800 + 441) % 1000 = 241. A stopped
  // voice reports its play position for both.
  if (write) *write = (voice_->playing ? (voice_->position + kWriteLeadFrames) % voice_->frames : voice_->position) * block;
  return kAudioOk;
}

uint32_t SoundBuffer::Status() {
  MixerLock lock(TheMixer().mutex);
  CatchUpOutput();
  if (!voice_->playing) return 0;
  return kStatusPlaying | (voice_->looping ? kStatusLooping : 0);
}

int32_t SoundBuffer::SetVolume(int32_t volume) {
  if (volume < kVolumeSilent || volume > kVolumeFull) return kAudioInvalidParam;
  MixerLock lock(TheMixer().mutex);
  CatchUpOutput();
  voice_->volume = volume;
  return kAudioOk;
}
int32_t SoundBuffer::Volume() const { return voice_->volume; }

int32_t SoundBuffer::SetPan(int32_t pan) {
  if (pan < kPanLeft || pan > kPanRight) return kAudioInvalidParam;
  MixerLock lock(TheMixer().mutex);
  CatchUpOutput();
  voice_->pan = pan;
  return kAudioOk;
}
int32_t SoundBuffer::Pan() const { return voice_->pan; }

int32_t SoundBuffer::SetFrequency(uint32_t rate) {
  if (rate != 0 && (rate < kMinRate || rate > kMaxRate)) return kAudioInvalidParam;
  MixerLock lock(TheMixer().mutex);
  CatchUpOutput();
  voice_->frequency = rate;
  return kAudioOk;
}
uint32_t SoundBuffer::Frequency() const { return voice_->Rate(); }

void SoundBuffer::SetNotify(uint32_t everyBytes, std::function<void(SoundBuffer&)> notify) {
  MixerLock lock(TheMixer().mutex);
  CatchUpOutput();
  // The function is tested before it is moved from below. An empty one sets the interval to 0,
  // which turns notifications off in MixVoice.
  voice_->notifyEvery = notify ? everyBytes : 0;
  voice_->notify = std::move(notify);
  voice_->notifyDue = 0;
}

// ---- AudioStream ----------------------------------------------------------------

AudioStream::AudioStream(Fill fill) : state_(std::make_unique<State>()) {
  state_->fill = std::move(fill);
  MixerLock lock(TheMixer().mutex);
  CatchUpOutput();
  TheMixer().Add(state_.get());
}

AudioStream::~AudioStream() {
  MixerLock lock(TheMixer().mutex);
  CatchUpOutput();
  TheMixer().Remove(state_.get());
}

void AudioStream::Start() {
  MixerLock lock(TheMixer().mutex);
  CatchUpOutput();
  state_->playing = true;
}

void AudioStream::Stop() {
  MixerLock lock(TheMixer().mutex);
  CatchUpOutput();
  state_->playing = false;
}

bool AudioStream::Playing() {
  MixerLock lock(TheMixer().mutex);
  CatchUpOutput();
  return state_->playing;
}

void AudioStream::SetGain(float left, float right) {
  MixerLock lock(TheMixer().mutex);
  CatchUpOutput();
  state_->gainLeft = left;
  state_->gainRight = right;
}

// The caller holds off mixing for as long as it keeps the returned lock. The mutex is recursive,
// so it can still make sound calls on the same thread.
std::unique_lock<std::recursive_mutex> LockAudio() { return std::unique_lock<std::recursive_mutex>(TheMixer().mutex); }

// ---- SoundSystem ----------------------------------------------------------------

SoundSystem::SoundSystem() {
  MixerLock lock(TheMixer().mutex);
  // The first call opens the output device if there is none yet.
  CatchUpOutput();
}

std::unique_ptr<SoundBuffer> SoundSystem::CreateBuffer(const PcmFormat& format, uint32_t bytes, int32_t* result) {
  int32_t dummy;
  if (!result) result = &dummy;
  if (!IsMixable(format)) {
    *result = kAudioBadFormat;
    return nullptr;
  }
  const uint32_t block = format.BlockAlign();
  // Demands whole frames and at least one of them: looping and the modulo in GetPosition need a
  // frame count above zero.
  if (bytes < block || bytes > kMaxBufferBytes || bytes % block) {
    *result = kAudioInvalidParam;
    return nullptr;
  }
  auto voice = std::make_unique<Voice>();
  voice->store = std::make_shared<SampleStore>();
  voice->store->format = format;
  // Fills the buffer with silence, which is 0x80 for unsigned 8-bit samples and 0 for 16-bit ones.
  voice->store->bytes.assign(bytes, format.bits == 8 ? 0x80 : 0);
  voice->frames = bytes / block;
  *result = kAudioOk;
  return std::unique_ptr<SoundBuffer>(new SoundBuffer(std::move(voice)));
}

std::unique_ptr<SoundBuffer> SoundSystem::DuplicateBuffer(const SoundBuffer& source) {
  MixerLock lock(TheMixer().mutex);
  auto voice = std::make_unique<Voice>();
  // The samples are shared, not copied: what is written through Lock on one buffer is heard from
  // the other, and they live until the last voice using them goes. Position, play state and
  // notification start afresh.
  voice->store = source.voice_->store;
  voice->frames = source.voice_->frames;
  voice->volume = source.voice_->volume;
  voice->pan = source.voice_->pan;
  voice->frequency = source.voice_->frequency;
  return std::unique_ptr<SoundBuffer>(new SoundBuffer(std::move(voice)));
}

}  // namespace kavrel::platform
