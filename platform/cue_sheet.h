// The cue-sheet reader: the audio tracks of a CD image described by a .cue
// file (FILE, TRACK nn AUDIO, INDEX 01 mm:ss:ff lines).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kavrel::platform {

struct CueTrack {
  int number;           // 1..99
  std::string file;     // as the sheet names it (relative to the sheet's folder)
  uint64_t startFrame;  // INDEX 01 in CD frames (75 a second) from the start of its file
};

// The audio tracks in the order of the sheet; tracks without an INDEX 01,
// data tracks, and lines that cannot be read are left out.  Empty when
// nothing usable is there.
std::vector<CueTrack> ReadCueSheet(const char* text, size_t size);

}  // namespace kavrel::platform
