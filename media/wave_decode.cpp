// Decoding compressed wave data through libsndfile: the format record and
// the samples are put back together as a RIFF WAVE image in memory, which
// libsndfile reads through its virtual I/O.
#include "media/wave_decode.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace kavrel::media {

namespace {

// Decoding stops here: more than any application's sound.
constexpr sf_count_t kMaxDecodedFrames = sf_count_t{1} << 24;

struct Image {
  std::vector<uint8_t> bytes;
  sf_count_t at = 0;
};

sf_count_t Length(void* user) { return static_cast<sf_count_t>(static_cast<Image*>(user)->bytes.size()); }
sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  Image& im = *static_cast<Image*>(user);
  sf_count_t base = whence == SEEK_CUR ? im.at : whence == SEEK_END ? Length(user) : 0;
  im.at = std::clamp<sf_count_t>(base + offset, 0, Length(user));
  return im.at;
}
sf_count_t Read(void* out, sf_count_t count, void* user) {
  Image& im = *static_cast<Image*>(user);
  sf_count_t n = std::clamp<sf_count_t>(Length(user) - im.at, 0, count);
  std::memcpy(out, im.bytes.data() + im.at, static_cast<size_t>(n));
  im.at += n;
  return n;
}
sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
sf_count_t Tell(void* user) { return static_cast<Image*>(user)->at; }

void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void PutId(std::vector<uint8_t>& v, const char* id) { v.insert(v.end(), id, id + 4); }

bool Decode(const Sound& sound, platform::PcmFormat& format, std::vector<uint8_t>& samples) {
  const KavrelWaveFormat& f = *sound.format;
  Image im;
  const uint32_t fmtSize = kWaveFormatSize + f.extraSize;
  PutId(im.bytes, "RIFF");
  Put32(im.bytes, 4 + 8 + fmtSize + (fmtSize & 1) + 8 + sound.sampleBytes);
  PutId(im.bytes, "WAVE");
  PutId(im.bytes, "fmt ");
  Put32(im.bytes, fmtSize);
  const auto* record = reinterpret_cast<const uint8_t*>(sound.format.get());
  im.bytes.insert(im.bytes.end(), record, record + fmtSize);
  if (fmtSize & 1) im.bytes.push_back(0);
  PutId(im.bytes, "data");
  Put32(im.bytes, sound.sampleBytes);
  im.bytes.insert(im.bytes.end(), sound.samples.get(), sound.samples.get() + sound.sampleBytes);

  SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
  SF_INFO info{};
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &im);
  if (!file) return false;
  bool ok = info.channels == f.channels && info.samplerate > 0 &&
            static_cast<uint32_t>(info.samplerate) == f.samplesPerSec && info.frames > 0 &&
            info.frames <= kMaxDecodedFrames;
  if (ok) {
    format = {f.channels, f.samplesPerSec, 16};
    ok = platform::IsMixable(format);
  }
  if (ok) {
    std::vector<short> pcm(static_cast<size_t>(info.frames) * info.channels);
    sf_count_t got = sf_readf_short(file, pcm.data(), info.frames);
    ok = got > 0;
    if (ok) {
      samples.resize(static_cast<size_t>(got) * info.channels * 2);
      for (size_t i = 0; i < samples.size() / 2; ++i) {
        samples[2 * i] = static_cast<uint8_t>(pcm[i]);
        samples[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(pcm[i]) >> 8);
      }
    }
  }
  sf_close(file);
  return ok;
}

}  // namespace

bool DecodeForMixer(const Sound& sound, platform::PcmFormat& format, std::vector<uint8_t>& samples) {
  if (!sound.format || !sound.samples) return false;
  const KavrelWaveFormat& f = *sound.format;
  if (f.formatTag != kFormatPcm) return Decode(sound, format, samples);
  format = {f.channels, f.samplesPerSec, f.bitsPerSample};
  if (!platform::IsMixable(format)) return false;
  const uint32_t block = format.BlockAlign();
  const uint32_t bytes = sound.sampleBytes / block * block;
  if (bytes == 0) return false;
  samples.assign(sound.samples.get(), sound.samples.get() + bytes);
  return true;
}

}  // namespace kavrel::media
