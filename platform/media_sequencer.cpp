// The sequencer media device: a standard MIDI file played by FluidSynth into
// a mixer stream.  The synthesiser is one for the process (loading a General
// MIDI soundfont takes long), made on the first play and shared: the
// sequencer that plays last owns it, and one that was playing is aborted.
// Rendering goes in blocks of 64 frames (FluidSynth's own block), and the
// events due by a block's first frame are sent before it, so the output
// does not depend on how the mixer slices its calls.
#include "platform/fluidsynth_api.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/audio.h"
#include "platform/media_device_backend.h"
#include "platform/midi_file.h"
#include "platform/platform.h"

namespace kavrel::platform {

namespace {

constexpr uint32_t kBlock = 64;
// MIDI files are small; a larger one is not a song.
constexpr size_t kMaxFileBytes = 16u << 20;

class SequencerDevice;

// The process's synthesiser (guarded by the mixer lock).
struct Synth {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  std::string font;  // the soundfont it has loaded
  SequencerDevice* owner = nullptr;
  uint64_t builds = 0;
};

Synth& TheSynth() {
  static Synth s;
  return s;
}

void Quiet(int, const char*, void*) {}

// The synthesiser with the soundfont that SoundFontPath names, or null when
// there is none or it does not load.
fluid_synth_t* SynthFor(const std::string& font) {
  Synth& s = TheSynth();
  if (font.empty() || !fluidsynth_api::Load()) return nullptr;
  if (s.synth && s.font == font) return s.synth;
  if (s.synth) delete_fluid_synth(s.synth);
  s.synth = nullptr;
  s.font.clear();
  if (!s.settings) {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, Quiet, nullptr);
    s.settings = new_fluid_settings();
    if (!s.settings) return nullptr;
    fluid_settings_setnum(s.settings, "synth.sample-rate", kOutputRate);
    // Reverb and chorus off, one thread: the output is the same on every run.
    fluid_settings_setint(s.settings, "synth.reverb.active", 0);
    fluid_settings_setint(s.settings, "synth.chorus.active", 0);
    fluid_settings_setint(s.settings, "synth.cpu-cores", 1);
  }
  fluid_synth_t* synth = new_fluid_synth(s.settings);
  if (!synth) return nullptr;
  ++s.builds;
  if (fluid_synth_sfload(synth, font.c_str(), 1) == FLUID_FAILED) {
    delete_fluid_synth(synth);
    return nullptr;
  }
  s.synth = synth;
  s.font = font;
  return synth;
}

void Send(fluid_synth_t* synth, const MidiEvent& e, bool notes) {
  const int ch = e.status & 0x0F;
  switch (e.status & 0xF0) {
    case 0x80: if (notes) fluid_synth_noteoff(synth, ch, e.data1); break;
    case 0x90:
      if (!notes) break;
      if (e.data2) fluid_synth_noteon(synth, ch, e.data1, e.data2);
      else fluid_synth_noteoff(synth, ch, e.data1);
      break;
    case 0xA0: fluid_synth_key_pressure(synth, ch, e.data1, e.data2); break;
    case 0xB0: fluid_synth_cc(synth, ch, e.data1, e.data2); break;
    case 0xC0: fluid_synth_program_change(synth, ch, e.data1); break;
    case 0xD0: fluid_synth_channel_pressure(synth, ch, e.data1); break;
    case 0xE0: fluid_synth_pitch_bend(synth, ch, e.data1 | e.data2 << 7); break;
  }
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, size_t limit) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0 && bytes.size() <= limit)
    bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(f);
  return bytes.size() <= limit;
}

// Blocks rendered at most while the last voices die away after they were
// switched off (about 23 ms of sound).
constexpr int kSilenceBlocks = 16;

bool BlockSilent(const float* block) {
  return std::all_of(block, block + kBlock * 2, [](float v) { return v == 0.0f; });
}

// The synthesiser with every voice gone and the channels at their
// defaults.  Notes off and sounds off on every channel take the voices off
// when the next block is rendered; the reset comes after that block,
// because a reset sent with them leaves the voices sounding on in their
// release (FluidSynth 2.3).  Only a synthesiser that still has voices after
// kSilenceBlocks is made anew, which reloads the soundfont.
fluid_synth_t* Silence(fluid_synth_t* synth) {
  for (int ch = 0; ch < fluid_synth_count_midi_channels(synth); ++ch) {
    fluid_synth_all_notes_off(synth, ch);
    fluid_synth_all_sounds_off(synth, ch);
  }
  float scratch[kBlock * 2];
  fluid_synth_write_float(synth, kBlock, scratch, 0, 2, scratch, 1, 2);
  fluid_synth_system_reset(synth);
  for (int i = 0; i < kSilenceBlocks; ++i) {
    fluid_synth_write_float(synth, kBlock, scratch, 0, 2, scratch, 1, 2);
    if (fluid_synth_get_active_voice_count(synth) == 0 && BlockSilent(scratch)) return synth;
  }
  Synth& s = TheSynth();
  const std::string font = s.font;
  delete_fluid_synth(s.synth);
  s.synth = nullptr;
  s.font.clear();
  return SynthFor(font);
}

uint64_t UsToFrame(uint64_t us) { return us * kOutputRate / 1000000; }

class SequencerDevice : public MediaDevice {
 public:
  MidiSong song;
  std::vector<uint64_t> eventFrames;
  uint64_t lengthFrames = 0;
  size_t next = 0;          // the next event to send
  uint64_t cursor = 0;      // song frame of the next frame to put out
  uint64_t blockStart = 0;  // song frame of the first frame in `block`
  bool blockValid = false;
  uint64_t end = 0;  // the play ends at this song frame
  float block[kBlock * 2] = {};
  fluid_synth_t* synth = nullptr;  // while this device owns the synthesiser
  std::unique_ptr<AudioStream> stream;

  ~SequencerDevice() override { Release(); }

  void Release() {
    if (TheSynth().owner == this) {
      if (synth) fluid_synth_all_notes_off(synth, -1);
      TheSynth().owner = nullptr;
    }
    synth = nullptr;
  }

  uint32_t Fill(float* out, uint32_t n) {
    if (!synth || TheSynth().owner != this) return 0;
    uint32_t done = 0;
    while (done < n && cursor < end) {
      if (!blockValid || cursor >= blockStart + kBlock) {
        blockStart = cursor;
        while (next < song.events.size() && eventFrames[next] <= blockStart) Send(synth, song.events[next++], true);
        fluid_synth_write_float(synth, kBlock, block, 0, 2, block, 1, 2);
        blockValid = true;
      }
      const uint64_t at = cursor - blockStart;
      const uint32_t take = static_cast<uint32_t>(std::min<uint64_t>({kBlock - at, n - done, end - cursor}));
      std::copy_n(block + at * 2, take * 2, out + size_t{done} * 2);
      cursor += take;
      done += take;
    }
    if (done < n) {
      fluid_synth_all_notes_off(synth, -1);
      Complete();
    }
    return done;
  }

  // Makes the song stand at frame `at`: the synthesiser reset and the
  // controller and program changes before it sent (notes are not chased).
  void Locate(uint64_t at) {
    synth = Silence(synth);
    if (!synth) {
      TheSynth().owner = nullptr;
      return;
    }
    next = 0;
    while (next < song.events.size() && eventFrames[next] < at) Send(synth, song.events[next++], false);
    cursor = at;
    blockValid = false;
  }

  uint32_t Claim() {
    Synth& s = TheSynth();
    if (s.owner == this && synth) return kMciOk;
    fluid_synth_t* got = SynthFor(SoundFontPath());
    if (!got) return kMciErrNoMidiDevice;
    if (s.owner && s.owner != this) {
      s.owner->stream->Stop();
      s.owner->Abort();
      s.owner->synth = nullptr;
    }
    s.owner = this;
    synth = got;
    Locate(cursor);
    return synth ? kMciOk : kMciErrNoMidiDevice;
  }

  uint32_t Command(uint32_t command, uint32_t flags, MediaParams& p) override {
    switch (command) {
      case kMciPlay: {
        const bool wasPlaying = stream->Playing();
        uint64_t from = flags & kMciFrom ? MsToFrame(p.from) : cursor;
        uint64_t to = flags & kMciTo ? MsToFrame(p.to) : lengthFrames;
        if (from > lengthFrames || to > lengthFrames || ((flags & kMciTo) && to < from)) return kMciErrOutOfRange;
        if (from >= lengthFrames) from = 0;  // a play at the end starts again
        if (uint32_t r = Claim(); r != kMciOk) return r;
        if (wasPlaying) Abort();
        if ((flags & kMciFrom) || from != cursor) Locate(from);
        if (!synth) return kMciErrNoMidiDevice;
        end = to;
        BeginNotify(flags, p.notifyWindow);
        stream->Start();
        return kMciOk;
      }
      case kMciStop:
      case kMciPause:
        stream->Stop();
        if (synth) fluid_synth_all_notes_off(synth, -1);
        Abort();
        return kMciOk;
      case kMciSeek:
        stream->Stop();
        Abort();
        cursor = std::min(MsToFrame(p.to), lengthFrames);
        if (synth) Locate(cursor);
        return kMciOk;
      case kMciResume:
        if (synth && cursor < end) stream->Start();
        return kMciOk;
      case kMciSet:
        if ((flags & kMciSetTimeFormat) && p.timeFormat != kMciFormatMilliseconds) return kMciErrBadTimeFormat;
        return kMciOk;
      case kMciStatus:
        if (!(flags & kMciStatusItem)) return kMciErrMissingParameter;
        if (p.item == kMciSeqStatusPort) {
          if (SoundFontPath().empty()) return kMciErrNoMidiDevice;
          p.value = kMidiMapper;
          return kMciOk;
        }
        return OneTrackStatus(p.item, lengthFrames, cursor, stream->Playing(), p.value);
      default: return kMciErrUnrecognizedCommand;
    }
  }
  bool Playing() override { return stream->Playing(); }
  void Shutdown() override {
    stream.reset();
    Release();
  }
};

}  // namespace

uint64_t SynthesiserBuilds() {
  auto lock = LockAudio();
  return TheSynth().builds;
}

std::unique_ptr<MediaDevice> OpenSequencerDevice(uint32_t flags, const MediaParams& params, uint32_t* error) {
  if (!(flags & kMciOpenElement) || params.element.empty()) {
    *error = kMciErrMissingParameter;
    return nullptr;
  }
  std::vector<uint8_t> bytes;
  std::string path = ResolvePath(params.element.c_str());
  if (!FileReadable(path)) {
    *error = kMciErrFileNotFound;
    return nullptr;
  }
  if (!ReadWholeFile(path, bytes, kMaxFileBytes)) {
    *error = kMciErrInvalidFile;
    return nullptr;
  }
  auto song = ReadMidiFile(bytes.data(), bytes.size(), nullptr);
  if (!song) {
    *error = kMciErrInvalidFile;
    return nullptr;
  }
  auto d = std::make_unique<SequencerDevice>();
  d->song = std::move(*song);
  d->eventFrames.reserve(d->song.events.size());
  for (const MidiEvent& e : d->song.events) d->eventFrames.push_back(UsToFrame(e.microseconds));
  d->lengthFrames = UsToFrame(d->song.lengthMicroseconds);
  d->end = d->lengthFrames;
  SequencerDevice* raw = d.get();
  d->stream = std::make_unique<AudioStream>([raw](float* out, uint32_t n) { return raw->Fill(out, n); });
  return d;
}

}  // namespace kavrel::platform
