// Fuzz target for the MIDI file reader: any bytes give a song or a refusal,
// with events in time order inside the song's length and the cut.
#include <cstdint>
#include <cstdlib>

#include "platform/midi_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto song = kavrel::platform::ReadMidiFile(data, size, nullptr);
  if (!song) return 0;
  uint64_t last = 0;
  for (const auto& e : song->events) {
    if (e.microseconds < last || e.microseconds > song->lengthMicroseconds || e.status < 0x80 || e.status >= 0xF0 ||
        e.data1 > 0x7F || e.data2 > 0x7F)
      std::abort();
    last = e.microseconds;
  }
  if (song->lengthMicroseconds > kavrel::platform::kMaxSongMicroseconds) std::abort();
  return 0;
}
