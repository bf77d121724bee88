// Sound buffers and wave streams: compressed waves decode to what sox
// decodes from the same file, the DS exports check their handles, and a
// stream plays its whole file through its small buffer and says so.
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
#include "platform/platform.h"
#include "platform/window_system.h"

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

}  // namespace
}  // namespace kavrel::media
