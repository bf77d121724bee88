// Fuzz target for the movie opening path: the container and codec probing of
// the video decoder on a file image in memory, then decoding every frame it
// found (forward, and one jump back, which seeks) and converting each to
// 8-bit pixels, whole and kept up to date by the change map (the two must
// agree), and touching the sound track.  A crash, a hang or a read out
// of bounds is a finding; refusing the file is the expected answer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/video_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using kavrel::platform::NearestColourTable;
  using kavrel::platform::PaletteEntry;
  using kavrel::platform::VideoDecoder;
  static const NearestColourTable table = [] {
    PaletteEntry palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
    return NearestColourTable(palette);
  }();
  std::string error;
  auto d = VideoDecoder::OpenMemory(std::span<const uint8_t>(data, size), &error);
  if (!d) return 0;
  const int w = d->Width(), h = d->Height();
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h);
  const int32_t frames = std::min<int32_t>(d->FrameCount(), 64);
  for (int32_t n = 0; n < frames; ++n) {
    if (!d->DecodeFrame(n)) continue;
    d->ConvertTo8(pixels.data(), w, w, h, table);
    // The kept picture, converted only where frames wrote, must be the
    // whole conversion: a block the change map missed is a finding.
    const uint8_t* kept = d->Picture8(w, h, table);
    if (!kept || std::memcmp(kept, pixels.data(), pixels.size()) != 0) std::abort();
  }
  if (frames > 1 && d->DecodeFrame(frames / 2 - 1)) d->ConvertTo8(pixels.data(), w / 2 + 1, w / 2 + 1, h / 2 + 1, table);
  int64_t sum = 0;
  for (int16_t s : d->Sound()) sum += s;
  static volatile int64_t sink;
  sink = sum;
  return 0;
}
