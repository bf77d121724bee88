// The CD-audio media device over a "disc" in a folder: track files
// track01.wav, track02.flac, ... or a cue sheet with its image (see
// media_device.h).  The disc is laid out as on a CD: tracks end to end,
// positions in CD frames of 1/75 s (588 output frames), played by streaming
// the track files through a mixer stream at the CD line's volume.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_file.h"
#include "platform/cue_sheet.h"
#include "platform/media_device_backend.h"
#include "platform/platform.h"

namespace kavrel::platform {

namespace {

constexpr uint64_t kFrameSamples = kOutputRate / 75;  // output frames in one CD frame
constexpr size_t kMaxCueBytes = 1u << 20;
const char* const kTrackExtensions[] = {"wav", "flac", "ogg", "mp3"};

struct DiscTrack {
  std::string path;
  uint64_t fileStart = 0;  // first frame in the file (its own rate)
  uint64_t fileFrames = 0; // frames of the file that belong to the track
  uint32_t rate = 0;
  bool readable = false;
  uint64_t start = 0, frames = 0;  // on the disc, in output frames (whole CD frames)
};

std::string Extension(const std::string& name) {
  size_t dot = name.rfind('.');
  std::string e = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  for (char& c : e) c = static_cast<char>(c | 0x20);
  return e;
}

// The track files of a folder: track01.* up to the first missing number.
std::vector<DiscTrack> TrackFiles(const std::string& folder) {
  std::vector<DiscTrack> tracks;
  for (int n = 1; n <= 99; ++n) {
    char pattern[32];
    std::snprintf(pattern, sizeof pattern, "/track%02d.*", n);
    std::string found;
    for (const FoundFile& f : FindFiles((folder + pattern).c_str())) {
      std::string e = Extension(f.name);
      for (const char* want : kTrackExtensions)
        if (e == want && found.empty()) found = folder + "/" + f.name;
    }
    if (found.empty()) break;
    DiscTrack t;
    t.path = found;
    if (auto r = AudioFileReader::Open(found)) {
      t.readable = true;
      t.rate = r->Rate();
      t.fileFrames = r->Frames();
    }
    tracks.push_back(t);
  }
  return tracks;
}

// The tracks of the first cue sheet in the folder.
std::vector<DiscTrack> CueTracks(const std::string& folder) {
  std::vector<DiscTrack> tracks;
  for (const FoundFile& f : FindFiles((folder + "/*.cue").c_str())) {
    std::FILE* file = std::fopen((folder + "/" + f.name).c_str(), "rb");
    if (!file) continue;
    std::vector<char> text(kMaxCueBytes);
    size_t got = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    std::vector<CueTrack> sheet = ReadCueSheet(text.data(), got);
    for (size_t i = 0; i < sheet.size(); ++i) {
      DiscTrack t;
      t.path = ResolvePath((folder + "/" + sheet[i].file).c_str());
      auto r = AudioFileReader::Open(t.path);
      if (r) {
        t.rate = r->Rate();
        t.fileStart = std::min<uint64_t>(sheet[i].startFrame * t.rate / 75, r->Frames());
        uint64_t stop = r->Frames();
        if (i + 1 < sheet.size() && sheet[i + 1].file == sheet[i].file)
          stop = std::clamp<uint64_t>(sheet[i + 1].startFrame * t.rate / 75, t.fileStart, r->Frames());
        t.fileFrames = stop - t.fileStart;
        t.readable = true;
      }
      tracks.push_back(t);
    }
    if (!tracks.empty()) break;
  }
  return tracks;
}

std::vector<DiscTrack> LoadDisc(const std::string& folder) {
  if (folder.empty()) return {};
  std::vector<DiscTrack> tracks = TrackFiles(folder);
  if (tracks.empty()) tracks = CueTracks(folder);
  uint64_t at = 0;
  for (DiscTrack& t : tracks) {
    t.start = at;
    t.frames = t.readable && t.rate ? t.fileFrames * kOutputRate / t.rate / kFrameSamples * kFrameSamples : 0;
    at += t.frames;
  }
  return tracks;
}

uint32_t Msf(uint64_t frames) {
  const uint64_t cd = frames / kFrameSamples;
  const uint64_t m = std::min<uint64_t>(cd / (75 * 60), 255);
  return static_cast<uint32_t>(m | (cd / 75 % 60) << 8 | (cd % 75) << 16);
}

uint64_t FromMsf(uint32_t msf) {
  return ((uint64_t{msf & 0xFF} * 60 + (msf >> 8 & 0xFF)) * 75 + (msf >> 16 & 0xFF)) * kFrameSamples;
}

class CdAudioDevice : public MediaDevice {
 public:
  std::vector<DiscTrack> disc;
  uint32_t timeFormat = kMciFormatMsf;
  uint64_t cursor = 0, end = 0;  // disc positions in output frames
  size_t readerTrack = SIZE_MAX; // the track `reader` reads
  std::unique_ptr<AudioFileReader> reader;
  std::unique_ptr<AudioStream> stream;

  uint64_t DiscFrames() const { return disc.empty() ? 0 : disc.back().start + disc.back().frames; }

  size_t TrackAt(uint64_t at) const {
    for (size_t i = 0; i < disc.size(); ++i)
      if (at < disc[i].start + disc[i].frames) return i;
    return disc.empty() ? 0 : disc.size() - 1;
  }

  // The track's reader at disc position at (null for an unreadable track).
  void OpenReader(size_t track, uint64_t at) {
    readerTrack = track;
    reader = disc[track].readable ? AudioFileReader::Open(disc[track].path) : nullptr;
    if (reader)
      reader->Seek(disc[track].fileStart + (at - disc[track].start) * disc[track].rate / kOutputRate);
  }

  uint32_t Fill(float* out, uint32_t n) {
    uint32_t done = 0;
    while (done < n && cursor < end) {
      const size_t t = TrackAt(cursor);
      if (t != readerTrack) OpenReader(t, cursor);
      const uint64_t trackEnd = std::min(end, disc[t].start + disc[t].frames);
      const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(n - done, trackEnd - cursor));
      uint32_t got = reader ? reader->Read(out + size_t{done} * 2, want) : 0;
      // A short or unreadable file plays silence for the rest of its track.
      std::fill(out + size_t{done + got} * 2, out + size_t{done + want} * 2, 0.0f);
      done += want;
      cursor += want;
    }
    if (done < n) Complete();
    return done;
  }

  // A position of the time format on the disc; false when outside it.
  bool ToDisc(uint32_t value, uint64_t& at) const {
    if (timeFormat == kMciFormatTmsf) {
      const uint32_t track = value & 0xFF;
      if (track < 1 || track > disc.size()) return false;
      at = disc[track - 1].start + FromMsf(value >> 8);
      return at <= disc[track - 1].start + disc[track - 1].frames;
    }
    if (timeFormat == kMciFormatMsf) at = FromMsf(value);
    else at = uint64_t{value} * kOutputRate / 1000;
    return at <= DiscFrames();
  }

  uint32_t FromDisc(uint64_t at) const {
    if (timeFormat == kMciFormatTmsf) {
      if (disc.empty()) return 0;
      const size_t t = TrackAt(at);
      return static_cast<uint32_t>(t + 1) | Msf(at - disc[t].start) << 8;
    }
    if (timeFormat == kMciFormatMsf) return Msf(at);
    return static_cast<uint32_t>(at * 1000 / kOutputRate);
  }

  // A length in the time format (tracks' lengths are MSF in TMSF).
  uint32_t Length(uint64_t frames) const {
    return timeFormat == kMciFormatMilliseconds ? static_cast<uint32_t>(frames * 1000 / kOutputRate) : Msf(frames);
  }

  uint32_t Command(uint32_t command, uint32_t flags, MediaParams& p) override {
    switch (command) {
      case kMciPlay: {
        if (disc.empty()) disc = LoadDisc(CdDriveFolder());
        if (disc.empty()) return kMciErrDeviceNotReady;
        uint64_t from = cursor, to = DiscFrames();
        if ((flags & kMciFrom) && !ToDisc(p.from, from)) return kMciErrOutOfRange;
        if ((flags & kMciTo) && !ToDisc(p.to, to)) return kMciErrOutOfRange;
        if (flags & kMciTo) to = std::min(to + kFrameSamples, DiscFrames());  // the end frame is played
        if (to < from) return kMciErrOutOfRange;
        const size_t first = (flags & kMciFrom) && timeFormat == kMciFormatTmsf ? (p.from & 0xFF) - 1 : TrackAt(from);
        if (!disc[first].readable) return kMciErrHardware;
        if (stream->Playing()) Abort();
        cursor = from;
        end = to;
        readerTrack = SIZE_MAX;
        float l, r;
        CdLineGains(l, r);
        stream->SetGain(l, r);
        BeginNotify(flags, p.notifyWindow);
        stream->Start();
        return kMciOk;
      }
      case kMciStop:
      case kMciPause:
        stream->Stop();
        Abort();
        return kMciOk;
      case kMciResume:
        if (cursor < end) stream->Start();
        return kMciOk;
      case kMciSeek: {
        stream->Stop();
        Abort();
        uint64_t at = 0;
        if ((flags & kMciTo) && !ToDisc(p.to, at)) return kMciErrOutOfRange;
        cursor = at;
        readerTrack = SIZE_MAX;
        return kMciOk;
      }
      case kMciSet:
        if (flags & kMciSetTimeFormat) {
          if (p.timeFormat != kMciFormatMilliseconds && p.timeFormat != kMciFormatMsf && p.timeFormat != kMciFormatTmsf)
            return kMciErrBadTimeFormat;
          timeFormat = p.timeFormat;
        }
        return kMciOk;
      case kMciStatus: return Status(flags, p);
      default: return kMciErrUnrecognizedCommand;
    }
  }

  uint32_t Status(uint32_t flags, MediaParams& p) {
    if (!(flags & kMciStatusItem)) return kMciErrMissingParameter;
    const bool playing = stream->Playing();
    if (!playing) disc = LoadDisc(CdDriveFolder());  // the disc may have changed
    switch (p.item) {
      case kMciStatusMediaPresent: p.value = disc.empty() ? 0 : 1; return kMciOk;
      case kMciStatusReady: p.value = 1; return kMciOk;
      case kMciStatusMode:
        p.value = disc.empty() ? kMciModeOpen : playing ? kMciModePlay : kMciModeStop;
        return kMciOk;
      case kMciStatusTimeFormat: p.value = timeFormat; return kMciOk;
      default: break;
    }
    if (disc.empty()) return kMciErrDeviceNotReady;
    switch (p.item) {
      case kMciStatusNumberOfTracks: p.value = static_cast<uint32_t>(disc.size()); return kMciOk;
      case kMciStatusCurrentTrack: p.value = static_cast<uint32_t>(TrackAt(cursor) + 1); return kMciOk;
      case kMciStatusPosition: p.value = FromDisc(std::min(cursor, DiscFrames())); return kMciOk;
      case kMciStatusLength:
        if (!(flags & kMciTrack)) {
          p.value = Length(DiscFrames());
          return kMciOk;
        }
        if (p.track < 1 || p.track > disc.size()) return kMciErrOutOfRange;
        if (!disc[p.track - 1].readable) return kMciErrHardware;
        p.value = Length(disc[p.track - 1].frames);
        return kMciOk;
      default: return kMciErrUnsupportedFunction;
    }
  }

  bool Playing() override { return stream->Playing(); }
  void Shutdown() override { stream.reset(); }
};

}  // namespace

std::unique_ptr<MediaDevice> OpenCdAudioDevice(uint32_t, const MediaParams&, uint32_t* error) {
  // The drive opens with or without a disc in it; only a machine without a
  // drive has no device.
  std::string folder = CdDriveFolder();
  if (folder.empty()) {
    *error = kMciErrInvalidDeviceName;
    return nullptr;
  }
  auto d = std::make_unique<CdAudioDevice>();
  d->disc = LoadDisc(folder);
  CdAudioDevice* raw = d.get();
  d->stream = std::make_unique<AudioStream>([raw](float* out, uint32_t n) { return raw->Fill(out, n); });
  return d;
}

}  // namespace kavrel::platform
