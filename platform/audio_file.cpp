// Sound files through libsndfile, converted to the output rate with
// libsamplerate's linear converter (the mixer's own choice) when their rate
// differs.
#include "platform/audio_file.h"

#include <samplerate.h>
#include "platform/sndfile_api.h"

#include <algorithm>
#include <vector>

#include "platform/audio.h"

namespace kavrel::platform {

namespace {
// Decodes a sound file to interleaved stereo floats by one of two routes that Open picks from the
// file's rate. At kOutputRate, Read copies frames from libsndfile straight into the caller's
// buffer. At another rate, Read asks libsamplerate for output, which pulls chunks back through
// Feed and ReadStereo. Impl holds the handles, the buffers and the end flag that the routes share,
// and Seek resets them together.
constexpr long kChunk = 1024;  // frames read from the file at a time
}

struct AudioFileReader::Impl {
  SNDFILE* file = nullptr;
  int channels = 0;
  SRC_STATE* resampler = nullptr;
  std::vector<float> raw, stereo;
  bool ended = false;

  ~Impl() {
    if (resampler) src_delete(resampler);
    if (file) sf_close(file);
  }
  // The next chunk of the file as stereo; 0 frames at its end.
  long ReadStereo(float** out) {
    raw.resize(static_cast<size_t>(kChunk) * channels);
    // Once the end is seen the file is left alone, so repeated pulls by the resampler keep getting
    // 0 frames until Seek clears the flag.
    sf_count_t got = ended ? 0 : sf_readf_float(file, raw.data(), kChunk);
    if (got <= 0) {
      ended = true;
      got = 0;
    }
    stereo.resize(static_cast<size_t>(kChunk) * 2);
    for (sf_count_t i = 0; i < got; ++i) {
      const float* f = raw.data() + i * channels;
      stereo[2 * i] = f[0];
      stereo[2 * i + 1] = channels > 1 ? f[1] : f[0];
    }
    *out = stereo.data();
    return static_cast<long>(got);
  }
};

namespace {
long Feed(void* data, float** out) { return static_cast<AudioFileReader::Impl*>(data)->ReadStereo(out); }
}  // namespace

std::unique_ptr<AudioFileReader> AudioFileReader::Open(const std::string& path) {
  if (!sndfile_api::Load()) return nullptr;
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return nullptr;
  // The channel count sizes the read buffers, the rate is a divisor in Read, and a negative frame
  // count would turn huge when cast to unsigned.
  if (info.channels < 1 || info.samplerate < 1 || info.samplerate > 1000000 || info.frames < 0) {
    sf_close(file);
    return nullptr;
  }
  std::unique_ptr<AudioFileReader> r(new AudioFileReader);
  r->impl_ = std::make_unique<Impl>();
  r->impl_->file = file;
  r->impl_->channels = info.channels;
  r->rate_ = static_cast<uint32_t>(info.samplerate);
  r->frames_ = static_cast<uint64_t>(info.frames);
  if (r->rate_ != kOutputRate) {
    int error = 0;
    // The resampler keeps this Impl pointer for its callback, so Impl lives on the heap at a fixed
    // address. It works on 2 channels because ReadStereo has already reduced the file to stereo.
    r->impl_->resampler = src_callback_new(Feed, SRC_LINEAR, 2, &error, r->impl_.get());
    if (!r->impl_->resampler) return nullptr;
  }
  return r;
}

AudioFileReader::~AudioFileReader() = default;

bool AudioFileReader::Seek(uint64_t frame) {
  frame = std::min(frame, frames_);
  impl_->ended = false;
  // Drops input still held from the old place, which would otherwise sound first after the move.
  if (impl_->resampler) src_reset(impl_->resampler);
  return sf_seek(impl_->file, static_cast<sf_count_t>(frame), SEEK_SET) >= 0;
}

uint32_t AudioFileReader::Read(float* out, uint32_t frames) {
  if (!impl_->resampler) {
    uint32_t done = 0;
    while (done < frames) {
      // Straight through: read into the output in chunks.
      long want = std::min<long>(kChunk, frames - done);
      impl_->raw.resize(static_cast<size_t>(want) * impl_->channels);
      sf_count_t got = impl_->ended ? 0 : sf_readf_float(impl_->file, impl_->raw.data(), want);
      if (got <= 0) break;
      for (sf_count_t i = 0; i < got; ++i) {
        const float* f = impl_->raw.data() + i * impl_->channels;
        out[2 * (done + i)] = f[0];
        out[2 * (done + i) + 1] = impl_->channels > 1 ? f[1] : f[0];
      }
      done += static_cast<uint32_t>(got);
      if (got < want) break;
    }
    return done;
  }
  // The ratio is output over input: a 22050 Hz file gives 44100 / 22050 = 2 output frames for one
  // of its own.
  long got = src_callback_read(impl_->resampler, double{kOutputRate} / rate_, frames, out);
  return got > 0 ? static_cast<uint32_t>(got) : 0;
}

}  // namespace kavrel::platform
