// Sound buffers and wave streams: compressed waves decode to what sox
// decodes from the same file, the DS exports check their handles and load
// from a module's resources, and a stream plays its whole file through its
// small buffer and posts its end to its window.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "kavrel.h"
#include "media/wave_decode.h"
#include "media/wave_stream.h"
#include "platform/audio.h"
#include "platform/headless/headless_window_system.h"
#include "platform/platform.h"
#include "platform/window_system.h"
#include "tests/support/media_files.h"

namespace kavrel::media {
namespace {

namespace fs = std::filesystem;

class ManualClock : public platform::ClockSource {
 public:
  uint64_t Milliseconds() override { return now; }
  void Sleep(uint32_t ms) override { now += ms; }
  uint64_t now = 0;
};

bool HaveSox() {
  static const bool found = std::system("command -v sox >/dev/null 2>&1") == 0;
  return found;
}

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class SoundBufferTest : public ::testing::Test {
 protected:
  SoundBufferTest() { platform::SetClockSource(&clock_); }
  void SetUp() override {
    platform::CloseAudioOutput();
    dir_ = fs::temp_directory_path() / ("kavrel_sound_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    platform::CloseAudioOutput();
    platform::SetClockSource(nullptr);
  }
  std::string Path(const std::string& name) { return (dir_ / name).string(); }
  void Sox(const std::string& args) {
    ASSERT_EQ(std::system(("sox " + args + " >/dev/null 2>&1").c_str()), 0) << args;
  }
  void Tick(uint64_t ms) {
    clock_.now += ms;
    platform::AudioClockMoved();
  }

  ManualClock clock_;
  fs::path dir_;
};

TEST_F(SoundBufferTest, CompressedWavesDecodeToWhatSoxDecodes) {
  if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
  struct Case {
    const char* encoding;
    int rate, channels;
  } cases[] = {{"ima-adpcm", 22050, 1}, {"ms-adpcm", 11025, 2}, {"u-law", 8000, 1}, {"a-law", 8000, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    std::string wav = Path("in.wav"), raw = Path("out.raw");
    Sox("-n -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) + " -e " + c.encoding + " " + wav +
        " synth 0.3 sine 440 sine 660");
    Sox(wav + " -t raw -e signed-integer -b 16 -L " + raw);
    uint32_t size = 0;
    KavrelWaveFormat* format = nullptr;
    uint8_t* data = nullptr;
    ASSERT_EQ(WaveLoadFile(wav.c_str(), &size, nullptr, &format, &data), 0);
    Sound sound;
    sound.format.reset(format);
    sound.samples.reset(data);
    sound.sampleBytes = size;
    EXPECT_NE(format->formatTag, 1);
    platform::PcmFormat pcm;
    std::vector<uint8_t> samples;
    ASSERT_TRUE(DecodeForMixer(sound, pcm, samples));
    EXPECT_EQ(pcm.bits, 16);
    EXPECT_EQ(pcm.channels, c.channels);
    EXPECT_EQ(pcm.rate, static_cast<uint32_t>(c.rate));
    std::string expected = ReadBytes(raw);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(std::string(samples.begin(), samples.end()), expected);
  }
}

TEST_F(SoundBufferTest, DsExportsPlayALoadedFileAndRefuseBadHandles) {
  if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
  std::string wav = Path("a.wav");
  Sox("-n -r 22050 -c 1 -b 8 " + wav + " synth 0.5 sine 440");
  KavrelSoundSystem* ds = KavrelCreateSoundSystem();
  KavrelSoundBuffer* buf = DSCreateBuffer(ds, wav.c_str());
  ASSERT_NE(buf, nullptr);
  EXPECT_EQ(DSGetStatus(buf), 0);
  EXPECT_EQ(DSPlayBufferEx(buf, 1, 99), 0);
  EXPECT_EQ(DSGetStatus(buf), KAVREL_DS_PLAYING | KAVREL_DS_LOOPING);
  KavrelSoundBuffer* dup = DSDuplicateBuffer(buf);
  ASSERT_NE(dup, nullptr);
  EXPECT_EQ(DSGetStatus(dup), 0);
  EXPECT_EQ(DSSetVolume(buf, -600), 0);
  EXPECT_EQ(DSSetVolume(buf, 5), static_cast<int32_t>(0x80070057));
  EXPECT_EQ(DSPauseBuffer(buf), 0);
  EXPECT_EQ(DSGetStatus(buf), 0);
  EXPECT_EQ(DSPlayBuffer(buf, 0), 0);
  Tick(1000);
  EXPECT_EQ(DSGetStatus(buf), 0);  // played out
  EXPECT_EQ(DSLoadBuffer(buf, ds, Path("missing.wav").c_str()), 0);
  EXPECT_EQ(DSEmptyBuffer(buf), 0);
  EXPECT_EQ(DSGetStatus(buf), 0);
  EXPECT_NE(DSPlayBuffer(buf, 0), 0);  // empty: an error code
  DSDeleteBuffer(dup);
  DSDeleteBuffer(buf);
  // Deleted, foreign and null handles: nothing happens, 0 comes back.
  int junk[8] = {0x46425344};
  for (KavrelSoundBuffer* bad : {buf, reinterpret_cast<KavrelSoundBuffer*>(junk), static_cast<KavrelSoundBuffer*>(nullptr)}) {
    EXPECT_EQ(DSGetStatus(bad), 0);
    EXPECT_EQ(DSPlayBuffer(bad, 0), 0);
    EXPECT_EQ(DSDuplicateBuffer(bad), nullptr);
    EXPECT_EQ(DSLoadBuffer(bad, ds, wav.c_str()), 0);
  }
  KavrelReleaseSoundSystem(ds);
}

TEST_F(SoundBufferTest, StreamPlaysTheWholeFileAndPostsItsEnd) {
  if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
  // 22050 Hz 16-bit stereo: 88200 bytes a second, a buffer of 105840.
  EXPECT_EQ(WaveStreamBufferSize(88200, 4), 105840u);
  std::string wav = Path("long.wav"), raw = Path("long.raw");
  Sox("-n -r 44100 -c 2 -b 16 " + wav + " synth 3 sine 300");
  Sox(wav + " -t raw " + raw);
  platform::SoundSystem system;
  WaveStream* s = PlayWaveStream(platform::kNoWindow, &system, wav.c_str());
  ASSERT_NE(s, nullptr);
  for (int i = 0; i < 40; ++i) Tick(100);
  std::vector<int16_t> rec;
  ASSERT_TRUE(platform::AudioRecording(rec));
  std::string expected = ReadBytes(raw);
  ASSERT_EQ(expected.size(), 3u * 44100 * 4);
  // What was heard is the file, sample for sample, then silence.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data()), expected.size()), expected);
  for (size_t i = expected.size() / 2; i < rec.size(); ++i) ASSERT_EQ(rec[i], 0) << i;
  CloseWaveStream(s);
  CloseWaveStream(s);  // no longer a stream: nothing happens
  EXPECT_EQ(PlayWaveStream(platform::kNoWindow, &system, Path("missing.wav").c_str()), nullptr);
  Sox("-n -r 22050 -c 1 -e ima-adpcm " + Path("ima.wav") + " synth 0.5 sine 440");
  EXPECT_EQ(PlayWaveStream(platform::kNoWindow, &system, Path("ima.wav").c_str()), nullptr);  // not PCM
  EXPECT_EQ(PlayWaveStream(platform::kNoWindow, nullptr, wav.c_str()), nullptr);
}

// A module's resource folder with a tone wave of 441 Hz (100 frames a
// period at 44100) at half scale, 0.25 s, and a quieter one.
TEST_F(SoundBufferTest, DsBuffersLoadFromAModulesResources) {
  fs::create_directories(dir_ / "SOUNDS.res" / "WAVE");
  {
    std::ofstream(dir_ / "SOUNDS.res" / "WAVE" / "TONE", std::ios::binary)
        << testing::ToneWave(44100, 1, 441, 0.5, 11025);
    std::ofstream(dir_ / "SOUNDS.res" / "WAVE" / "#7", std::ios::binary)
        << testing::ToneWave(44100, 1, 441, 0.25, 11025);
    std::ofstream(dir_ / "SOUNDS.res" / "WAVE" / "JUNK", std::ios::binary) << "RIFF not a wave at all";
  }
  void* module = platform::OpenResourceModule(Path("SOUNDS.DLL").c_str());
  ASSERT_NE(module, nullptr);
  KavrelSoundSystem* ds = KavrelCreateSoundSystem();
  // Names match without regard to case.
  KavrelSoundBuffer* buf = DSCreateBufferRsc(ds, module, "tone", "wave");
  ASSERT_NE(buf, nullptr);
  EXPECT_EQ(DSPlayBuffer(buf, 0), 0) << "the resource was loaded";
  Tick(500);
  EXPECT_EQ(DSGetStatus(buf), 0);
  std::vector<int16_t> rec;
  ASSERT_TRUE(platform::AudioRecording(rec));
  ASSERT_GE(rec.size(), 2u * 22050);
  int peak = 0;
  for (size_t i = 0; i < 11025; ++i) peak = std::max(peak, std::abs(int{rec[2 * i]}));
  EXPECT_NEAR(peak, 16384, 40);
  for (size_t i = 11025; i < 22050; ++i) ASSERT_EQ(rec[2 * i], 0) << i;
  EXPECT_NEAR(testing::DominantFrequency(rec, 0, 8000, 44100), 441, 1);

  // A numbered resource replaces the sound; a missing or broken one leaves
  // the buffer with what it held.
  EXPECT_EQ(DSLoadResource(buf, ds, module, reinterpret_cast<const char*>(uintptr_t{7}), "WAVE"), 1);
  EXPECT_EQ(DSLoadResource(buf, ds, module, "MISSING", "WAVE"), 0);
  EXPECT_EQ(DSLoadResource(buf, ds, module, "JUNK", "WAVE"), 0);
  EXPECT_EQ(DSLoadResource(buf, ds, module, "TONE", "BITMAP"), 0);
  EXPECT_EQ(DSPlayBuffer(buf, 0), 0);
  Tick(500);
  ASSERT_TRUE(platform::AudioRecording(rec));
  peak = 0;
  for (size_t i = 22050; i < 22050 + 11025; ++i) peak = std::max(peak, std::abs(int{rec[2 * i]}));
  EXPECT_NEAR(peak, 8192, 40) << "the numbered resource #7 plays";

  // A resource that is not there still gives the empty buffer, which cannot play.
  KavrelSoundBuffer* empty = DSCreateBufferRsc(ds, module, "MISSING", "WAVE");
  ASSERT_NE(empty, nullptr);
  EXPECT_NE(DSPlayBuffer(empty, 0), 0);
  EXPECT_EQ(DSLoadResource(empty, ds, module, "#7", "WAVE"), 1) << "#7 is the number 7";
  EXPECT_EQ(DSPlayBuffer(empty, 0), 0);
  DSDeleteBuffer(empty);
  DSDeleteBuffer(buf);
  EXPECT_EQ(DSLoadResource(buf, ds, module, "TONE", "WAVE"), 0) << "a deleted buffer";
  KavrelReleaseSoundSystem(ds);
}

// The virtual clock may jump far while nothing plays (a long SLEEP in a
// headless run): the silence costs nothing to mix, and a sound started
// after it is recorded at its own time.
TEST_F(SoundBufferTest, ASoundAfterALongSilenceIsRecordedAtItsTime) {
  fs::create_directories(dir_ / "SOUNDS.res" / "WAVE");
  std::ofstream(dir_ / "SOUNDS.res" / "WAVE" / "TONE", std::ios::binary)
      << testing::ToneWave(44100, 1, 441, 0.5, 11025);
  void* module = platform::OpenResourceModule(Path("SOUNDS.DLL").c_str());
  ASSERT_NE(module, nullptr);
  KavrelSoundSystem* ds = KavrelCreateSoundSystem();
  KavrelSoundBuffer* buf = DSCreateBufferRsc(ds, module, "TONE", "WAVE");
  ASSERT_NE(buf, nullptr);
  ASSERT_EQ(DSPlayBuffer(buf, 0), 0);
  Tick(500);
  constexpr uint64_t kGapMs = 10 * 60 * 1000;  // ten minutes of nothing
  Tick(kGapMs);
  ASSERT_EQ(DSPlayBuffer(buf, 0), 0);
  Tick(500);
  std::vector<int16_t> rec;
  ASSERT_TRUE(platform::AudioRecording(rec));
  const size_t second = (500 + kGapMs) * 44100 / 1000;  // the frame the second play starts at
  ASSERT_EQ(rec.size(), 2 * (second + 22050));
  auto peak = [&](size_t from, size_t to) {
    int p = 0;
    for (size_t i = from; i < to; ++i) p = std::max(p, std::abs(int{rec[2 * i]}));
    return p;
  };
  EXPECT_NEAR(peak(0, 11025), 16384, 40);
  EXPECT_EQ(peak(11025, second), 0);
  EXPECT_NEAR(peak(second, second + 11025), 16384, 40);
  EXPECT_EQ(peak(second + 11025, second + 22050), 0);
  // The second tone starts on its frame: the first samples of a 441 Hz sine
  // from phase 0 rise from zero.
  EXPECT_EQ(rec[2 * second], rec[0]);
  EXPECT_EQ(rec[2 * (second + 25)], rec[2 * 25]);
  DSDeleteBuffer(buf);
  KavrelReleaseSoundSystem(ds);
}

// The end message of a stream, on the headless window system whose virtual
// clock drives the mixer.
class WaveEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::CloseAudioOutput();
    dir_ = fs::temp_directory_path() / ("kavrel_waveend_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    ASSERT_TRUE(platform::RegisterClass(platform::WindowClass{"WaveEndTest", platform::DefWindowProc, 0, 0, 0}));
    window_ = platform::CreateWindow("WaveEndTest", "waves", platform::kWsVisible, 0, 0, 50, 50);
    ASSERT_NE(window_, platform::kNoWindow);
  }
  void TearDown() override {
    platform::DestroyWindow(window_);
    platform::UnregisterClass("WaveEndTest");
    platform::CloseAudioOutput();
    fs::remove_all(dir_);
  }
  // Moves the clock in steps of 10 ms for ms and gives the times (from the
  // start) at which the end message was taken from the queue, with its
  // lParam.
  std::vector<std::pair<uint64_t, intptr_t>> RunFor(uint64_t ms) {
    std::vector<std::pair<uint64_t, intptr_t>> ends;
    for (uint64_t t = 0; t < ms; t += 10) {
      ws_.Sleep(10);
      platform::Message m;
      while (platform::PeekMessage(m, window_, platform::kKavrelMsgWaveEnd, platform::kKavrelMsgWaveEnd,
                                   platform::kPmRemove)) {
        EXPECT_EQ(m.wParam, 0u);
        ends.emplace_back(ws_.Milliseconds(), m.lParam);
      }
    }
    return ends;
  }

  platform::headless::HeadlessWindowSystem ws_{
      platform::headless::Options{320, 200, 0x000000, platform::headless::kNoTimeLimit}};
  fs::path dir_;
  platform::Handle window_ = platform::kNoWindow;
};

TEST_F(WaveEndTest, TheEndIsPostedOnceAfterTheLastSampleWasHeard) {
  // 1.5 s of 22050 Hz 16-bit mono: more than the stream's 1.2-second buffer.
  const std::string wav = (dir_ / "long.wav").string();
  std::ofstream(wav, std::ios::binary) << testing::ToneWave(22050, 1, 441, 0.5, 33075);
  platform::SoundSystem system;
  WaveStream* s = PlayWaveStream(window_, &system, wav.c_str());
  ASSERT_NE(s, nullptr);
  auto ends = RunFor(3000);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].second, reinterpret_cast<intptr_t>(s));
  // After the file's 1500 ms, within a refill period or two.
  EXPECT_GE(ends[0].first, 1500u);
  EXPECT_LE(ends[0].first, 1600u);
  std::vector<int16_t> rec;
  ASSERT_TRUE(platform::AudioRecording(rec));
  ASSERT_GE(rec.size(), 2u * 44100 * 2);
  int before = 0, after = 0;
  for (size_t i = 66150 - 2205; i < 66150 - 20; ++i) before = std::max(before, std::abs(int{rec[2 * i]}));
  for (size_t i = 66150 + 20; i < rec.size() / 2; ++i) after = std::max(after, std::abs(int{rec[2 * i]}));
  EXPECT_GT(before, 15000) << "the file's last 50 ms were heard";
  EXPECT_EQ(after, 0) << "and nothing after them";
  CloseWaveStream(s);
  EXPECT_TRUE(RunFor(200).empty());
}

TEST_F(WaveEndTest, AStreamClosedBeforeItsEndPostsNothing) {
  const std::string wav = (dir_ / "long.wav").string();
  std::ofstream(wav, std::ios::binary) << testing::ToneWave(22050, 1, 441, 0.5, 33075);
  platform::SoundSystem system;
  WaveStream* s = PlayWaveStream(window_, &system, wav.c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(RunFor(1000).empty());
  CloseWaveStream(s);
  EXPECT_TRUE(RunFor(1500).empty());
  // A stream without a window plays to its end without posting anywhere.
  s = PlayWaveStream(platform::kNoWindow, &system, wav.c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(RunFor(2500).empty());
  CloseWaveStream(s);
}

}  // namespace
}  // namespace kavrel::media
