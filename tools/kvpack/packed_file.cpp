// Packed files and scrambled blocks, written the way the runtime's loaders
// read them (imaging/datafile_format.h holds the shared constants).
#include "tools/kvpack/packed_file.h"

#include <algorithm>
#include <cassert>

#include "base/datafile_format.h"

namespace kavrel::kvpack {

namespace {
// Builds two kinds of file image in memory: a header before an lh5 stream, and a header before a
// stored key and a body mixed with that key. Both functions size the whole buffer first and fill
// it by offset, with 32-bit numbers stored low byte first. DefaultKey derives a key that can be
// handed to MakeScrambledFile.
void PutLE32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
}  // namespace

std::vector<uint8_t> MakePackedFile(std::span<const uint8_t> data, char method, const EncoderOptions& options) {
  using namespace base::packed;
  std::vector<uint8_t> coded = EncodeLh5(data, options);
  std::vector<uint8_t> out(kMinHeaderSize + coded.size());
  out[kHeaderLengthOffset] = kMinHeaderLength;
  for (size_t i = 0; i < kTagLength; ++i) out[kTagOffset + i] = static_cast<uint8_t>(kTag[i]);
  out[kMethodOffset] = static_cast<uint8_t>(method);
  PutLE32(out, kPackedSizeOffset, static_cast<uint32_t>(coded.size()));
  PutLE32(out, kUnpackedSizeOffset, static_cast<uint32_t>(data.size()));
  // Sums the header bytes from the tag to the header's end, so the method and both sizes have to
  // be in place first; only the low 8 bits are kept.
  unsigned check = 0;
  for (size_t i = kTagOffset; i < kMinHeaderSize; ++i) check += out[i];
  out[kCheckOffset] = static_cast<uint8_t>(check);
  std::copy(coded.begin(), coded.end(), out.begin() + kMinHeaderSize);
  return out;
}

std::vector<uint8_t> MakeScrambledFile(std::span<const uint8_t> data, std::span<const uint8_t> key) {
  using namespace base::scramble;
  assert(!key.empty() && key.size() <= kMaxKeyLength);
  size_t k = key.size();
  std::vector<uint8_t> out(kHeaderSize + k + data.size());
  PutLE32(out, 0, kSignature);
  out[4] = static_cast<uint8_t>(k ^ kLengthMask);
  // The key travels in the file, mixed with the first eight table bytes and turned by its index.
  for (size_t i = 0; i < k; ++i)
    out[kHeaderSize + i] = RotateLeft(static_cast<uint8_t>(key[i] ^ kTable[i % 8]), static_cast<unsigned>(i));
  uint8_t* body = out.data() + kHeaderSize + k;
  // The key repeats every k bytes and the table every kTableLength, so k must not be zero here.
  for (size_t n = 0; n < data.size(); ++n)
    body[n] = RotateLeft(static_cast<uint8_t>(data[n] ^ key[n % k] ^ kTable[n % kTableLength]),
                         static_cast<unsigned>(n));
  return out;
}

std::vector<uint8_t> DefaultKey(std::span<const uint8_t> data) {
  // FNV-1a over the data, stretched with a 64-bit mixer.
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : data) h = (h ^ b) * 0x100000001b3ull;
  std::vector<uint8_t> key(16);
  for (size_t i = 0; i < key.size(); ++i) {
    // Stepping h before each mix gives each key byte its own state; empty data still yields 16
    // bytes from the starting value.
    h += 0x9E3779B97F4A7C15ull;
    uint64_t z = h;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    key[i] = static_cast<uint8_t>(z ^ (z >> 31));
  }
  return key;
}

}  // namespace kavrel::kvpack
