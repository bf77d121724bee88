// The cue-sheet reader: one pass over the lines, keeping the current FILE
// and the track being described.
#include "platform/cue_sheet.h"

#include <cctype>

namespace kavrel::platform {

namespace {

// The next word of a line, or a double-quoted string without its quotes.
std::string Word(const std::string& line, size_t& at) {
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  std::string w;
  if (at < line.size() && line[at] == '"') {
    size_t close = line.find('"', at + 1);
    // An unclosed quote takes the rest of the line. The position then ends one past the line's
    // size, which the bounds checks above accept, so the next call returns an empty word.
    if (close == std::string::npos) close = line.size();
    w = line.substr(at + 1, close - at - 1);
    at = close + 1;
    return w;
  }
  while (at < line.size() && line[at] != ' ' && line[at] != '\t') w += line[at++];
  return w;
}

// Only w is raised to upper case, so want must already be in capitals. Both must end together:
// "FIL" does not match "FILE".
bool Upper(const std::string& w, const char* want) {
  size_t i = 0;
  for (; i < w.size() && want[i]; ++i)
    if (std::toupper(static_cast<unsigned char>(w[i])) != want[i]) return false;
  return i == w.size() && !want[i];
}

// "mm:ss:ff" (minutes may exceed 99) in frames; false when malformed.
bool Msf(const std::string& w, uint64_t& frames) {
  uint64_t part[3] = {};
  int n = 0;
  size_t digits = 0;
  for (char c : w) {
    if (c == ':') {
      if (++n > 2 || digits == 0) return false;
      digits = 0;
    } else if (c >= '0' && c <= '9') {
      // Six digits at most, leading zeros included, keep the sums far from overflow.
      if (++digits > 6) return false;
      part[n] = part[n] * 10 + static_cast<uint64_t>(c - '0');
    } else {
      return false;
    }
  }
  if (n != 2 || digits == 0 || part[1] > 59 || part[2] > 74) return false;
  // "01:02:03" gives (1 * 60 + 2) * 75 + 3 = 4653; frames is written only on success.
  frames = (part[0] * 60 + part[1]) * 75 + part[2];
  return true;
}

}  // namespace

std::vector<CueTrack> ReadCueSheet(const char* text, size_t size) {
  std::vector<CueTrack> tracks;
  if (!text) return tracks;
  std::string file;
  int track = 0;  // the TRACK being described, 0 for none (or not audio)
  bool indexed = false;
  size_t at = 0;
  while (at < size) {
    size_t stop = at;
    while (stop < size && text[stop] != '\n' && text[stop] != '\r') ++stop;
    std::string line(text + at, stop - at);
    // CR LF yields an extra empty line here, whose empty key matches no command.
    at = stop + 1;
    size_t pos = 0;
    std::string key = Word(line, pos);
    if (Upper(key, "FILE")) {
      file = Word(line, pos);
      // A new FILE closes the open track, so an INDEX before the next TRACK is ignored.
      track = 0;
    } else if (Upper(key, "TRACK")) {
      std::string number = Word(line, pos), type = Word(line, pos);
      int n = 0;
      bool ok = !number.empty() && number.size() <= 2;
      for (size_t i = 0; ok && i < number.size(); ++i) {
        ok = number[i] >= '0' && number[i] <= '9';
        n = n * 10 + (number[i] - '0');
      }
      // With 0 the INDEX lines that follow are skipped until another TRACK is accepted, which
      // needs a FILE before it.
      track = ok && n >= 1 && Upper(type, "AUDIO") && !file.empty() ? n : 0;
      indexed = false;
    } else if (Upper(key, "INDEX") && track && !indexed) {
      std::string number = Word(line, pos), time = Word(line, pos);
      uint64_t frames;
      // A malformed time leaves indexed false, so a later INDEX 01 of the same track can still
      // supply the start.
      if ((number == "01" || number == "1") && Msf(time, frames)) {
        tracks.push_back({track, file, frames});
        indexed = true;
      }
    }
  }
  return tracks;
}

}  // namespace kavrel::platform
