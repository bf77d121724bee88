// The MIDI file and cue-sheet readers: times along the tempo map, running
// status, skipped SysEx, and damaged files keeping what can be read.
#include <gtest/gtest.h>

#include "platform/cue_sheet.h"
#include "platform/midi_file.h"
#include "tests/support/media_files.h"

namespace kavrel::platform {
namespace {

using testing::MidiFile;
using testing::MidiTrack;

// The length goes in with the pointer because MIDI data holds zero bytes that would end a C string
// early. An empty optional means the reader refused the file.
std::optional<MidiSong> Read(const std::string& bytes) {
  return ReadMidiFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nullptr);
}

TEST(MidiFile, TimesRunningStatusSysExAndTracksMerged) {
  MidiTrack a, b;
  // The last event gives only its data bytes, 62 and 90, so the reader must reuse status 0x90 from
  // the note at tick 480.
  a.Tempo(0, 250000).Event(0, {0xF0, 2, 0x7E, 0xF7}).Event(480, {0x90, 60, 100}).Event(240, {62, 90});  // running status
  a.Tempo(0, 1000000).Event(480, {0x80, 60, 0}).End();
  // This track sets no tempo of its own, so its event at tick 960 is timed by the changes in the
  // first track.
  b.Event(960, {0xC1, 5}).End(100);
  auto song = Read(MidiFile(1, 480, {a, b}));
  ASSERT_TRUE(song);
  // Three note events and one program change; the tempo changes, the SysEx and the track ends are
  // not counted.
  ASSERT_EQ(song->events.size(), 4u);
  EXPECT_EQ(song->events[0].microseconds, 250000u);
  // Tick 720 is one and a half quarters at 250,000 microseconds each, which makes 375,000.
  EXPECT_EQ(song->events[1].microseconds, 375000u);
  EXPECT_EQ(song->events[1].data1, 62);
  EXPECT_EQ(song->events[2].microseconds, 375000u + 500000u);  // tick 960: 240 ticks after the change to 1 s a quarter
  EXPECT_EQ(song->events[2].status, 0xC1);
  EXPECT_EQ(song->events[3].microseconds, 375000u + 1000000u);
  // The later track end counts: tick 1200 of the first track, not tick 1060 of the second.
  EXPECT_EQ(song->lengthMicroseconds, 1375000u);
}

TEST(MidiFile, DamagedFiles) {
  MidiTrack t;
  t.Event(0, {0x90, 60, 100}).Event(480, {0x80, 60, 0}).End();
  // The header chunk takes 14 bytes and the track's four-byte length starts at offset 18, which is
  // where the cases below cut and patch.
  std::string good = MidiFile(0, 480, {t});
  struct Case {
    const char* what;
    std::string bytes;
    int events;  // -1: refused
  } cases[] = {
      {"empty", "", -1},
      {"not a MIDI file", "RIFF0000WAVEfmt ", -1},
      {"division 0", MidiFile(0, 0, {t}), -1},
      {"no track", good.substr(0, 14), -1},
      {"cut inside the second event", good.substr(0, good.size() - 5), 1},
      {"track length past the end", good.substr(0, 18) + std::string("\x7F\xFF\xFF\xFF", 4) + good.substr(22), 2},
      {"data before any status", MidiFile(0, 480, {MidiTrack{}.Event(0, {60, 100}).End()}), 0},
      {"absurd delta and tempo", MidiFile(0, 1, {MidiTrack{}.Tempo(0, 0xFFFFFF).Event(0x0FFFFFFF, {0x90, 1, 1}).End()}), 0},
      {"tempo zero", MidiFile(0, 480, {MidiTrack{}.Tempo(0, 0).Event(480, {0x90, 1, 1}).End()}), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto song = Read(c.bytes);
    if (c.events < 0) {
      EXPECT_FALSE(song);
      continue;
    }
    ASSERT_TRUE(song);
    EXPECT_EQ(song->events.size(), static_cast<size_t>(c.events));
    // The largest delta at the slowest tempo comes to about 4.5 billion seconds; its event is
    // dropped and the length must still keep to the limit.
    EXPECT_LE(song->lengthMicroseconds, kMaxSongMicroseconds);
  }
}

TEST(CueSheet, TracksOfTheSheet) {
  const char sheet[] =
      "REM a comment\r\nFILE \"my image.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
      "  TRACK 02 MODE1/2352\r\n    INDEX 01 01:00:00\r\n  TRACK 03 AUDIO\r\n    INDEX 00 02:00:00\r\n"
      "    INDEX 01 02:02:10\r\n  TRACK 04 AUDIO\r\n    INDEX 01 9:99:99\r\nFILE other.flac WAVE\n TRACK 05 AUDIO\n INDEX 01 00:00:01";
  auto tracks = ReadCueSheet(sheet, sizeof sheet - 1);
  // Tracks 1, 3 and 5 remain: track 2 is data, and track 4 has 99 seconds and 99 frames in its
  // index.
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_EQ(tracks[0].file, "my image.wav");
  EXPECT_EQ(tracks[1].number, 3);
  // The start comes from INDEX 01, not INDEX 00: 122 seconds of 75 frames plus 10 is 9160.
  EXPECT_EQ(tracks[1].startFrame, (2u * 60 + 2) * 75 + 10);
  EXPECT_EQ(tracks[2].file, "other.flac");
  EXPECT_EQ(tracks[2].startFrame, 1u);
  EXPECT_TRUE(ReadCueSheet("TRACK 01 AUDIO\nINDEX 01 00:00:00\n", 33).empty());  // no FILE
  // A track number too long to be one (it once overflowed while read).
  const char longNumber[] = "FILE a.wav WAVE\nTRACK 99999999999999999999 AUDIO\nINDEX 01 00:00:00\n";
  EXPECT_TRUE(ReadCueSheet(longNumber, sizeof longNumber - 1).empty());
}

}  // namespace
}  // namespace kavrel::platform
