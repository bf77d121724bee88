// Wave decoding through libsndfile, reading the image through its virtual I/O.
#include "platform/wave_codec.h"

#include "platform/sndfile_api.h"

#include <algorithm>
#include <cstring>

namespace kavrel::platform {

namespace {

struct Image {
  const uint8_t* bytes;
  sf_count_t size;
  sf_count_t at;
};

sf_count_t Length(void* user) { return static_cast<Image*>(user)->size; }
sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  Image& im = *static_cast<Image*>(user);
  sf_count_t base = whence == SEEK_CUR ? im.at : whence == SEEK_END ? im.size : 0;
  im.at = std::clamp<sf_count_t>(base + offset, 0, im.size);
  return im.at;
}
sf_count_t Read(void* out, sf_count_t count, void* user) {
  Image& im = *static_cast<Image*>(user);
  sf_count_t n = std::clamp<sf_count_t>(im.size - im.at, 0, count);
  std::memcpy(out, im.bytes + im.at, static_cast<size_t>(n));
  im.at += n;
  return n;
}
sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
sf_count_t Tell(void* user) { return static_cast<Image*>(user)->at; }

}  // namespace

bool DecodeWaveImage(const uint8_t* image, size_t size, int64_t maxFrames, DecodedWave& out) {
  if (!sndfile_api::Load()) return false;
  Image im{image, static_cast<sf_count_t>(size), 0};
  SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
  SF_INFO info{};
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &im);
  if (!file) return false;
  bool ok = info.channels > 0 && info.samplerate > 0 && info.frames > 0 && info.frames <= maxFrames;
  if (ok) {
    out.channels = static_cast<uint16_t>(info.channels);
    out.rate = static_cast<uint32_t>(info.samplerate);
    out.samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    sf_count_t got = sf_readf_short(file, out.samples.data(), info.frames);
    ok = got > 0;
    if (ok) out.samples.resize(static_cast<size_t>(got) * static_cast<size_t>(info.channels));
  }
  sf_close(file);
  return ok;
}

}  // namespace kavrel::platform
