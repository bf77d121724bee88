// The standard MIDI file reader: each track's events in ticks, then all
// tracks merged and the ticks turned into microseconds along the tempo map.
#include "platform/midi_file.h"

#include <algorithm>

namespace kavrel::platform {

namespace {

constexpr uint32_t kDefaultTempo = 500000;  // microseconds per quarter note: 120 beats a minute

uint32_t Be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

struct TickEvent {
  uint64_t tick;
  uint32_t track, order;
  bool tempo;       // a tempo change (value in tempoValue), else a channel message
  bool end;         // end of track (only its time matters)
  uint32_t tempoValue;
  uint8_t status, data1, data2;
};

// Reads the track [p, end); appends its events.
void ReadTrack(const uint8_t* p, const uint8_t* end, uint32_t track, std::vector<TickEvent>& out) {
  uint64_t tick = 0;
  uint32_t order = 0;
  uint8_t running = 0;
  auto vlq = [&](uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
      if (p >= end) return false;
      uint8_t b = *p++;
      v = v << 7 | (b & 0x7F);
      if (!(b & 0x80)) return true;
    }
    return false;  // more than four bytes: not a quantity
  };
  while (p < end) {
    uint32_t delta;
    if (!vlq(delta)) return;
    tick += delta;
    if (p >= end) return;
    uint8_t status = *p;
    if (status & 0x80) {
      ++p;
    } else {
      if (!running) return;  // data without a status: the rest is not readable
      status = running;
    }
    if (status == 0xFF) {
      if (p >= end) return;
      uint8_t type = *p++;
      uint32_t len;
      if (!vlq(len) || len > static_cast<size_t>(end - p)) return;
      if (type == 0x51 && len >= 3) {
        out.push_back({tick, track, order++, true, false, uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2], 0, 0, 0});
      } else if (type == 0x2F) {
        out.push_back({tick, track, order++, false, true, 0, 0, 0, 0});
        return;
      }
      p += len;
      running = 0;
      continue;
    }
    if (status == 0xF0 || status == 0xF7) {  // SysEx: skipped
      uint32_t len;
      if (!vlq(len) || len > static_cast<size_t>(end - p)) return;
      p += len;
      running = 0;
      continue;
    }
    if (status >= 0xF0) {  // system common and real-time bytes do not belong in a file: skip the byte
      running = 0;
      continue;
    }
    running = status;
    const int size = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
    if (end - p < size) return;
    uint8_t d1 = p[0] & 0x7F, d2 = size == 2 ? p[1] & 0x7F : 0;
    p += size;
    out.push_back({tick, track, order++, false, false, 0, status, d1, d2});
  }
}

}  // namespace

std::optional<MidiSong> ReadMidiFile(const uint8_t* data, size_t size, std::string* error) {
  auto fail = [&](const char* why) -> std::optional<MidiSong> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (!data || size < 14 || Be32(data) != 0x4D546864 /* MThd */) return fail("not a MIDI file");
  const uint32_t headerSize = Be32(data + 4);
  if (headerSize < 6 || headerSize > size - 8) return fail("not a MIDI file");
  MidiSong song;
  song.format = Be16(data + 8);
  const uint16_t division = Be16(data + 12);
  if (division == 0) return fail("a division of 0");
  // Ticks to microseconds: with a metrical division, tempo / division per
  // tick; with an SMPTE one (frames per second, ticks per frame) a fixed
  // rate that tempo changes do not touch.
  const bool smpte = division & 0x8000;
  uint64_t smpteTicksPerSecond = 0;
  if (smpte) {
    int fps = -static_cast<int8_t>(division >> 8);
    int perFrame = division & 0xFF;
    if (fps <= 0 || perFrame == 0) return fail("a bad SMPTE division");
    smpteTicksPerSecond = uint64_t(fps == 29 ? 30 : fps) * perFrame;
  }

  std::vector<TickEvent> events;
  size_t at = 8 + headerSize;
  uint32_t track = 0;
  while (size - at >= 8) {
    const uint32_t len = Be32(data + at + 4);
    const bool isTrack = Be32(data + at) == 0x4D54726B;  // MTrk
    const size_t start = at + 8;
    const size_t stop = len > size - start ? size : start + len;  // a length past the end: what is there
    if (isTrack) ReadTrack(data + start, data + stop, track++, events);
    at = stop;
  }
  if (track == 0) return fail("no track");

  std::stable_sort(events.begin(), events.end(), [](const TickEvent& a, const TickEvent& b) {
    if (a.tick != b.tick) return a.tick < b.tick;
    if (a.track != b.track) return a.track < b.track;
    return a.order < b.order;
  });
  // Walk the tempo map, in long double so that no sum of deltas and tempos
  // a file can hold overflows before it passes the cut.
  uint32_t tempo = kDefaultTempo;
  uint64_t lastTick = 0;
  long double us = 0;
  for (const TickEvent& e : events) {
    const uint64_t delta = e.tick - lastTick;
    lastTick = e.tick;
    if (smpte)
      us += static_cast<long double>(delta) * 1e6L / static_cast<long double>(smpteTicksPerSecond);
    else
      us += static_cast<long double>(delta) * tempo / division;
    if (us > static_cast<long double>(kMaxSongMicroseconds)) break;
    const uint64_t when = static_cast<uint64_t>(us);
    song.lengthMicroseconds = std::max(song.lengthMicroseconds, when);
    if (e.tempo) {
      tempo = e.tempoValue ? e.tempoValue : 1;  // a tempo of 0 would stop time
    } else if (!e.end) {
      song.events.push_back({when, e.status, e.data1, e.data2});
    }
  }
  return song;
}

}  // namespace kavrel::platform
