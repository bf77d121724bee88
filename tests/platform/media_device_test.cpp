// The media devices heard through the virtual output: a MIDI note at its
// time and pitch, tempo changes, the end of a song, a CD folder's tracks,
// lengths, positions and playing, and where each device stands after a
// pause, a resume and a seek.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/audio.h"
#include "platform/media_device.h"
#include "platform/platform.h"
#include "tests/support/media_files.h"

namespace kavrel::platform {
namespace {

using testing::MidiFile;
using testing::MidiTrack;

class ManualClock : public ClockSource {
 public:
  uint64_t Milliseconds() override { return now; }
  void Sleep(uint32_t ms) override { now += ms; }
  uint64_t now = 0;
};

size_t FirstLoud(const std::vector<int16_t>& rec, size_t from, int level = 300) {
  for (size_t i = from; 2 * i + 1 < rec.size(); ++i)
    if (std::abs(rec[2 * i]) > level) return i;
  return SIZE_MAX;
}

class MediaDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClockSource(&clock_);
    CloseAudioOutput();
    dir_ = std::filesystem::temp_directory_path() / ("kavrel_media_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    MediaParams p;
    SendMediaCommand(kMediaAllDevices, kMciClose, 0, p);
    CloseAudioOutput();
    SetClockSource(nullptr);
    ::unsetenv("KAVREL_CDROM");
    std::filesystem::remove_all(dir_);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return (dir_ / name).string();
  }
  uint32_t Open(uint32_t type, const std::string& file, uint32_t* device) {
    MediaParams p;
    p.deviceType = type;
    p.element = file;
    uint32_t r = SendMediaCommand(0, kMciOpen, kMciOpenType | kMciOpenTypeId | (file.empty() ? 0 : kMciOpenElement), p);
    *device = p.device;
    return r;
  }
  uint32_t Status(uint32_t device, uint32_t item, uint32_t track = 0) {
    MediaParams p;
    p.item = item;
    p.track = track;
    EXPECT_EQ(SendMediaCommand(device, kMciStatus, kMciStatusItem | (track ? kMciTrack : 0), p), kMciOk) << item;
    return p.value;
  }
  uint32_t Play(uint32_t device, uint32_t flags = 0, uint32_t from = 0, uint32_t to = 0) {
    MediaParams p;
    p.from = from;
    p.to = to;
    return SendMediaCommand(device, kMciPlay, flags, p);
  }
  std::vector<int16_t> Recording() {
    std::vector<int16_t> frames;
    EXPECT_TRUE(AudioRecording(frames));
    return frames;
  }

  ManualClock clock_;
  std::filesystem::path dir_;
};

// One A4 (440 Hz) on the piano, at the given tick, a quarter note long.
MidiTrack OneNote(uint32_t atTick) {
  MidiTrack t;
  t.Event(0, {0xC0, 0}).Event(atTick, {0x90, 69, 110}).Event(480, {0x80, 69, 0}).End();
  return t;
}

TEST_F(MediaDeviceTest, MidiNoteSoundsAtItsTimeWithItsPitchAndTheSongThenEnds) {
  if (SoundFontPath().empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
  // Division 480 at the default 120 beats a minute: a quarter is 500 ms, so
  // the note starts at 500 ms of the song and lasts 500 ms.
  std::string song = Write("a.mid", MidiFile(0, 480, {OneNote(480)}));
  uint32_t dev = 0;
  ASSERT_EQ(Open(kMciDevTypeSequencer, song, &dev), kMciOk);
  EXPECT_EQ(Status(dev, kMciStatusLength), 1000u);
  EXPECT_EQ(Status(dev, kMciSeqStatusPort), kMidiMapper);
  clock_.now = 1000;
  ASSERT_EQ(Play(dev, kMciFrom, 0), kMciOk);
  clock_.now = 1700;
  EXPECT_EQ(Status(dev, kMciStatusMode), kMciModePlay);
  EXPECT_NEAR(Status(dev, kMciStatusPosition), 700, 2);
  clock_.now = 2100;
  EXPECT_EQ(Status(dev, kMciStatusMode), kMciModeStop);  // over with its last event
  EXPECT_EQ(Status(dev, kMciStatusPosition), 1000u);
  auto rec = Recording();
  // Silent until the note at 1000 + 500 ms (events start on 64-frame blocks).
  size_t onset = FirstLoud(rec, 0);
  EXPECT_GE(onset, 66150u);
  EXPECT_LE(onset, 66150u + 64 + 441);  // and the attack within 10 ms
  EXPECT_NEAR(testing::DominantFrequency(rec, 66150 + 4410, 8820, kOutputRate), 440.0, 8.0);
  // Nothing after the end of the song.
  EXPECT_EQ(FirstLoud(rec, 2000 * 44100 / 1000 + 10, 1), SIZE_MAX);
}

TEST_F(MediaDeviceTest, TempoChangesMoveTheNotes) {
  if (SoundFontPath().empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
  struct Case {
    const char* what;
    uint32_t tempo;      // set at tick 0 (0: none)
    uint32_t secondTempo;  // set at tick 240 (0: none)
    size_t onsetMs;
  } cases[] = {
      {"default tempo", 0, 0, 500},
      {"twice as fast", 250000, 0, 250},
      {"half speed after half a beat", 0, 1000000, 250 + 500},
      {"in a format-1 tempo track", 1000000, 0, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clock_.now = 0;
    CloseAudioOutput();
    MidiTrack tempo;
    if (c.tempo) tempo.Tempo(0, c.tempo);
    if (c.secondTempo) tempo.Tempo(240, c.secondTempo);
    tempo.End();
    std::string song = Write("t.mid", c.tempo == 1000000 ? MidiFile(1, 480, {tempo, OneNote(480)})
                                                         : MidiFile(0, 480, {MidiTrack{tempo.bytes.substr(0, tempo.bytes.size() - 4)}
                                                                                 .Raw({})}));
    if (c.tempo != 1000000) {
      // Format 0: the tempo events and the note in one track.
      MidiTrack one;
      uint32_t tick = 0;
      if (c.tempo) one.Tempo(0, c.tempo);
      one.Event(0, {0xC0, 0});
      if (c.secondTempo) one.Tempo(240, c.secondTempo), tick = 240;
      one.Event(480 - tick, {0x90, 69, 110}).Event(480, {0x80, 69, 0}).End();
      song = Write("t.mid", MidiFile(0, 480, {one}));
    }
    uint32_t dev = 0;
    ASSERT_EQ(Open(kMciDevTypeSequencer, song, &dev), kMciOk);
    ASSERT_EQ(Play(dev), kMciOk);
    clock_.now = c.onsetMs + 300;
    auto rec = Recording();
    size_t onset = FirstLoud(rec, 0);
    EXPECT_GE(onset, c.onsetMs * 441 / 10);
    EXPECT_LE(onset, c.onsetMs * 441 / 10 + 64 + 441);
    MediaParams p;
    SendMediaCommand(dev, kMciClose, 0, p);
  }
}

TEST_F(MediaDeviceTest, SequencerRefusesBadFilesAndAMissingSoundfont) {
  uint32_t dev = 0;
  EXPECT_EQ(Open(kMciDevTypeSequencer, (dir_ / "none.mid").string(), &dev), kMciErrFileNotFound);
  EXPECT_EQ(Open(kMciDevTypeSequencer, Write("bad.mid", "RIFF not a song"), &dev), kMciErrInvalidFile);
  SetSoundFont((dir_ / "missing.sf2").string());
  std::string song = Write("a.mid", MidiFile(0, 480, {OneNote(0)}));
  ASSERT_EQ(Open(kMciDevTypeSequencer, song, &dev), kMciOk);
  MediaParams p;
  p.item = kMciSeqStatusPort;
  EXPECT_EQ(SendMediaCommand(dev, kMciStatus, kMciStatusItem, p), kMciErrNoMidiDevice);
  EXPECT_EQ(Play(dev), kMciErrNoMidiDevice);
  SetSoundFont("");
  EXPECT_EQ(SendMediaCommand(999, kMciPlay, 0, p), kMciErrInvalidDeviceId);
}

// A disc of three tone tracks: 440, 660 and 880 Hz, of 1.0, 2.5 and 0.5 s.
class CdTest : public MediaDeviceTest {
 protected:
  void SetUp() override {
    MediaDeviceTest::SetUp();
    Write("cd/track01.wav", testing::ToneWave(44100, 2, 440, 0.5, 44100));
    Write("cd/track02.wav", testing::ToneWave(22050, 1, 660, 0.5, 22050 * 5 / 2));
    Write("cd/Track03.WAV", testing::ToneWave(44100, 2, 880, 0.5, 22050));
    ::setenv("KAVREL_CDROM", (dir_ / "cd").c_str(), 1);
  }
  uint32_t OpenCd() {
    uint32_t dev = 0;
    EXPECT_EQ(Open(kMciDevTypeCdAudio, "", &dev), kMciOk);
    MediaParams p;
    p.timeFormat = kMciFormatTmsf;
    EXPECT_EQ(SendMediaCommand(dev, kMciSet, kMciSetTimeFormat, p), kMciOk);
    return dev;
  }
};

TEST_F(CdTest, TracksAndLengthsInMinutesSecondsAndFrames) {
  uint32_t dev = OpenCd();
  EXPECT_EQ(Status(dev, kMciStatusMediaPresent), 1u);
  EXPECT_EQ(Status(dev, kMciStatusNumberOfTracks), 3u);
  EXPECT_EQ(Status(dev, kMciStatusLength, 1), 0u | 1u << 8 | 0u << 16);   // 0:01:00
  EXPECT_EQ(Status(dev, kMciStatusLength, 2), 0u | 2u << 8 | 37u << 16);  // 0:02:37 (2.5 s)
  EXPECT_EQ(Status(dev, kMciStatusLength, 3), 0u | 0u << 8 | 37u << 16);  // 0:00:37 (0.5 s)
  // The disc: each track is whole CD frames (track 2's 187.5 are 187).
  EXPECT_EQ(Status(dev, kMciStatusLength), 0u | 3u << 8 | 74u << 16);
  MediaParams p;
  p.item = kMciStatusLength;
  p.track = 4;
  EXPECT_EQ(SendMediaCommand(dev, kMciStatus, kMciStatusItem | kMciTrack, p), kMciErrOutOfRange);
}

TEST_F(CdTest, PlaysTrackTwoFromItsStartReportsItsPositionAndStops) {
  uint32_t dev = OpenCd();
  clock_.now = 500;
  ASSERT_EQ(Play(dev, kMciFrom | kMciTo, 2, 2 | 0 << 8 | 2 << 16 | 36 << 24), kMciOk);
  clock_.now = 1500;
  EXPECT_EQ(Status(dev, kMciStatusMode), kMciModePlay);
  EXPECT_EQ(Status(dev, kMciStatusPosition), 2u | 0u << 8 | 1u << 16 | 0u << 24);  // track 2 at 0:01:00
  EXPECT_EQ(Status(dev, kMciStatusCurrentTrack), 2u);
  clock_.now = 3100;
  EXPECT_EQ(Status(dev, kMciStatusMode), kMciModeStop);  // played to its end and no further
  auto rec = Recording();
  EXPECT_NEAR(FirstLoud(rec, 0, 1), 500u * 441 / 10, 3);  // sin(0) is 0, then the resampler's first steps
  EXPECT_NEAR(testing::DominantFrequency(rec, 22050 + 4410, 4410, kOutputRate), 660.0, 8.0);
  EXPECT_EQ(FirstLoud(rec, 3000 * 441 / 10 + 2, 1), SIZE_MAX);

  // Stopped midway: silence from then on, the position kept.
  ASSERT_EQ(Play(dev, kMciFrom, 1), kMciOk);
  clock_.now = 3600;
  ASSERT_EQ(SendMediaCommand(dev, kMciStop, 0, *std::make_unique<MediaParams>()), kMciOk);
  EXPECT_EQ(Status(dev, kMciStatusPosition), 1u | 0u << 8 | 0u << 16 | 37u << 24);
  clock_.now = 4000;
  rec = Recording();
  EXPECT_NEAR(testing::DominantFrequency(rec, 3100 * 441 / 10 + 441, 4410, kOutputRate), 440.0, 8.0);
  EXPECT_EQ(FirstLoud(rec, 3600 * 441 / 10 + 1, 1), SIZE_MAX);
}

TEST_F(CdTest, EmptyDriveGapsAndUnreadableTracks) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    uint32_t tracks;
    uint32_t playTrackTwo;  // the result of playing track 2
  } cases[] = {
      {"no disc", [&] { ::setenv("KAVREL_CDROM", (dir_ / "nothing").c_str(), 1); }, 0, kMciErrDeviceNotReady},
      {"a gap after track 1", [&] { std::filesystem::remove(dir_ / "cd/track02.wav"); }, 1, kMciErrOutOfRange},
      {"an unreadable track", [&] { Write("cd/track02.wav", "RIFF....WAVEjunk"); }, 3, kMciErrHardware},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("cd/track02.wav", testing::ToneWave(22050, 1, 660, 0.5, 22050));
    ::setenv("KAVREL_CDROM", (dir_ / "cd").c_str(), 1);
    c.prepare();
    uint32_t dev = OpenCd();
    EXPECT_EQ(Status(dev, kMciStatusMediaPresent), c.tracks ? 1u : 0u);
    MediaParams p;
    p.item = kMciStatusNumberOfTracks;
    uint32_t r = SendMediaCommand(dev, kMciStatus, kMciStatusItem, p);
    EXPECT_EQ(c.tracks ? p.value : r, c.tracks ? c.tracks : kMciErrDeviceNotReady);
    EXPECT_EQ(Play(dev, kMciFrom, 2), c.playTrackTwo);
    SendMediaCommand(dev, kMciClose, 0, p);
  }
  ::unsetenv("KAVREL_CDROM");
  uint32_t dev = 0;
  EXPECT_EQ(Open(kMciDevTypeCdAudio, "", &dev), kMciErrInvalidDeviceName);  // no drive at all
  EXPECT_EQ(AuxDeviceCount(), 0);
}

TEST_F(CdTest, CueSheetTracksOfOneImage) {
  // An image of 440 Hz for 1 s then 880 Hz for 1 s, described as two tracks.
  std::string a = testing::ToneWave(44100, 2, 440, 0.5, 44100), b = testing::ToneWave(44100, 2, 880, 0.5, 44100);
  std::string image = a.substr(0, 44) + a.substr(44) + b.substr(44);
  uint32_t bytes = 2 * 44100 * 4;
  for (int i = 0; i < 4; ++i) image[40 + i] = static_cast<char>(bytes >> (8 * i)), image[4 + i] = static_cast<char>((bytes + 36) >> (8 * i));
  std::filesystem::remove_all(dir_ / "cd");
  Write("cd/image.wav", image);
  Write("cd/disc.cue", "FILE \"image.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                       "  TRACK 02 AUDIO\r\n    INDEX 00 00:00:70\r\n    INDEX 01 00:01:00\r\n");
  uint32_t dev = OpenCd();
  EXPECT_EQ(Status(dev, kMciStatusNumberOfTracks), 2u);
  EXPECT_EQ(Status(dev, kMciStatusLength, 1), 1u << 8);
  EXPECT_EQ(Status(dev, kMciStatusLength, 2), 1u << 8);
  ASSERT_EQ(Play(dev, kMciFrom, 2), kMciOk);
  clock_.now = 500;
  auto rec = Recording();
  EXPECT_NEAR(testing::DominantFrequency(rec, 4410, 4410, kOutputRate), 880.0, 10.0);
}

// ---- pause, resume and seek ----------------------------------------------

class PositionTest : public MediaDeviceTest {
 protected:
  // Moves the virtual clock to ms and mixes up to it.
  void At(uint64_t ms) {
    clock_.now = ms;
    AudioClockMoved();
  }
  uint32_t Command(uint32_t device, uint32_t command, uint32_t flags = 0, uint32_t to = 0) {
    MediaParams p;
    p.to = to;
    return SendMediaCommand(device, command, flags, p);
  }
  // The loudest sample of the left channel from ms to ms.
  int Peak(const std::vector<int16_t>& rec, uint64_t fromMs, uint64_t toMs) {
    int peak = 0;
    for (size_t i = fromMs * 441 / 10; i < toMs * 441 / 10 && 2 * i < rec.size(); ++i)
      peak = std::max(peak, std::abs(int{rec[2 * i]}));
    return peak;
  }
};

TEST_F(PositionTest, WaveDevicePausesResumesAndSeeksWhereItIsTold) {
  // Two seconds of 440 Hz.
  std::string wav = Write("a.wav", testing::ToneWave(44100, 1, 440, 0.5, 88200));
  uint32_t dev = 0;
  ASSERT_EQ(Open(kMciDevTypeWaveAudio, wav, &dev), kMciOk);
  ASSERT_EQ(Play(dev), kMciOk);
  At(300);
  ASSERT_EQ(Command(dev, kMciPause), kMciOk);
  EXPECT_EQ(Status(dev, kMciStatusPosition), 300u);
  At(1000);
  EXPECT_EQ(Status(dev, kMciStatusPosition), 300u) << "a paused device stands still";
  EXPECT_EQ(Status(dev, kMciStatusMode), kMciModeStop);
  ASSERT_EQ(Command(dev, kMciResume), kMciOk);
  EXPECT_EQ(Status(dev, kMciStatusMode), kMciModePlay);
  At(1400);
  EXPECT_EQ(Status(dev, kMciStatusPosition), 700u);
  // A seek stops where it lands; a play goes on from there to the end.
  ASSERT_EQ(Command(dev, kMciSeek, kMciTo, 1500), kMciOk);
  EXPECT_EQ(Status(dev, kMciStatusPosition), 1500u);
  EXPECT_EQ(Status(dev, kMciStatusMode), kMciModeStop);
  At(2000);
  EXPECT_EQ(Status(dev, kMciStatusPosition), 1500u);
  ASSERT_EQ(Play(dev), kMciOk);
  At(2600);
  EXPECT_EQ(Status(dev, kMciStatusMode), kMciModeStop) << "the last 500 ms played";
  EXPECT_EQ(Status(dev, kMciStatusPosition), 2000u);
  // A seek past the end stands at the end.
  ASSERT_EQ(Command(dev, kMciSeek, kMciTo, 99999), kMciOk);
  EXPECT_EQ(Status(dev, kMciStatusPosition), 2000u);
  auto rec = Recording();
  EXPECT_GT(Peak(rec, 10, 290), 15000);
  EXPECT_EQ(Peak(rec, 302, 998), 0) << "silence while paused";
  EXPECT_GT(Peak(rec, 1010, 1390), 15000);
  EXPECT_EQ(Peak(rec, 1402, 1998), 0) << "silence after the seek";
  EXPECT_GT(Peak(rec, 2010, 2490), 15000);
  EXPECT_EQ(Peak(rec, 2502, 2600), 0) << "the end of the file at 2500";
}

TEST_F(PositionTest, SequencerPausesResumesAndSeeksWhereItIsTold) {
  if (SoundFontPath().empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
  // A note at 1000 ms of the song, 500 ms long.
  std::string song = Write("a.mid", MidiFile(0, 480, {OneNote(960)}));
  uint32_t dev = 0;
  ASSERT_EQ(Open(kMciDevTypeSequencer, song, &dev), kMciOk);
  ASSERT_EQ(Status(dev, kMciStatusLength), 1500u);
  ASSERT_EQ(Play(dev), kMciOk);
  At(400);
  ASSERT_EQ(Command(dev, kMciPause), kMciOk);
  EXPECT_NEAR(Status(dev, kMciStatusPosition), 400, 2);
  At(2000);
  EXPECT_NEAR(Status(dev, kMciStatusPosition), 400, 2) << "a paused song stands still";
  EXPECT_EQ(Status(dev, kMciStatusMode), kMciModeStop);
  // Resumed at 2000: the note, 600 ms ahead in the song, sounds at 2600.
  ASSERT_EQ(Command(dev, kMciResume), kMciOk);
  At(2800);
  EXPECT_NEAR(Status(dev, kMciStatusPosition), 1200, 2);
  // Seek back to 200 in the note at 2800 and play at 4000: the note comes
  // again at 4800.
  ASSERT_EQ(Command(dev, kMciSeek, kMciTo, 200), kMciOk);
  EXPECT_EQ(Status(dev, kMciStatusPosition), 200u);
  At(4000);
  EXPECT_EQ(Status(dev, kMciStatusPosition), 200u);
  ASSERT_EQ(Play(dev), kMciOk);
  At(6000);
  EXPECT_EQ(Status(dev, kMciStatusMode), kMciModeStop);
  EXPECT_EQ(Status(dev, kMciStatusPosition), 1500u);
  auto rec = Recording();
  EXPECT_EQ(FirstLoud(rec, 0), FirstLoud(rec, 2600 * 441 / 10 - 100)) << "nothing before the resumed note";
  EXPECT_NEAR(FirstLoud(rec, 0), 2600 * 441 / 10, 64 + 441);
  // The seek cut the note off at once.
  EXPECT_NEAR(FirstLoud(rec, 2810 * 441 / 10), 4800 * 441 / 10, 64 + 441);
  EXPECT_NEAR(testing::DominantFrequency(rec, 4800 * 441 / 10 + 4410, 8820, kOutputRate), 440.0, 8.0);
}

TEST_F(PositionTest, ASeekInAFullChordSilencesTheSynthesiserWithoutMakingItAnew) {
  if (SoundFontPath().empty()) GTEST_SKIP() << "no General MIDI soundfont installed";
  // Sixteen channels of four-note chords held for two seconds: many voices
  // with long releases.
  std::vector<MidiTrack> tracks;
  for (int ch = 0; ch < 16; ++ch) {
    MidiTrack t;
    t.Event(0, {0xC0 | ch, ch * 7});
    for (int k = 0; k < 4; ++k) t.Event(0, {0x90 | ch, 50 + 5 * k, 120});
    t.Event(1920, {0x80 | ch, 50, 0});
    for (int k = 1; k < 4; ++k) t.Event(0, {0x80 | ch, 50 + 5 * k, 0});
    tracks.push_back(t.End());
  }
  std::string song = Write("chords.mid", MidiFile(1, 480, tracks));
  uint32_t dev = 0;
  ASSERT_EQ(Open(kMciDevTypeSequencer, song, &dev), kMciOk);
  ASSERT_EQ(Play(dev), kMciOk);
  At(1000);
  const uint64_t builds = SynthesiserBuilds();
  ASSERT_GE(builds, 1u);
  for (uint32_t to : {500u, 0u}) {
    ASSERT_EQ(Command(dev, kMciSeek, kMciTo, to), kMciOk);
    EXPECT_EQ(Status(dev, kMciStatusPosition), to);
  }
  At(1500);
  EXPECT_EQ(SynthesiserBuilds(), builds) << "the seeks reused the synthesiser";
  ASSERT_EQ(Play(dev), kMciOk);
  At(2000);
  ASSERT_EQ(Command(dev, kMciStop), kMciOk);
  At(2500);
  EXPECT_EQ(SynthesiserBuilds(), builds);
  auto rec = Recording();
  EXPECT_GT(Peak(rec, 100, 1000), 3000);
  // Silence from the seek (within a block) until the play at 1500, and from the stop.
  EXPECT_EQ(Peak(rec, 1002, 1500), 0);
  EXPECT_GT(Peak(rec, 1500, 2000), 3000) << "the chords sound again from the start of the song";
}

TEST_F(PositionTest, CdPausesResumesAndSeeksToATrack) {
  Write("cd/track01.wav", testing::ToneWave(44100, 2, 440, 0.5, 44100));
  Write("cd/track02.wav", testing::ToneWave(44100, 2, 660, 0.5, 44100));
  Write("cd/track03.wav", testing::ToneWave(44100, 2, 880, 0.5, 44100));
  ::setenv("KAVREL_CDROM", (dir_ / "cd").c_str(), 1);
  uint32_t dev = 0;
  ASSERT_EQ(Open(kMciDevTypeCdAudio, "", &dev), kMciOk);
  MediaParams format;
  format.timeFormat = kMciFormatTmsf;
  ASSERT_EQ(SendMediaCommand(dev, kMciSet, kMciSetTimeFormat, format), kMciOk);
  auto tmsf = [](uint32_t t, uint32_t m, uint32_t s, uint32_t f) { return t | m << 8 | s << 16 | f << 24; };
  ASSERT_EQ(Play(dev, kMciFrom, tmsf(1, 0, 0, 0)), kMciOk);
  At(600);  // 45 CD frames into track 1
  ASSERT_EQ(Command(dev, kMciPause), kMciOk);
  EXPECT_EQ(Status(dev, kMciStatusPosition), tmsf(1, 0, 0, 45));
  At(1500);
  EXPECT_EQ(Status(dev, kMciStatusPosition), tmsf(1, 0, 0, 45));
  EXPECT_EQ(Status(dev, kMciStatusMode), kMciModeStop);
  // Resumed: the rest of track 1 and on into track 2.
  ASSERT_EQ(Command(dev, kMciResume), kMciOk);
  At(2000);
  EXPECT_EQ(Status(dev, kMciStatusPosition), tmsf(2, 0, 0, 7));  // 1.1 s of the disc: 0.1 s into track 2
  EXPECT_EQ(Status(dev, kMciStatusCurrentTrack), 2u);
  // A seek to track 3 stops there; the play from it is 880 Hz.
  ASSERT_EQ(Command(dev, kMciSeek, kMciTo, tmsf(3, 0, 0, 0)), kMciOk);
  EXPECT_EQ(Status(dev, kMciStatusPosition), tmsf(3, 0, 0, 0));
  EXPECT_EQ(Status(dev, kMciStatusMode), kMciModeStop);
  At(2500);
  ASSERT_EQ(Play(dev), kMciOk);
  At(2800);
  EXPECT_EQ(Status(dev, kMciStatusPosition), tmsf(3, 0, 0, 22));
  EXPECT_EQ(Command(dev, kMciSeek, kMciTo, tmsf(4, 0, 0, 0)), kMciErrOutOfRange) << "a track the disc lacks";
  auto rec = Recording();
  EXPECT_NEAR(testing::DominantFrequency(rec, 100 * 441 / 10, 4410, kOutputRate), 440.0, 8.0);
  EXPECT_EQ(Peak(rec, 602, 1498), 0) << "silence while paused";
  EXPECT_NEAR(testing::DominantFrequency(rec, 1520 * 441 / 10, 2205, kOutputRate), 440.0, 8.0);
  EXPECT_NEAR(testing::DominantFrequency(rec, 1910 * 441 / 10, 2205, kOutputRate), 660.0, 8.0);
  EXPECT_EQ(Peak(rec, 2002, 2498), 0) << "silence after the seek";
  EXPECT_NEAR(testing::DominantFrequency(rec, 2550 * 441 / 10, 4410, kOutputRate), 880.0, 12.0);
}

}  // namespace
}  // namespace kavrel::platform
