// The MCI exports: the CD object's checks and values (a missing disc, a
// track out of range, an unreadable track, the known length, repeating),
// the volume without a CD line, and the wave and MIDI helpers' failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "kavrel.h"
#include "media/mci.h"
#include "platform/audio.h"
#include "platform/media_device.h"
#include "platform/platform.h"
#include "tests/support/media_files.h"

namespace kavrel::testing {
namespace {

class ManualClock : public platform::ClockSource {
 public:
  uint64_t Milliseconds() override { return now; }
  void Sleep(uint32_t ms) override { now += ms; }
  uint64_t now = 0;
};

class CdExports : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetClockSource(&clock_);
    platform::CloseAudioOutput();
    dir_ = std::filesystem::temp_directory_path() / ("kavrel_cdx_" + std::to_string(::getpid()));
    Write("track01.wav", ToneWave(44100, 2, 440, 0.5, 44100));
    Write("track02.wav", ToneWave(44100, 2, 660, 0.5, 44100));
    Write("track03.wav", ToneWave(44100, 2, 880, 0.5, 22050));
    ::setenv("KAVREL_CDROM", dir_.c_str(), 1);
  }
  void TearDown() override {
    platform::MediaParams p;
    platform::SendMediaCommand(platform::kMediaAllDevices, platform::kMciClose, 0, p);
    platform::CloseAudioOutput();
    platform::SetClockSource(nullptr);
    ::unsetenv("KAVREL_CDROM");
    std::filesystem::remove_all(dir_);
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  static uint32_t Mode(KavrelCdAudio* cd) {
    platform::MediaParams p;
    p.item = platform::kMciStatusMode;
    platform::SendMediaCommand(media::CdFromHandle(cd)->device, platform::kMciStatus, platform::kMciStatusItem, p);
    return p.value;
  }
  ManualClock clock_;
  std::filesystem::path dir_;
};

TEST_F(CdExports, ObjectChecksAndErrorValues) {
  KavrelCdAudio* cd = cdOpen();
  ASSERT_NE(cd, nullptr);
  EXPECT_EQ(cdIsCDPresent(cd), 1);
  EXPECT_EQ(cdGetTrackCount(cd), 3);
  EXPECT_EQ(cdRewind(cd), 257u);  // nothing played yet
  EXPECT_EQ(cdPlay(cd, 0, 4, 0), 282u);  // no track 4
  Write("track02.wav", "RIFF\x04\0\0\0WAVE");
  EXPECT_EQ(cdPlay(cd, 0, 2, 0), 262u);  // unreadable
  auto* garbage = reinterpret_cast<KavrelCdAudio*>(&clock_);
  EXPECT_EQ(cdPlay(garbage, 0, 1, 0), 257u);
  EXPECT_EQ(cdStop(garbage), 257u);
  EXPECT_EQ(cdGetTrackCount(garbage), 0);
  EXPECT_EQ(cdReset(garbage), 0);
  EXPECT_EQ(cdReset(cd), 1);
  // cdNotify changes nothing for an aborted play or another device.
  ASSERT_EQ(cdPlay(cd, 0, 1, 0), 0u);
  const uint32_t device = media::CdFromHandle(cd)->device;
  EXPECT_EQ(cdNotify(cd, 2, device), 0u);
  EXPECT_EQ(cdNotify(cd, 1, device + 1), 0u);
  EXPECT_EQ(media::CdFromHandle(cd)->playing, 1);
  EXPECT_EQ(cdNotify(cd, 1, device), 0u);
  EXPECT_EQ(media::CdFromHandle(cd)->playing, 0);
  cdClose(cd);
  EXPECT_EQ(cdStop(cd), 257u);  // freed: no longer a CD object

  ::setenv("KAVREL_CDROM", (dir_ / "empty").c_str(), 1);
  cd = cdOpen();
  ASSERT_NE(cd, nullptr);  // a drive without a disc
  EXPECT_EQ(cdIsCDPresent(cd), 0);
  EXPECT_EQ(cdGetTrackCount(cd), 0);
  EXPECT_EQ(cdPlay(cd, 0, 1, 0), 276u);
  cdClose(cd);
  ::unsetenv("KAVREL_CDROM");
  EXPECT_EQ(cdOpen(), nullptr);  // no drive
  EXPECT_EQ(cdGetVolume(), 0u);  // no CD line
  EXPECT_EQ(cdSetVolume(0xFFFF), 2u);
}

TEST_F(CdExports, TrackLengthIsAskedOnceUntilResetAndRepeatPlaysAgain) {
  KavrelCdAudio* cd = cdOpen();
  ASSERT_EQ(cdPlay(cd, 0, 3, 0), 0u);
  // A longer track 3 now: the object still plays to the length it knows.
  Write("track03.wav", ToneWave(44100, 2, 880, 0.5, 88200));
  clock_.now = 100;
  ASSERT_EQ(cdPlay(cd, 0, 3, 0), 0u);
  clock_.now = 700;
  EXPECT_EQ(Mode(cd), platform::kMciModeStop);
  EXPECT_EQ(cdReset(cd), 1);
  ASSERT_EQ(cdPlay(cd, 0, 3, 1), 0u);
  clock_.now = 1500;
  EXPECT_EQ(Mode(cd), platform::kMciModePlay);
  clock_.now = 2800;
  EXPECT_EQ(Mode(cd), platform::kMciModeStop);
  // The end notification of a repeating play starts it again.
  EXPECT_EQ(cdNotify(cd, 1, media::CdFromHandle(cd)->device), 0u);
  clock_.now = 3000;
  EXPECT_EQ(Mode(cd), platform::kMciModePlay);
  EXPECT_EQ(cdRewind(cd), 0u);
  cdClose(cd);
}

TEST_F(CdExports, CdLineVolumeScalesTheCd) {
  KavrelCdAudio* cd = cdOpen();
  EXPECT_EQ(cdGetVolume(), 0xFFFFFFFFu);
  EXPECT_EQ(cdSetVolume(0x80008000u), 0u);
  EXPECT_EQ(cdGetVolume(), 0x80008000u);
  ASSERT_EQ(cdPlay(cd, 0, 1, 0), 0u);
  clock_.now = 500;
  std::vector<int16_t> rec;
  ASSERT_TRUE(platform::AudioRecording(rec));
  int peak = 0;
  for (int16_t v : rec) peak = std::max(peak, std::abs(int{v}));
  EXPECT_NEAR(peak, 16384 / 2, 100);  // half scale at half volume
  cdSetVolume(0xFFFFFFFFu);
  cdClose(cd);
}

TEST(MciHelpers, MissingAndBadFilesFail) {
  EXPECT_EQ(PlayWaveFile(0, "/nonexistent/a.wav", 9), 0u);
  EXPECT_EQ(PlayWaveWait("/nonexistent/a.wav"), 275u);
  EXPECT_EQ(PlayMIDIFile(0, "/nonexistent/a.mid"), 0u);
  EXPECT_EQ(PlayMIDIFile(0, nullptr), 0u);
}

}  // namespace
}  // namespace kavrel::testing
