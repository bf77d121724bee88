// The constants of the runtime's data-file formats, shared by the loaders and
// by the authoring tool that writes such files (tools/kvpack).
//
// A packed file is a short header followed by LZ77 data coded with static
// Huffman blocks, the lh5 coding of the LHA archiver.  A scrambled block is a
// signature, a masked key length, the scrambled key and the scrambled data.
// Changing any value here makes existing files unreadable.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kavrel::base::packed {

// Header: [0] length H of the header after offset 1 (>= 13), [1] check byte
// (sum of the header bytes from offset 2, not examined), [2..6] the tag
// "xxx" + method + "x", [7..10] coded size P, [11..14] unpacked size N (both
// little-endian), [15..2+H) further header bytes, not examined; coded data
// from offset 2 + H.
inline constexpr size_t kHeaderLengthOffset = 0;
inline constexpr size_t kCheckOffset = 1;
inline constexpr size_t kTagOffset = 2;
inline constexpr size_t kTagLength = 5;
inline constexpr size_t kMethodOffset = 5;
inline constexpr size_t kPackedSizeOffset = 7;
inline constexpr size_t kUnpackedSizeOffset = 11;
inline constexpr uint8_t kMinHeaderLength = 13;
inline constexpr size_t kMinHeaderSize = 2 + kMinHeaderLength;
// The tag LoadFile looks for; the picture loaders also accept the method
// characters '4' and '5' in its fourth place.
inline constexpr char kTag[kTagLength + 1] = "xxxxx";
inline constexpr char kMethodCharacters[] = "45x";

// The coding.
inline constexpr int kWindowBits = 13;
inline constexpr uint32_t kWindowSize = 1u << kWindowBits;   // 8192
inline constexpr int kMinMatch = 3;
inline constexpr int kMaxMatch = 256;
inline constexpr int kLiteralCount = 256;
// Literal/length alphabet: 0..255 literals, s >= 256 a match of s - 253.
inline constexpr int kCodeCount = kLiteralCount + kMaxMatch - kMinMatch + 1;  // 510
inline constexpr int kMatchSymbolBias = kLiteralCount - kMinMatch;           // 253
// Code-length alphabet: 0 one zero length, 1 a run of 3..18 zeros (4 bits),
// 2 a run of 20..531 zeros (9 bits), v >= 3 the length v - 2.
inline constexpr int kLengthCodeCount = 19;
// Distance alphabet: d = 0 and 1 are distances 0 and 1; d >= 2 is followed
// by d - 1 extra bits, distance 2^(d-1) + extra.  A match copies from
// distance + 1 bytes back.
inline constexpr int kDistanceCodeCount = kWindowBits + 1;  // 14
// Widths of the counts (and of the single symbol of a one-symbol code).
inline constexpr int kCodeCountBits = 9;
inline constexpr int kLengthCodeCountBits = 5;
inline constexpr int kDistanceCodeCountBits = 4;
inline constexpr int kBlockCountBits = 16;
// After the third code-length code length, a 2-bit count of zero lengths.
inline constexpr int kLengthCodeSpecialIndex = 3;
inline constexpr int kMaxCodeLength = 16;
// Zero-length runs of the literal/length lengths.
inline constexpr int kShortRunBase = 3, kShortRunBits = 4;
inline constexpr int kLongRunBase = 20, kLongRunBits = kCodeCountBits;

}  // namespace kavrel::base::packed

namespace kavrel::base::scramble {

// [0..3] the signature (little-endian), [4] key length K exclusive-or
// kLengthMask, [5..5+K) the key, [5+K..) the data.
inline constexpr uint32_t kSignature = 0x9DE29BEEu;
inline constexpr size_t kHeaderSize = 5;
inline constexpr uint8_t kLengthMask = 0xA7;
inline constexpr size_t kMaxKeyLength = 128;
// The scramble table: key byte i is mixed with kTable[i % 8], data byte n
// with kTable[n % 9].
inline constexpr size_t kTableLength = 9;
inline constexpr uint8_t kTable[kTableLength] = {0x5A, 0xC3, 0x17, 0x8E, 0x61, 0xF4, 0x2B, 0x9D, 0x36};

inline constexpr uint8_t RotateRight(uint8_t v, unsigned n) {
  n &= 7;
  return static_cast<uint8_t>((v >> n) | (v << ((8 - n) & 7)));
}
inline constexpr uint8_t RotateLeft(uint8_t v, unsigned n) {
  n &= 7;
  return static_cast<uint8_t>((v << n) | (v >> ((8 - n) & 7)));
}

}  // namespace kavrel::base::scramble
