// The process's audio output: choosing the device when the first sound
// system opens, the virtual device that mixes in step with the clock (and
// records under a virtual clock), and the wave-out volume.
#include <algorithm>
#include <cstdio>

#include "platform/audio_backend.h"
#include "platform/platform.h"

namespace kavrel::platform {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr uint32_t kChunkFrames = 441;  // 10 ms: notifications come at least this often
constexpr uint64_t kMaxRecordFrames = uint64_t{kOutputRate} * 60 * 20;

class VirtualAudioDevice final : public AudioDevice {
 public:
  explicit VirtualAudioDevice(bool silent) : silent_(silent) { Rebase(); }
  const char* Name() const override { return silent_ ? "silent" : "virtual"; }

  void CatchUp() override {
    Mixer& mixer = TheMixer();
    if (mixer.rendering) return;
    if (InstalledClockSource() != clock_) Rebase();
    const uint64_t due = DueFrames();
    while (rendered_ < due) {
      if (mixer.Idle()) {
        // Nothing sounds until something starts, which takes a call from
        // outside: the rest is silence, however long the clock jumped.
        if (clock_) RecordSilence(due - rendered_);
        rendered_ = due;
        break;
      }
      const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kChunkFrames, due - rendered_));
      chunk_.resize(size_t{n} * 2);
      mixer.Render(chunk_.data(), n);
      if (clock_) Record(chunk_.data(), n);
      rendered_ += n;
    }
  }

  bool Recording(std::vector<int16_t>& frames) override {
    if (!clock_) return false;
    CatchUp();
    const uint64_t total = std::min(DueFrames(), kMaxRecordFrames);
    frames.assign(total * 2, 0);
    const uint64_t start = std::min(recordStart_, total);
    const size_t have = std::min<size_t>(recorded_.size(), (total - start) * 2);
    std::copy_n(recorded_.begin(), have, frames.begin() + static_cast<ptrdiff_t>(start * 2));
    return true;
  }

 private:
  // A clock installed or removed (a new headless run): the timeline starts
  // again from that clock's now.
  void Rebase() {
    clock_ = InstalledClockSource();
    lastTick_ = TickCount();
    elapsed_ = 0;
    rendered_ = DueFrames();
    recordStart_ = rendered_;
    recorded_.clear();
  }
  uint64_t Milliseconds() {
    if (clock_) return clock_->Milliseconds();
    const uint32_t tick = TickCount();
    elapsed_ += static_cast<uint32_t>(tick - lastTick_);
    lastTick_ = tick;
    return elapsed_;
  }
  uint64_t DueFrames() {
    // Beyond 2^40 ms (35 years) the frame count would overflow.
    const uint64_t ms = std::min<uint64_t>(Milliseconds(), uint64_t{1} << 40);
    return ms * kOutputRate / 1000;
  }
  // Frames the recording can still take.
  uint64_t RecordRoom() const {
    return kMaxRecordFrames - std::min(kMaxRecordFrames, recordStart_ + recorded_.size() / 2);
  }
  void RecordSilence(uint64_t n) { recorded_.insert(recorded_.end(), std::min(n, RecordRoom()) * 2, 0); }
  void Record(const int16_t* frames, uint32_t n) {
    const uint64_t take = std::min<uint64_t>(n, RecordRoom());
    recorded_.insert(recorded_.end(), frames, frames + take * 2);
  }

  bool silent_;
  ClockSource* clock_ = nullptr;
  uint32_t lastTick_ = 0;
  uint64_t elapsed_ = 0;
  uint64_t rendered_ = 0;     // frames mixed on this timeline
  uint64_t recordStart_ = 0;  // the frame the recording starts at
  std::vector<int16_t> recorded_;
  std::vector<int16_t> chunk_;
};

std::unique_ptr<AudioDevice>& Device() {
  static std::unique_ptr<AudioDevice> device;
  return device;
}

void OpenOutput() {
  auto& device = Device();
  if (InstalledClockSource()) {
    device = std::make_unique<VirtualAudioDevice>(false);
    return;
  }
  std::string error = "no audio device backend is built in";
#ifdef KAVREL_HAVE_SDL_AUDIO
  device = OpenSdlAudioDevice(&error);
#endif
  if (device) return;
  // The application runs on without sound.
  std::string message = "audio: " + error + "; sound is silent\n";
  DebugOutput(message.c_str());
  device = std::make_unique<VirtualAudioDevice>(true);
}

}  // namespace

void CatchUpOutput() {
  if (!Device()) OpenOutput();
  Device()->CatchUp();
}

std::string AudioOutputName() {
  Lock lock(TheMixer().mutex);
  return Device() ? Device()->Name() : "";
}

void AudioClockMoved() {
  Lock lock(TheMixer().mutex);
  if (Device()) Device()->CatchUp();
}

bool AudioRecording(std::vector<int16_t>& frames) {
  Lock lock(TheMixer().mutex);
  CatchUpOutput();
  return Device()->Recording(frames);
}

int WaveOutDeviceCount() { return 1; }

uint32_t WaveOutVolume(int device) {
  Lock lock(TheMixer().mutex);
  return device == 0 ? TheMixer().waveOutVolume : 0;
}

void SetWaveOutVolume(int device, uint32_t volume) {
  if (device != 0) return;
  Lock lock(TheMixer().mutex);
  // What played so far played at the old volume; an output that is not
  // open yet is not opened for this.
  if (Device()) Device()->CatchUp();
  Mixer& mixer = TheMixer();
  mixer.waveOutVolume = volume;
  mixer.masterLeft = (volume & 0xFFFF) / 65535.0f;
  mixer.masterRight = (volume >> 16) / 65535.0f;
}

void CloseAudioOutput() {
  std::unique_ptr<AudioDevice> closing;
  {
    Lock lock(TheMixer().mutex);
    closing = std::move(Device());
  }
  // Outside the lock: a device thread may be waiting for it to mix.
  closing.reset();
}

}  // namespace kavrel::platform
