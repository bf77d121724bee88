// The sprite-set and sprite formats, shared by the drawing routines and the
// kvsprite tool that writes them.  All numbers are little-endian.
//
// Set:    "IDSP", count (int32), count offsets (uint32) from the set's start.
// Sprite: kind tag ("PKSC"/"PKSW" plain, "PKXW" with offsets), byte 7 (an
//         ignored-block code, so that a plain sprite's stream can be read
//         from offset 4), L, then L header bytes: frame width and height
//         (uint16); "PKXW" adds x and y offset (int16) and the stored
//         image's width and height (uint16).  The stream follows at 6 + L
//         ("PKXW") or is read from offset 4 (plain).
//
// Stream: every row, the first included, begins with a row start whose
// length operand counts the row's instruction bytes that follow; runs go
// left to right; uncovered pixels are transparent; an end code follows the
// last row.
#pragma once

#include <cstdint>

namespace kavrel::imaging::sprite_format {

inline constexpr char kSetTag[4] = {'I', 'D', 'S', 'P'};
inline constexpr char kPlainTag[4] = {'P', 'K', 'S', 'C'};
inline constexpr char kPlainTagAlt[4] = {'P', 'K', 'S', 'W'};
inline constexpr char kOffsetTag[4] = {'P', 'K', 'X', 'W'};

inline constexpr int kPlainStreamStart = 4;
inline constexpr int kHeaderFieldsStart = 6;
inline constexpr int kPlainHeaderLength = 4;    // frame width and height
inline constexpr int kOffsetHeaderLength = 12;  // ... offsets and stored size

// Code bytes.
enum : uint8_t {
  kCopy80 = 0x00,     // n: n + 80 pixel bytes follow
  kFill80 = 0x01,     // n, colour: n + 80 pixels
  kSkip80 = 0x02,     // n: n + 80 transparent pixels
  kRowStart8 = 0x03,  // L (1 byte)
  kRowStart16 = 0x04, // L (2 bytes)
  kCopy336 = 0x05,
  kFill336 = 0x06,
  kIgnore8 = 0x07,    // L, then L bytes
  kEnd = 0x08,
  kSkip336 = 0x09,
  kCopy16 = 0x0A,     // n (2 bytes): n pixels, 0 to 65535
  kFill16 = 0x0B,
  kSkip16 = 0x0C,
  kIgnore16 = 0x0D,
  kNop = 0x0E,
  kNopAlt = 0x0F,
  kCopyShort = 0x10,  // 0x10 + n - 1: n = 1..80 pixel bytes follow
  kFillShort = 0x60,  // 0x60 + n - 1, colour
  kSkipShort = 0xB0,  // 0xB0 + n - 1
};

inline constexpr int kShortMax = 80;
inline constexpr int kLong80Base = 80;    // one-byte forms 80..335
inline constexpr int kLong336Base = 336;  // and 336..591

}  // namespace kavrel::imaging::sprite_format
