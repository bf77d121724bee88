// The descrambler of scrambled data files.
//
// A block is the signature, the key length exclusive-or the length mask, the
// key (byte i rotated left by i % 8 after mixing with table[i % 8]) and the
// data (byte n mixed with key[n % K] and table[n % 9], then rotated left by
// n % 8).  A block whose key length is 0 or above 128, or that is shorter
// than its key, is malformed: it is left as it is, like a buffer that is not
// scrambled, so a damaged header can neither hang the loop nor make it read
// past the buffer.
#include "base/descramble.h"

#include "base/datafile_format.h"
#include "kavrel.h"

namespace kavrel::base {

using namespace scramble;

ScrambleKind CheckScrambled(const uint8_t* buffer, size_t size, size_t* keyLength) {
  if (!buffer || size < 4) return ScrambleKind::kPlain;
  uint32_t signature = uint32_t{buffer[0]} | uint32_t{buffer[1]} << 8 | uint32_t{buffer[2]} << 16 |
                       uint32_t{buffer[3]} << 24;
  if (signature != kSignature) return ScrambleKind::kPlain;
  if (size < kHeaderSize) return ScrambleKind::kMalformed;
  size_t k = buffer[4] ^ kLengthMask;
  if (k == 0 || k > kMaxKeyLength || size - kHeaderSize < k) return ScrambleKind::kMalformed;
  if (keyLength) *keyLength = k;
  return ScrambleKind::kScrambled;
}

size_t Descramble(uint8_t* buffer, size_t size) {
  size_t k;
  if (CheckScrambled(buffer, size, &k) != ScrambleKind::kScrambled) return size;
  uint8_t key[kMaxKeyLength];
  for (size_t i = 0; i < k; ++i)
    key[i] = RotateRight(buffer[kHeaderSize + i], static_cast<unsigned>(i)) ^ kTable[i % 8];

  // The plain data is written front to back over the header and key; each
  // byte is read 5 + K places ahead of where it lands.
  const uint8_t* in = buffer + kHeaderSize + k;
  size_t length = size - kHeaderSize - k;
  size_t keyIndex = 0, tableIndex = 0;
  for (size_t n = 0; n < length; ++n) {
    buffer[n] = key[keyIndex] ^ kTable[tableIndex] ^ RotateRight(in[n], static_cast<unsigned>(n));
    if (++keyIndex == k) keyIndex = 0;
    if (++tableIndex == kTableLength) tableIndex = 0;
  }
  return length;
}

}  // namespace kavrel::base
