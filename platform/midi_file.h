// The standard MIDI file reader: formats 0 and 1 (and 2, whose tracks are
// merged like format 1's), running status, tempo changes, SysEx and other
// meta events skipped; every event's time worked out in microseconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavrel::platform {

// One channel message at its time.
struct MidiEvent {
  uint64_t microseconds;
  uint8_t status;  // 0x80..0xEF
  uint8_t data1, data2;
};

struct MidiSong {
  uint16_t format = 0;
  std::vector<MidiEvent> events;  // in time order (ties in track order, then file order)
  uint64_t lengthMicroseconds = 0;  // the time of the last event of any kind (end of track included)
};

// Songs are cut at this length: a file whose times add up to more (absurd
// tempos and deltas) plays its first day.
inline constexpr uint64_t kMaxSongMicroseconds = 24ull * 3600 * 1000000;

// Reads a file's bytes.  Null with *error for a file that is not a MIDI file
// (no header, a division of 0, no track).  A track cut short or whose
// length runs past the end keeps the events read before the damage.
std::optional<MidiSong> ReadMidiFile(const uint8_t* data, size_t size, std::string* error);

}  // namespace kavrel::platform
