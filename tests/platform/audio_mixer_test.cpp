// The mixer heard through the virtual output device: timing to the frame,
// the volume and pan laws, clipping, looping, resampling and notifications.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/audio.h"
#include "platform/platform.h"

namespace kavrel::platform {
namespace {

// Time stands still unless a test assigns now or something calls Sleep, so every recording has an
// exact length and no test waits for real.
class ManualClock : public ClockSource {
 public:
  uint64_t Milliseconds() override { return now; }
  void Sleep(uint32_t ms) override { now += ms; }
  uint64_t now = 0;
};

// Left or right channel of a recording.
std::vector<int> Channel(const std::vector<int16_t>& frames, int channel) {
  std::vector<int> out;
  // Frames are interleaved left, right, so starting at the channel number and stepping by two
  // picks out one side, and index i of the result is frame i.
  for (size_t i = channel; i < frames.size(); i += 2) out.push_back(frames[i]);
  return out;
}

int Peak(const std::vector<int>& s, size_t from, size_t to) {
  int peak = 0;
  // The range is half open and cut at the end of the recording; an empty one gives 0.
  for (size_t i = from; i < to && i < s.size(); ++i) peak = std::max(peak, std::abs(s[i]));
  return peak;
}

// Sign changes from negative to non-negative: one per period of a sine.
int RisingCrossings(const std::vector<int>& s, size_t from, size_t to) {
  int n = 0;
  for (size_t i = from + 1; i < to && i < s.size(); ++i) n += s[i - 1] < 0 && s[i] >= 0;
  return n;
}

class AudioMixerTest : public ::testing::Test {
 protected:
  // Table tests also call this by hand before each case, on top of the call from gtest, so it must
  // bear being repeated. Closing the output after the clock is back at 0 lets each case record
  // from time zero.
  void SetUp() override {
    SetClockSource(&clock_);
    clock_.now = 0;
    CloseAudioOutput();
  }
  void TearDown() override {
    // The buffers go while the output and the clock are still in place; the clock is taken out
    // last.
    buffers_.clear();
    CloseAudioOutput();
    SetClockSource(nullptr);
  }

  // A 16-bit buffer holding a sine of frequency hz at amplitude (of 32767)
  // for frames frames at rate, mono or stereo (same on both sides).
  SoundBuffer& Sine(uint32_t rate, double hz, double amplitude, uint32_t frames, uint16_t channels = 1) {
    int32_t result = -1;
    auto b = system_.CreateBuffer({channels, rate, 16}, frames * 2 * channels, &result);
    EXPECT_EQ(result, kAudioOk);
    uint8_t *p, *q;
    uint32_t n, m;
    EXPECT_EQ(b->Lock(0, 0, &p, &n, &q, &m), kAudioOk);
    for (uint32_t i = 0; i < frames; ++i) {
      // Rounded to the nearest value, halves to even: amplitude 0.5 has its crest at 16383.5,
      // which is stored as 16384.
      auto v = static_cast<int16_t>(std::lrint(amplitude * 32767 * std::sin(2 * M_PI * hz * i / rate)));
      for (int c = 0; c < channels; ++c) std::memcpy(p + (i * channels + c) * 2, &v, 2);
    }
    EXPECT_EQ(b->Unlock(), kAudioOk);
    // The fixture owns the buffer, so the reference returned stays good until buffers_ is cleared;
    // growth of the vector moves only the pointers.
    buffers_.push_back(std::move(b));
    return *buffers_.back();
  }
  // Mono at the output rate, so no resampling blurs the values and tests can compare single frames
  // exactly.
  SoundBuffer& Constant(int16_t value, uint32_t frames) {
    auto b = system_.CreateBuffer({1, kOutputRate, 16}, frames * 2, nullptr);
    uint8_t *p, *q;
    uint32_t n, m;
    b->Lock(0, 0, &p, &n, &q, &m);
    for (uint32_t i = 0; i < frames; ++i) std::memcpy(p + 2 * i, &value, 2);
    b->Unlock();
    buffers_.push_back(std::move(b));
    return *buffers_.back();
  }
  std::vector<int16_t> Recording() {
    std::vector<int16_t> frames;
    EXPECT_TRUE(AudioRecording(frames));
    return frames;
  }

  // Declared first because install_ takes its address while the fixture is being built; members
  // are destroyed in reverse order, so it also outlives system_ and the buffers.
  ManualClock clock_;
  // The clock goes in before the sound system opens the output, so that
  // the output is the virtual device.
  struct Install {
    explicit Install(ManualClock& clock) { SetClockSource(&clock); }
  } install_{clock_};
  SoundSystem system_;
  std::vector<std::unique_ptr<SoundBuffer>> buffers_;
};

// At 441 Hz and 44100 frames a second a period is exactly 100 frames. Play at 2000 ms must land on
// frame 2000 * 44100 / 1000 = 88200, and the one-second buffer ends at frame 132300, inside the
// 154350 frames recorded.
TEST_F(AudioMixerTest, SineStartsAtTheFrameOfItsVirtualTimeWithItsFrequencyAndLevel) {
  SoundBuffer& b = Sine(kOutputRate, 441, 0.5, kOutputRate);
  clock_.now = 2000;
  b.Play(false);
  clock_.now = 3500;
  auto left = Channel(Recording(), 0);
  ASSERT_EQ(left.size(), 3500u * 44100 / 1000);
  EXPECT_EQ(Peak(left, 0, 88200), 0);
  EXPECT_EQ(left[88200], 0);                       // sin(0)
  EXPECT_EQ(left[88200 + 25], 16384);              // a quarter period: the crest
  EXPECT_EQ(RisingCrossings(left, 88200, 88200 + 44100), 440);  // 441 periods, the first starts at 0
  EXPECT_EQ(Peak(left, 88200 + 44100, left.size()), 0);         // played once
  EXPECT_EQ(b.Status(), 0u);
}

// Volume and pan count hundredths of a decibel, so the gain is 10^(x / 2000): -600 gives 0.501 and
// -2000 gives 0.1. Pan only lowers the side it moves away from, and the two gains multiply: volume
// -600 with pan 600 leaves 0.501 * 0.501 = 0.251 on the left.
TEST_F(AudioMixerTest, VolumeAndPanFollowTheDecibelLaws) {
  struct Case {
    int32_t volume, pan;
    double left, right;  // expected gains
  } cases[] = {
      {0, 0, 1.0, 1.0},        {-600, 0, 0.501, 0.501}, {-2000, 0, 0.1, 0.1},     {-10000, 0, 0, 0},
      {0, -10000, 1.0, 0},     {0, 10000, 0, 1.0},      {0, -600, 1.0, 0.501},    {-600, 600, 0.251, 0.501},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
    SetUp();
    SoundBuffer& b = Sine(kOutputRate, 441, 0.8, 4410);
    ASSERT_EQ(b.SetVolume(c.volume), kAudioOk);
    ASSERT_EQ(b.SetPan(c.pan), kAudioOk);
    b.Play(false);
    clock_.now = 100;
    auto rec = Recording();
    // The tolerance covers the gains being written to three digits and the rounding of samples;
    // the crest at full gain is about 26214.
    EXPECT_NEAR(Peak(Channel(rec, 0), 0, 4410), 0.8 * 32767 * c.left, 40);
    EXPECT_NEAR(Peak(Channel(rec, 1), 0, 4410), 0.8 * 32767 * c.right, 40);
    TearDown();
  }
}

// The values lie one step outside the accepted range, and the last check shows that a refused
// volume leaves the old one in place.
TEST_F(AudioMixerTest, RejectsVolumePanAndFrequencyOutOfRange) {
  SoundBuffer& b = Sine(kOutputRate, 441, 0.5, 100);
  EXPECT_EQ(b.SetVolume(1), kAudioInvalidParam);
  EXPECT_EQ(b.SetVolume(-10001), kAudioInvalidParam);
  EXPECT_EQ(b.SetPan(10001), kAudioInvalidParam);
  EXPECT_EQ(b.SetFrequency(99), kAudioInvalidParam);
  EXPECT_EQ(b.Volume(), 0);
}

// The sum 60000 does not fit 16 bits and would wrap to -5536; it must stay at the limit, which is
// 32767 above and -32768 below.
TEST_F(AudioMixerTest, TwoLoudVoicesClipInsteadOfWrapping) {
  Constant(30000, 441).Play(false);
  Constant(30000, 441).Play(false);
  Constant(-30000, 441);  // not playing: adds nothing
  clock_.now = 10;
  auto left = Channel(Recording(), 0);
  for (int i = 0; i < 441; ++i) ASSERT_EQ(left[i], 32767) << i;
  // The clock stays at 10 ms, and frames still count from time zero, so the new voices begin at
  // frame 441.
  buffers_.clear();
  CloseAudioOutput();
  Constant(-30000, 441).Play(false);
  Constant(-30000, 441).Play(false);
  clock_.now = 20;
  left = Channel(Recording(), 0);
  EXPECT_EQ(left[441 + 5], -32768);
}

TEST_F(AudioMixerTest, LoopingVoiceRepeatsExactlyUntilStopped) {
  SoundBuffer& b = Sine(kOutputRate, 441, 0.5, 300);  // not a whole number of periods
  b.Play(true);
  EXPECT_EQ(b.Status(), kStatusPlaying | kStatusLooping);
  clock_.now = 100;
  auto left = Channel(Recording(), 0);
  // Each frame is compared with the one a whole buffer later, across every seam of the loop: 4410
  // frames are 14 passes and 210 frames more.
  for (size_t i = 0; i + 300 < left.size(); ++i) ASSERT_EQ(left[i], left[i + 300]) << i;
  b.Stop();
  uint32_t play = 0;
  b.GetPosition(&play, nullptr);
  // Positions are in bytes: 210 frames into the buffer is byte 420.
  EXPECT_EQ(play, (4410 % 300) * 2u);  // Stop keeps the position
  clock_.now = 200;
  EXPECT_EQ(Peak(Channel(Recording(), 0), 4410, 8820), 0);
}

TEST_F(AudioMixerTest, OtherRatesAreResampledToTheOutputRate) {
  struct Case {
    uint32_t rate;
    uint16_t bits, channels;
  } cases[] = {{22050, 8, 1}, {11025, 16, 2}, {48000, 16, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    SetUp();
    int32_t result;
    // One second of sound in each format, for example 11025 * 2 * 16 / 8 = 44100 bytes for the
    // stereo case.
    auto b = system_.CreateBuffer({c.channels, c.rate, c.bits}, c.rate * c.channels * c.bits / 8, &result);
    ASSERT_EQ(result, kAudioOk);
    uint8_t *p, *q;
    uint32_t n, m;
    b->Lock(0, 0, &p, &n, &q, &m);
    for (uint32_t i = 0; i < c.rate; ++i) {
      double x = 0.5 * std::sin(2 * M_PI * 1000.0 * i / c.rate);
      for (int ch = 0; ch < c.channels; ++ch) {
        if (c.bits == 8) {
          // 8-bit samples are unsigned with silence at 128, while 16-bit ones are signed around 0.
          p[i * c.channels + ch] = static_cast<uint8_t>(128 + std::lrint(x * 127));
        } else {
          auto v = static_cast<int16_t>(std::lrint(x * 32767));
          std::memcpy(p + (i * c.channels + ch) * 2, &v, 2);
        }
      }
    }
    b->Unlock();
    b->Play(false);
    clock_.now = 1200;
    auto rec = Recording();
    // Both sides are checked for the mono sources too, since they must be heard left and right
    // alike.
    for (int ch = 0; ch < 2; ++ch) {
      auto s = Channel(rec, ch);
      // The window starts 50 ms in and spans half a second, so 1000 Hz gives 500 periods; one more
      // or less depends on where the window cuts the wave.
      EXPECT_NEAR(RisingCrossings(s, 2205, 2205 + 22050), 500, 1);
      EXPECT_NEAR(Peak(s, 2205, 44100), 16384, 600);
      EXPECT_EQ(Peak(s, 46000, s.size()), 0);  // over once the last frame is out
    }
    EXPECT_EQ(b->Status(), 0u);
    // This buffer is not in buffers_, so it is released by hand before TearDown closes the output.
    b.reset();
    TearDown();
  }
}

TEST_F(AudioMixerTest, DuplicateSharesTheSamplesButNotThePosition) {
  SoundBuffer& a = Constant(1000, 4410);
  auto d = system_.DuplicateBuffer(a);
  uint8_t *p, *q;
  uint32_t n, m;
  // The duplicate already exists when this sample is changed, so hearing 5000 from it proves
  // shared memory and not a copy. Two bytes at the start do not wrap, hence no second piece.
  ASSERT_EQ(a.Lock(0, 2, &p, &n, &q, &m), kAudioOk);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(q, nullptr);
  int16_t v = 5000;
  std::memcpy(p, &v, 2);
  a.Unlock();
  a.SetPosition(200);
  d->Play(false);
  clock_.now = 1;
  auto left = Channel(Recording(), 0);
  EXPECT_EQ(left[0], 5000);
  EXPECT_EQ(left[1], 1000);
  uint32_t pa, pd;
  a.GetPosition(&pa, nullptr);
  d->GetPosition(&pd, nullptr);
  EXPECT_EQ(pa, 200u);
  // One millisecond is 44.1 frames, of which 44 whole ones have played, at 2 bytes each.
  EXPECT_EQ(pd, 44u * 2);
}

TEST_F(AudioMixerTest, LockWrapsAroundTheEnd) {
  SoundBuffer& b = Constant(0, 100);
  uint8_t *p, *q;
  uint32_t n, m;
  // The buffer has 200 bytes: 50 remain from offset 150 to the end, and the other 50 come from its
  // start as the second piece.
  ASSERT_EQ(b.Lock(150, 100, &p, &n, &q, &m), kAudioOk);
  EXPECT_EQ(n, 50u);
  EXPECT_EQ(m, 50u);
  EXPECT_NE(q, nullptr);
  b.Unlock();
  // Offset 200 is one past the last byte. The refused lock holds nothing, so the Unlock after it
  // is an invalid call.
  EXPECT_EQ(b.Lock(200, 10, &p, &n, &q, &m), kAudioInvalidParam);
  EXPECT_EQ(b.Unlock(), kAudioInvalidCall);
}

TEST_F(AudioMixerTest, NotifiesEverySoManyBytesOfPlay) {
  SoundBuffer& b = Constant(0, 44100);
  int calls = 0;
  // The step is 8820 bytes of an 88200-byte buffer, so one second of play passes ten of them, the
  // last at the seam of the loop.
  b.SetNotify(4410 * 2, [&](SoundBuffer&) { ++calls; });
  b.Play(true);
  clock_.now = 1000;
  // Assigning now tells nobody that time has passed; this call lets the notifications catch up.
  AudioClockMoved();
  EXPECT_EQ(calls, 10);
  // Removes the callback, which refers to the local calls, while the buffer itself lives on until
  // TearDown.
  b.SetNotify(0, nullptr);
  clock_.now = 2000;
  AudioClockMoved();
  EXPECT_EQ(calls, 10);
}

// A bad channel count, rate or sample size is a format error; a bad length is a parameter error: 6
// bytes are not whole 4-byte frames, 0 is empty, and the last is too large.
TEST_F(AudioMixerTest, FormatsTheMixerCannotPlayAreRefused) {
  struct Case {
    PcmFormat format;
    uint32_t bytes;
    int32_t result;
  } cases[] = {
      {{0, 22050, 16}, 100, kAudioBadFormat}, {{1, 0, 16}, 100, kAudioBadFormat},
      {{2, 22050, 24}, 600, kAudioBadFormat}, {{3, 22050, 16}, 600, kAudioBadFormat},
      {{2, 22050, 16}, 6, kAudioInvalidParam}, {{2, 22050, 16}, 0, kAudioInvalidParam},
      {{1, 22050, 8}, 0xFFFFFFFFu, kAudioInvalidParam},
  };
  for (const Case& c : cases) {
    int32_t result = 0;
    EXPECT_EQ(system_.CreateBuffer(c.format, c.bytes, &result), nullptr);
    EXPECT_EQ(result, c.result);
  }
}

TEST_F(AudioMixerTest, WaveOutVolumeScalesEachSide) {
  SoundBuffer& b = Constant(20000, 4410);
  // The low word is the left side at full volume, the high word the right: 0x8000 of 0xFFFF is
  // about half, so 20000 becomes 10000.
  SetWaveOutVolume(0, 0x8000FFFFu);
  b.Play(false);
  clock_.now = 10;
  auto rec = Recording();
  // The setting belongs to the device and not to the buffer, so it is put back for the tests that
  // follow; the recording is already taken.
  SetWaveOutVolume(0, 0xFFFFFFFFu);
  EXPECT_EQ(rec[0], 20000);
  EXPECT_NEAR(rec[1], 10000, 2);
}

}  // namespace
}  // namespace kavrel::platform
