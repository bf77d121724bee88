// Decoding compressed wave data: the format record and the samples are put
// back together as a RIFF WAVE image in memory for the platform's codec.
#include "media/wave_decode.h"

#include <algorithm>
#include <cstring>

#include "platform/wave_codec.h"

namespace kavrel::media {

namespace {

// Decoding stops here: more than any application's sound.
constexpr int64_t kMaxDecodedFrames = int64_t{1} << 24;

// Appends x low byte first, the order RIFF sizes use: 0x01020304 goes in as 04 03 02 01.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void PutId(std::vector<uint8_t>& v, const char* id) { v.insert(v.end(), id, id + 4); }

// On false, samples is untouched, but format may already hold the rejected values.
bool Decode(const Sound& sound, platform::PcmFormat& format, std::vector<uint8_t>& samples) {
  const KavrelWaveFormat& f = *sound.format;
  struct {
    std::vector<uint8_t> bytes;
  } im;
  const uint32_t fmtSize = kWaveFormatSize + f.extraSize;
  PutId(im.bytes, "RIFF");
  // Counts everything after this size field: with fmtSize 50 and 1000 sample bytes, 4 + 8 + 50 + 0
  // + 8 + 1000 = 1070.
  Put32(im.bytes, 4 + 8 + fmtSize + (fmtSize & 1) + 8 + sound.sampleBytes);
  PutId(im.bytes, "WAVE");
  PutId(im.bytes, "fmt ");
  Put32(im.bytes, fmtSize);
  const auto* record = reinterpret_cast<const uint8_t*>(sound.format.get());
  im.bytes.insert(im.bytes.end(), record, record + fmtSize);
  // RIFF chunks start at even offsets; the pad byte is counted in the RIFF size but not in
  // fmtSize.
  if (fmtSize & 1) im.bytes.push_back(0);
  PutId(im.bytes, "data");
  Put32(im.bytes, sound.sampleBytes);
  im.bytes.insert(im.bytes.end(), sound.samples.get(), sound.samples.get() + sound.sampleBytes);

  platform::DecodedWave decoded;
  if (!platform::DecodeWaveImage(im.bytes.data(), im.bytes.size(), kMaxDecodedFrames, decoded)) return false;
  // The result is labelled with the record's channels and rate, so a decoder that reports others
  // would play at the wrong speed or layout.
  if (decoded.channels != f.channels || decoded.rate != f.samplesPerSec) return false;
  format = {f.channels, f.samplesPerSec, 16};
  if (!platform::IsMixable(format)) return false;
  samples.resize(decoded.samples.size() * 2);
  for (size_t i = 0; i < decoded.samples.size(); ++i) {
    // Low byte first: the sample -2 is 0xFFFE and is stored as FE FF.
    samples[2 * i] = static_cast<uint8_t>(decoded.samples[i]);
    samples[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(decoded.samples[i]) >> 8);
  }
  return true;
}

}  // namespace

bool DecodeForMixer(const Sound& sound, platform::PcmFormat& format, std::vector<uint8_t>& samples) {
  if (!sound.format || !sound.samples) return false;
  const KavrelWaveFormat& f = *sound.format;
  if (f.formatTag != kFormatPcm) return Decode(sound, format, samples);
  format = {f.channels, f.samplesPerSec, f.bitsPerSample};
  // Must come before the division below: a format without channels would give a block of 0.
  if (!platform::IsMixable(format)) return false;
  const uint32_t block = format.BlockAlign();
  // For 16-bit stereo the block is 4, so 1003 bytes become 250 * 4 = 1000; less than one frame
  // gives 0 and fails.
  const uint32_t bytes = sound.sampleBytes / block * block;
  if (bytes == 0) return false;
  samples.assign(sound.samples.get(), sound.samples.get() + bytes);
  return true;
}

}  // namespace kavrel::media
