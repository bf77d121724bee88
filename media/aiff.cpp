// AIFF files: the reader that turns them into a PCM format record and
// little-endian samples, and AiffSave, which writes the system's own
// layout (COMM, then SSND holding nothing but the samples).
#include "media/aiff.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/platform.h"
#include "platform/riff.h"

namespace kavrel::media {

namespace {

using platform::RiffFile;

uint16_t GetBe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t GetBe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         static_cast<uint32_t>(p[3]);
}
void PutBe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void PutBe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Bytes one sample of that many bits takes.  0 bits, a broken record, is
// treated like 16.
unsigned SampleBytes(unsigned bitsPerSample) { return bitsPerSample == 0 ? 2 : (bitsPerSample + 7) / 8; }

// COMM content: channels (2), sample frames (4), bits (2), rate (10).
constexpr uint32_t kCommSize = 18;
// FORM header, COMM chunk and SSND header of the files written here.
constexpr uint32_t kAiffHeaderSize = 46;

}  // namespace

uint32_t DecodeExtendedRate(const uint8_t bytes[10]) {
  if (bytes[0] & 0x80) return 0;  // negative
  const int exponent = (bytes[0] & 0x7F) << 8 | bytes[1];
  uint64_t mantissa = 0;
  for (int i = 2; i < 10; ++i) mantissa = mantissa << 8 | bytes[i];
  if (exponent == 0x7FFF || mantissa == 0) return 0;
  // value = mantissa * 2^(exponent - 16383 - 63); below 2^32 the shift is
  // to the right by at least 32 bits.
  const int shift = 16383 + 63 - exponent;
  if (shift < 32) return 0;
  if (shift > 64) return 0;  // below one half: rounds to 0
  uint64_t whole = shift == 64 ? 0 : mantissa >> shift;
  const uint64_t half = (mantissa >> (shift - 1)) & 1;
  whole += half;
  if (whole == 0 || whole > 0xFFFFFFFFull) return 0;
  return static_cast<uint32_t>(whole);
}

void ConvertAiffSamples(const uint8_t* src, uint8_t* dst, size_t count, unsigned bitsPerSample) {
  const unsigned width = SampleBytes(bitsPerSample);
  if (width == 1) {
    for (size_t i = 0; i < count; ++i) dst[i] = static_cast<uint8_t>(src[i] ^ 0x80);
    return;
  }
  const size_t whole = count - count % width;
  if (width == 2) {
    for (size_t i = 0; i < whole; i += 2) {
      const uint8_t a = src[i], b = src[i + 1];
      dst[i] = b;
      dst[i + 1] = a;
    }
    if (dst != src && whole < count) dst[whole] = src[whole];
    return;
  }
  if (dst != src) std::memcpy(dst, src, count);
  for (size_t i = 0; i < whole; i += width) std::reverse(dst + i, dst + i + width);
}

int32_t ReadAiff(RiffFile& file, Sound& sound) {
  uint8_t head[12];
  if (file.Seek(0) != 0 || file.Read(head, sizeof head) != static_cast<int64_t>(sizeof head)) return kWaveNotWave;
  if (std::memcmp(head, "FORM", 4) != 0 || std::memcmp(head + 8, "AIFF", 4) != 0) return kWaveNotWave;
  const int64_t fileSize = file.Size();
  const int64_t formEnd = std::min<int64_t>(int64_t{GetBe32(head + 4)} + 8, fileSize);

  // Walk the chunks inside the FORM chunk until COMM and SSND are known.
  // Chunks are padded to an even size; the files written here have SSND
  // last, so the padding never matters for them.
  uint8_t comm[kCommSize];
  bool haveComm = false, haveSsnd = false;
  int64_t ssndStart = 0;
  uint32_t ssndSize = 0;
  for (int64_t at = 12; !(haveComm && haveSsnd) && at + 8 <= formEnd;) {
    uint8_t header[8];
    if (file.Seek(at) != at || file.Read(header, 8) != 8) break;
    const uint32_t size = GetBe32(header + 4);
    if (std::memcmp(header, "COMM", 4) == 0 && !haveComm) {
      if (size < kCommSize || file.Read(comm, kCommSize) != kCommSize) return kWaveNotWave;
      haveComm = true;
    } else if (std::memcmp(header, "SSND", 4) == 0 && !haveSsnd) {
      ssndStart = at + 8;
      ssndSize = size;
      haveSsnd = true;
    }
    at += 8 + int64_t{size} + (size & 1);
  }
  if (!haveComm || !haveSsnd) return kWaveNotWave;

  const uint16_t channels = GetBe16(comm);
  const uint32_t frames = GetBe32(comm + 2);
  const uint16_t bits = GetBe16(comm + 6);
  const uint32_t rate = DecodeExtendedRate(comm + 8);
  if (channels == 0 || bits == 0 || bits > 32 || rate == 0) return kWaveNotWave;
  const uint32_t blockAlign = channels * SampleBytes(bits);
  if (blockAlign > 0xFFFF) return kWaveNotWave;

  // Other programs start SSND with an offset and a block-size word, then the
  // offset's bytes, then exactly the samples COMM announces.  The system's
  // own files hold the samples alone, so their SSND size is the sample bytes
  // and never matches this.
  int64_t start = ssndStart;
  uint32_t count = ssndSize;
  const uint64_t announced = uint64_t{frames} * blockAlign;
  if (ssndSize >= 8) {
    uint8_t words[8];
    if (file.Seek(ssndStart) == ssndStart && file.Read(words, 8) == 8) {
      const uint32_t offset = GetBe32(words);
      if (uint64_t{ssndSize} == announced + 8 + offset) {
        start = ssndStart + 8 + offset;
        count = static_cast<uint32_t>(announced);
      }
    }
  }
  // The announced size is checked against the file before it is allocated.
  if (start + int64_t{count} > fileSize) return kWaveTruncated;

  Block<KavrelWaveFormat> format(static_cast<KavrelWaveFormat*>(base::Allocate(kWaveFormatSize)));
  Block<uint8_t> samples(static_cast<uint8_t*>(base::Allocate(count)));
  if (!format || !samples) return platform::kRiffOutOfMemory;
  if (file.Seek(start) != start || file.Read(samples.get(), count) != int64_t{count}) return kWaveTruncated;
  ConvertAiffSamples(samples.get(), samples.get(), count, bits);

  format->formatTag = kFormatPcm;
  format->channels = channels;
  format->samplesPerSec = rate;
  format->blockAlign = static_cast<uint16_t>(blockAlign);
  format->avgBytesPerSec = blockAlign * rate;
  format->bitsPerSample = bits;
  format->extraSize = 0;
  sound.format = std::move(format);
  sound.samples = std::move(samples);
  sound.sampleBytes = count;
  sound.hasFrames = true;
  sound.frames = frames;
  return kWaveOk;
}

int32_t AiffSave(const char* name, uint32_t size, uint32_t frames, const KavrelWaveFormat* format,
                 const uint8_t* data) {
  if (!name || !format || (!data && size) || size > 0xFFFFFFFFu - kAiffHeaderSize) return kWaveCannotWrite;
  int32_t error = 0;
  auto out = RiffFile::Open(platform::ResolvePath(name), platform::kRiffCreate | platform::kRiffWrite, error);
  if (!out) return kWaveCannotWrite;

  uint8_t head[kAiffHeaderSize] = {};
  std::memcpy(head, "FORM", 4);
  PutBe32(head + 4, size + kAiffHeaderSize - 8);
  std::memcpy(head + 8, "AIFFCOMM", 8);
  PutBe32(head + 16, kCommSize);
  PutBe16(head + 20, format->channels);
  PutBe32(head + 22, frames);
  PutBe16(head + 26, format->bitsPerSample);
  // The rate is 11025.0 as an 80-bit extended number with the rate class
  // (samples per second / 22050) or-ed into the exponent's low byte: each
  // step up doubles the rate, 11025, 22050, 44100.
  static constexpr uint8_t kRate11025[10] = {0x40, 0x0C, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
  std::memcpy(head + 28, kRate11025, sizeof kRate11025);
  head[29] |= static_cast<uint8_t>(format->samplesPerSec / 22050);
  std::memcpy(head + 38, "SSND", 4);
  PutBe32(head + 42, size);
  if (out->Write(head, sizeof head) != static_cast<int64_t>(sizeof head)) return kWaveCannotWrite;

  // Converted in pieces that hold whole samples of every width.
  constexpr size_t kPieceSize = 3 * 4 * 8192;
  const size_t pieceSize = kPieceSize - kPieceSize % SampleBytes(format->bitsPerSample);
  std::unique_ptr<uint8_t[]> piece(new (std::nothrow) uint8_t[kPieceSize]);
  if (!piece) return kWaveCannotWrite;
  for (uint32_t done = 0; done < size;) {
    const size_t n = std::min<size_t>(pieceSize, size - done);
    ConvertAiffSamples(data + done, piece.get(), n, format->bitsPerSample);
    if (out->Write(piece.get(), n) != static_cast<int64_t>(n)) return kWaveCannotWrite;
    done += static_cast<uint32_t>(n);
  }
  return out->Close() == platform::kRiffOk ? kWaveOk : kWaveCannotWrite;
}

}  // namespace kavrel::media
