// The wave-audio media device: a whole sound file decoded when it opens and
// played from memory through a mixer stream; times in milliseconds.
#include <algorithm>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_file.h"
#include "platform/media_device_backend.h"
#include "platform/platform.h"

namespace kavrel::platform {

namespace {

// Longer files are cut: twenty minutes is more than any sample.
constexpr uint64_t kMaxFrames = uint64_t{kOutputRate} * 60 * 20;


class WaveAudioDevice : public MediaDevice {
 public:
  std::vector<float> samples;  // 44100 Hz stereo
  uint64_t frames = 0, position = 0, end = 0;
  std::unique_ptr<AudioStream> stream;

  uint32_t Fill(float* out, uint32_t n) {
    const uint64_t take = std::min<uint64_t>(n, end > position ? end - position : 0);
    std::copy_n(samples.data() + position * 2, take * 2, out);
    position += take;
    if (take < n) Complete();
    return static_cast<uint32_t>(take);
  }

  uint32_t Command(uint32_t command, uint32_t flags, MediaParams& p) override {
    switch (command) {
      case kMciPlay: {
        uint64_t from = flags & kMciFrom ? MsToFrame(p.from) : position;
        uint64_t to = flags & kMciTo ? MsToFrame(p.to) : frames;
        if (from > frames || to > frames || ((flags & kMciTo) && to < from)) return kMciErrOutOfRange;
        if (stream->Playing()) Abort();  // a new play replaces the running one
        if (from >= frames) from = 0;    // a play at the end starts again
        position = from;
        end = to;
        BeginNotify(flags, p.notifyWindow);
        stream->Start();
        return kMciOk;
      }
      case kMciSeek:
        stream->Stop();
        Abort();
        position = std::min(MsToFrame(p.to), frames);
        return kMciOk;
      case kMciStop:
      case kMciPause:
        stream->Stop();
        Abort();
        return kMciOk;
      case kMciResume:
        if (position < end) stream->Start();
        return kMciOk;
      case kMciSet:
        if ((flags & kMciSetTimeFormat) && p.timeFormat != kMciFormatMilliseconds) return kMciErrBadTimeFormat;
        return kMciOk;
      case kMciStatus:
        if (!(flags & kMciStatusItem)) return kMciErrMissingParameter;
        return OneTrackStatus(p.item, frames, position, stream->Playing(), p.value);
      default: return kMciErrUnrecognizedCommand;
    }
  }
  bool Playing() override { return stream->Playing(); }
  void Shutdown() override { stream.reset(); }
};

}  // namespace

std::unique_ptr<MediaDevice> OpenWaveAudioDevice(uint32_t flags, const MediaParams& params, uint32_t* error) {
  if (!(flags & kMciOpenElement) || params.element.empty()) {
    *error = kMciErrMissingParameter;  // a wave device without a file is for recording, which we do not do
    return nullptr;
  }
  std::string path = ResolvePath(params.element.c_str());
  if (!FileReadable(path)) {
    *error = kMciErrFileNotFound;
    return nullptr;
  }
  auto reader = AudioFileReader::Open(path);
  if (!reader) {
    *error = kMciErrInvalidFile;
    return nullptr;
  }
  auto d = std::make_unique<WaveAudioDevice>();
  std::vector<float> chunk(4096 * 2);
  while (d->frames < kMaxFrames) {
    uint32_t got = reader->Read(chunk.data(), 4096);
    d->samples.insert(d->samples.end(), chunk.begin(), chunk.begin() + got * 2);
    d->frames += got;
    if (got < 4096) break;
  }
  d->end = d->frames;
  WaveAudioDevice* raw = d.get();
  d->stream = std::make_unique<AudioStream>([raw](float* out, uint32_t n) { return raw->Fill(out, n); });
  return d;
}

}  // namespace kavrel::platform
