// Device-independent bitmaps: the packed DIB (a bitmap file's bytes in one
// Malloc block), its information header, and the 8-bit surface over a
// picture's pixels that the sprite and block routines draw into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "imaging/surface.h"

namespace kavrel::imaging {

// The bitmap information header as stored (40 bytes, little-endian).  Only
// ever read through memcpy-style accessors: pictures arrive at any alignment.
struct BitmapInfoHeader {
  uint32_t size;
  int32_t width;
  int32_t height;  // positive: rows bottom-up; negative: top-down
  uint16_t planes;
  uint16_t bitCount;
  uint32_t compression;
  uint32_t sizeImage;
  int32_t xPelsPerMeter;
  int32_t yPelsPerMeter;
  uint32_t clrUsed;
  uint32_t clrImportant;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

inline constexpr size_t kFileHeaderSize = 14;
inline constexpr uint16_t kBitmapFileType = 0x4D42;  // "BM"

// Colour-table entries of a picture: colours used, or 2^bits for 1, 4 and 8
// bits when that is 0.
uint32_t ColourTableEntries(const BitmapInfoHeader& h);

// Bytes of one pixel row: width * bits rounded up to whole 32-bit words.
uint64_t RowStride(int64_t width, int bitCount);

// Whether the bytes begin with "BM".
inline bool IsBitmapFile(const uint8_t* data, size_t size) {
  return size >= 2 && data[0] == 'B' && data[1] == 'M';
}

// A packed DIB checked against its length: the header fits, the sizes are
// sane and the pixel rows lie inside the bytes.
struct DibLayout {
  BitmapInfoHeader header;
  size_t headerOffset;  // 14 for a file image, 0 for a resource
  size_t pixelOffset;   // from the start of the bytes
  uint64_t stride;
};
enum class DibError { kTooShort, kBadHeader, kBadSize, kPixelsOutside };
struct DibCheck {
  std::optional<DibLayout> layout;
  DibError error = DibError::kTooShort;
};
// headerOffset 14 reads a bitmap file image, 0 a bitmap resource.  The
// pixels are found as the drawing routines find them: after the header and
// the colour table (the file header's pixel offset is not used).
DibCheck CheckDib(std::span<const uint8_t> bytes, size_t headerOffset = kFileHeaderSize);

// The surface for an 8-bit picture's pixel buffer and information header:
// stride (width + 3) & ~3; a positive height puts picture row 0 at the last
// row in memory.  Nothing when the header is not 8-bit or the sizes are
// negative or absurd.
std::optional<Surface8> SurfaceFromDib(void* pixels, const void* infoHeader);

}  // namespace kavrel::imaging
