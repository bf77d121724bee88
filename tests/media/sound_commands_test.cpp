// The sound commands run headless, heard through the virtual audio device:
// where sounds start in the recording, the end events and their order, the
// volumes, and the commands' errors.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "media/sound_commands.h"
#include "platform/audio.h"
#include "platform/media_device.h"
#include "tests/present/scenario.h"
#include "tests/support/media_files.h"

namespace kavrel::testing {
namespace {

// A 16-bit mono PCM wave of a sine (hz, amplitude of 32767) lasting ms.
std::string SineWave(uint32_t rate, double hz, double amplitude, uint32_t ms) {
  const uint32_t frames = rate * ms / 1000, bytes = frames * 2;
  std::string w;
  auto le = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) w.push_back(static_cast<char>(v >> (8 * i)));
  };
  w += "RIFF";
  le(36 + bytes, 4);
  w += "WAVEfmt ";
  le(16, 4);
  le(1, 2);
  le(1, 2);
  le(rate, 4);
  le(rate * 2, 4);
  le(2, 2);
  le(16, 2);
  w += "data";
  le(bytes, 4);
  for (uint32_t i = 0; i < frames; ++i)
    le(static_cast<uint16_t>(static_cast<int16_t>(std::lrint(amplitude * 32767 * std::sin(2 * M_PI * hz * i / rate)))),
       2);
  return w;
}

class SoundScenario : public Scenario {
 protected:
  void SetUp() override {
    Scenario::SetUp();
    platform::CloseAudioOutput();  // a fresh timeline on this run's clock
  }
  void TearDown() override {
    Scenario::TearDown();
    platform::CloseAudioOutput();
  }
  std::vector<int16_t> Recording() {
    std::vector<int16_t> frames;
    EXPECT_TRUE(platform::AudioRecording(frames));
    return frames;
  }
  static size_t FirstSound(const std::vector<int16_t>& frames) {
    for (size_t i = 0; i < frames.size(); ++i)
      if (frames[i]) return i / 2;
    return SIZE_MAX;
  }
  static int Peak(const std::vector<int16_t>& frames, int channel, size_t from, size_t to) {
    int peak = 0;
    for (size_t i = from; i < to && 2 * i + channel < frames.size(); ++i)
      peak = std::max(peak, std::abs(int{frames[2 * i + channel]}));
    return peak;
  }
};

TEST_F(SoundScenario, XSampleSlotsPlayAtTheirVirtualTimeAndEndInSlotOrder) {
  Write("A.WAV", SineWave(44100, 441, 0.5, 250));
  Write("B.WAV", SineWave(22050, 441, 0.5, 250));
  App(Lines({"var t", "var r", "var l", "ticker -> t", "if event=EV_INIT", "  xsample on r", "  xsample load 5, \"A.WAV\" -> l",
             "  xsample load 2, \"B.WAV\"", "  cprint \"on %i %i\", r, l", "  sleep 2000", "  xsample play 5",
             "  xsample play 2", "end", "if event=EV_XSAMPLE", "  cprint \"end %i at %i\", xsample, t", "end",
             "return 0"}));
  ASSERT_TRUE(Build());
  system_->SetTimeLimit(3000);
  EXPECT_EQ(Run(""), 0);
  // Both end between 2250 and 2350 ms: the first media poll after their
  // last sample, which reports the lower slot first.
  EXPECT_EQ(debug_, "on 1 1\nend 2 at 230\nend 5 at 230\n");
  auto rec = Recording();
  // sin(0) is 0 at 44100 Hz; the resampled voice may sound at once.
  EXPECT_GE(FirstSound(rec), 88200u);
  EXPECT_LE(FirstSound(rec), 88201u);
  EXPECT_NEAR(Peak(rec, 0, 88200, 88200 + 11025), 2 * 16384, 200);  // two voices of half scale
  EXPECT_EQ(Peak(rec, 1, 88200 + 11025 + 100, rec.size() / 2), 0);
}

TEST_F(SoundScenario, XSampleVolumeAndLoadVolumeAttenuate) {
  Write("A.WAV", SineWave(44100, 441, 0.8, 200));
  App(Lines({"var r", "if event=EV_INIT", "  xsample on r", "  xsample load 0, \"A.WAV\", 50", "  xsample load 1, \"A.WAV\"",
             "  xsample volume 1, 0", "  xsample play 0", "  xsample play 1", "end", "return 0"}));
  ASSERT_TRUE(Build());
  system_->SetTimeLimit(500);
  EXPECT_EQ(Run(""), 0);
  auto rec = Recording();
  // 50 is half the amplitude (-602 hundredths of a decibel); 0 is silence.
  EXPECT_NEAR(Peak(rec, 0, 0, 8820), 0.8 * 32767 / 2, 60);
  EXPECT_EQ(media::ScriptVolumeToDecibels(50), -602);
  EXPECT_EQ(media::ScriptVolumeToDecibels(100), 0);
  EXPECT_EQ(media::ScriptVolumeToDecibels(0), -10000);
}

TEST_F(SoundScenario, SampleThroughTheSoundSystemRaisesEvSoundAtTheEnd) {
  Write("A.WAV", SineWave(44100, 441, 0.5, 1000));
  App(Lines({"var t", "var r", "ticker -> t", "if event=EV_INIT", "  xsample on r", "  sample \"A.WAV\", 1", "end",
             "if event=EV_SOUND", "  cprint \"sound at %i\", t", "end", "return 0"}));
  ASSERT_TRUE(Build());
  system_->SetTimeLimit(2000);
  EXPECT_EQ(Run(""), 0);
  EXPECT_EQ(debug_, "sound at 100\n");
}

TEST_F(SoundScenario, SampleWithoutTheSoundSystemPlaysAndSignalsByTheHeaderDuration) {
  Write("A.WAV", SineWave(44100, 441, 0.5, 500));
  App(Lines({"var t", "ticker -> t", "if event=EV_INIT", "  sleep 1000", "  sample \"A.WAV\", 1", "end",
             "if event=EV_SOUND", "  cprint \"sound at %i\", t", "end", "return 0"}));
  ASSERT_TRUE(Build());
  system_->SetTimeLimit(3000);
  EXPECT_EQ(Run(""), 0);
  EXPECT_EQ(debug_, "sound at 150\n");  // 1000 ms + the header's 500 ms
  auto rec = Recording();
  EXPECT_EQ(FirstSound(rec), 44100u + 1);
}

TEST_F(SoundScenario, SynchronousSampleReturnsAfterTheSound) {
  Write("A.WAV", SineWave(22050, 441, 0.5, 700));
  App(Lines({"var t", "if event=EV_INIT", "  sample \"A.WAV\", 0", "  ticker -> t", "  cprint \"back at %i\", t", "end",
             "return 0"}));
  ASSERT_TRUE(Build());
  system_->SetTimeLimit(1000);
  EXPECT_EQ(Run(""), 0);
  EXPECT_EQ(debug_, "back at 71\n");
}

TEST_F(SoundScenario, VolumeIsClampedAndReadBack) {
  App(Lines({"var v", "if event=EV_INIT", "  volume -> v", "  cprint \"%i\", v", "  volume 70000", "  volume -> v",
             "  cprint \"%i\", v", "  volume -5", "  volume -> v", "  cprint \"%i\", v", "  volume 32768", "end",
             "return 0"}));
  ASSERT_TRUE(Build());
  system_->SetTimeLimit(100);
  uint32_t before = platform::WaveOutVolume(0);
  EXPECT_EQ(Run(""), 0);
  EXPECT_EQ(debug_, "0\n65535\n0\n");  // before any VOLUME: WAVEVOL
  EXPECT_EQ(platform::WaveOutVolume(0), 0x80008000u);
  KavrelDeleteTaskEx(task_, 0);
  task_ = nullptr;
  EXPECT_EQ(platform::WaveOutVolume(0), before);  // restored when the task ends
}

TEST_F(SoundScenario, XSampleOnTwiceAndCommandsBeforeIt) {
  Write("A.WAV", SineWave(44100, 441, 0.5, 100));
  App(Lines({"var a", "var b", "var l", "if event=EV_INIT", "  xsample load 0, \"A.WAV\" -> l", "  xsample play 0",
             "  xsample stop", "  xsample on -> a", "  xsample on b", "  xsample load 100, \"A.WAV\" -> l",
             "  cprint \"%i %i %i\", a, b, l", "  xsample off", "  xsample play 0", "end", "return 0"}));
  ASSERT_TRUE(Build());
  system_->SetTimeLimit(100);
  EXPECT_EQ(Run(""), 0);
  EXPECT_EQ(debug_, "1 -1 0\n");
}

TEST_F(SoundScenario, UnplayableFilesLoadNothing) {
  std::string bad = SineWave(44100, 441, 0.5, 100);
  std::string noChannels = bad, noRate = bad, deep = bad, longData = bad;
  noChannels[22] = 0;
  std::memset(&noRate[24], 0, 4);
  deep[34] = 24;  // 24-bit in a plain PCM header
  longData[40] = static_cast<char>(0xFF);
  longData[41] = static_cast<char>(0xFF);
  Write("C0.WAV", noChannels);
  Write("R0.WAV", noRate);
  Write("B24.WAV", deep);
  Write("LONG.WAV", longData);
  App(Lines({"var r", "var a", "var b", "var c", "var d", "if event=EV_INIT", "  xsample on r", "  xsample load 0, \"C0.WAV\" -> a",
             "  xsample load 1, \"R0.WAV\" -> b", "  xsample load 2, \"B24.WAV\" -> c",
             "  xsample load 3, \"LONG.WAV\" -> d", "  xsample play 0", "  cprint \"%i %i %i %i\", a, b, c, d", "end",
             "return 0"}));
  ASSERT_TRUE(Build());
  system_->SetTimeLimit(200);
  EXPECT_EQ(Run(""), 0);
  EXPECT_EQ(debug_, "0 0 0 0\n");
  EXPECT_EQ(FirstSound(Recording()), SIZE_MAX);
}

TEST_F(SoundScenario, SampleThroughTheMciWaveDeviceSetsSampleTimeAndEndsWithEvSound) {
  Write("A.WAV", SineWave(44100, 441, 0.5, 500));
  App(Lines({"var t", "ticker -> t", "if event=EV_INIT", "  sleep 1000", "  sample \"A.WAV\", 5",
             "  cprint \"start %i\", sampletime", "end", "if event=EV_SOUND",
             "  cprint \"sound at %i time %i\", t, sampletime", "end", "return 0"}));
  ASSERT_TRUE(Build());
  system_->SetTimeLimit(3000);
  EXPECT_EQ(Run(""), 0);
  // The sound ends at 1500 ms; the virtual clock mixes it when it next
  // moves, to the 50 ms timer at 1550, which posts the notification.
  EXPECT_EQ(debug_, "start 0\nsound at 155 time -1\n");
  auto rec = Recording();
  EXPECT_NEAR(FirstSound(rec), 44100u, 1);
  EXPECT_EQ(Peak(rec, 0, 44100 * 3 / 2 + 1, rec.size() / 2), 0);
}

TEST_F(SoundScenario, SampleFlagFourWaitsForTheMciWave) {
  Write("A.WAV", SineWave(44100, 441, 0.5, 700));
  App(Lines({"var t", "if event=EV_INIT", "  sample \"A.WAV\", 4", "  ticker -> t", "  cprint \"back at %i\", t",
             "end", "return 0"}));
  ASSERT_TRUE(Build());
  system_->SetTimeLimit(2000);
  EXPECT_EQ(Run(""), 0);
  EXPECT_EQ(debug_, "back at 71\n");  // 700 ms and the last 10 ms step of the wait
}

TEST_F(SoundScenario, SongPlaysTheMidiFileAndEvSongFollowsTheLastNote) {
  if (platform::SoundFontPath().empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
  MidiTrack t;
  t.Event(0, {0xC0, 0}).Event(480, {0x90, 69, 110}).Event(480, {0x80, 69, 0}).End();
  Write("A.MID", MidiFile(0, 480, {t}));
  App(Lines({"var t", "ticker -> t", "if event=EV_INIT", "  song \"A.MID\", 0", "  cprint \"start %i\", songtime",
             "end", "if event=EV_TIMER", "end", "if event=EV_SONG", "  cprint \"song at %i time %i\", t, songtime",
             "end", "return 0"}));
  ASSERT_TRUE(Build());
  system_->SetTimeLimit(2500);
  EXPECT_EQ(Run(""), 0);
  EXPECT_EQ(debug_, "start 0\nsong at 105 time -1\n");  // ends at 1000 ms, seen at the timer of 1050
  auto rec = Recording();
  EXPECT_GE(FirstSound(rec), 22050u);
  EXPECT_NEAR(DominantFrequency(rec, 22050 + 4410, 8820, platform::kOutputRate), 440.0, 8.0);
}

TEST_F(SoundScenario, SongWithAnEmptyNameStopsAndAMissingFilePlaysNothing) {
  App(Lines({"if event=EV_INIT", "  song \"NONE.MID\", 0", "  cprint \"missing %i\", songtime", "  song \"\"",
             "  cprint \"stopped %i\", songtime", "end", "if event=EV_SONG", "  cprint \"song\"", "end",
             "return 0"}));
  ASSERT_TRUE(Build());
  system_->SetTimeLimit(1000);
  EXPECT_EQ(Run(""), 0);
  EXPECT_EQ(debug_, "missing 0\nstopped -1\n");
}

// The soundfont of an application's profile ([startup] soundfont=, a
// Windows path from its folder) comes before KAVREL_SOUNDFONT, which comes
// before the installed one.  The fonts are links to the installed font.
class SoundFontScenario : public SoundScenario {
 protected:
  void SetUp() override {
    SoundScenario::SetUp();
    if (const char* env = getenv("KAVREL_SOUNDFONT")) savedEnv_ = env, hadEnv_ = true;
    unsetenv("KAVREL_SOUNDFONT");
    platform::SetSoundFont("");
    installed_ = platform::SoundFontPath();
    if (installed_.empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
    std::filesystem::create_directories(dir_ + "/FONTS");
    std::filesystem::create_symlink(installed_, dir_ + "/FONTS/gm.sf2");
    std::filesystem::create_symlink(installed_, dir_ + "/env.sf2");
    setenv("KAVREL_SOUNDFONT", (dir_ + "/env.sf2").c_str(), 1);
  }
  void TearDown() override {
    if (hadEnv_) setenv("KAVREL_SOUNDFONT", savedEnv_.c_str(), 1);
    else unsetenv("KAVREL_SOUNDFONT");
    platform::SetSoundFont("");
    SoundScenario::TearDown();
  }
  // Starts the application with the profile lines ini and plays a note of
  // A4 from 500 ms; the soundfont the task chose.
  std::string PlayWith(const std::string& ini) {
    MidiTrack t;
    t.Event(0, {0xC0, 0}).Event(480, {0x90, 69, 110}).Event(480, {0x80, 69, 0}).End();
    Write("A.MID", MidiFile(0, 480, {t}));
    App(Lines({"if event=EV_INIT", "  song \"A.MID\", 0", "end", "return 0"}), "return 0\r\n", ini);
    EXPECT_TRUE(Build());
    std::string font = platform::SoundFontPath();
    system_->SetTimeLimit(1200);
    EXPECT_EQ(Run(""), 0);
    return font;
  }
  static bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
  }

  std::string installed_, savedEnv_;
  bool hadEnv_ = false;
};

TEST_F(SoundFontScenario, TheProfilesSoundfontComesFirst) {
  // Matched without regard to case, like every Windows path.
  const std::string font = PlayWith("soundfont=fonts\\GM.SF2\r\n");
  EXPECT_EQ(font, dir_ + "/FONTS/gm.sf2");
  auto rec = Recording();
  EXPECT_GE(FirstSound(rec), 22050u);
  EXPECT_NEAR(DominantFrequency(rec, 22050 + 4410, 8820, platform::kOutputRate), 440.0, 8.0);
}

TEST_F(SoundFontScenario, WithoutTheSettingTheEnvironmentChooses) {
  const std::string font = PlayWith("");
  EXPECT_TRUE(EndsWith(font, "/env.sf2")) << font;
  EXPECT_NE(FirstSound(Recording()), SIZE_MAX);
}

TEST_F(SoundFontScenario, AMissingSoundfontOfTheProfileGivesSilence) {
  // The setting is the application's choice: a font it names that is not
  // there leaves the songs silent instead of playing another one.
  EXPECT_EQ(PlayWith("soundfont=NONE.SF2\r\n"), "");
  EXPECT_EQ(FirstSound(Recording()), SIZE_MAX);
}

}  // namespace
}  // namespace kavrel::testing
