// The packed DIB: checking a bitmap's bytes and viewing an 8-bit picture's
// pixels as rows on the picture.
#include "imaging/dib.h"

#include <algorithm>
#include <cstring>

namespace kavrel::imaging {

namespace {

// Larger pictures are refused: they keep every coordinate and byte offset of
// the drawing routines far from overflow.
constexpr int64_t kMaxDimension = 1 << 16;

}  // namespace

// A stored count wins at every bit depth and is returned unchecked; CheckDib does the limiting.
uint32_t ColourTableEntries(const BitmapInfoHeader& h) {
  if (h.clrUsed != 0) return h.clrUsed;
  if (h.bitCount == 1 || h.bitCount == 4 || h.bitCount == 8) return 1u << h.bitCount;
  return 0;
}

uint64_t RowStride(int64_t width, int bitCount) {
  // Adding 31 before the division rounds up: 5 pixels of 24 bits are 120 bits, 151 / 32 gives 4
  // words, so 16 bytes.
  return ((static_cast<uint64_t>(width) * static_cast<uint64_t>(bitCount) + 31) / 32) * 4;
}

DibCheck CheckDib(std::span<const uint8_t> bytes, size_t headerOffset) {
  DibCheck result;
  if (bytes.size() < headerOffset + sizeof(BitmapInfoHeader)) return result;
  DibLayout layout{};
  std::memcpy(&layout.header, bytes.data() + headerOffset, sizeof layout.header);
  const BitmapInfoHeader& h = layout.header;
  // The error is set ahead of each group of tests, so a plain return reports the group that
  // failed.
  result.error = DibError::kBadHeader;
  if (h.size < sizeof(BitmapInfoHeader) || h.size > bytes.size() - headerOffset) return result;
  if (h.planes != 1) return result;
  switch (h.bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return result;
  }
  result.error = DibError::kBadSize;
  const int64_t height = h.height;
  if (h.width <= 0 || h.width > kMaxDimension || height == 0 || height > kMaxDimension ||
      height < -kMaxDimension)
    return result;
  const uint32_t entries = ColourTableEntries(h);
  if (entries > 256 && h.bitCount <= 8) return result;
  layout.headerOffset = headerOffset;
  layout.stride = RowStride(h.width, h.bitCount);
  // Summed in 64 bits because above 8 bits the entry count has no limit and times 4 could overflow
  // 32.
  const uint64_t pixelOffset = uint64_t{headerOffset} + h.size + uint64_t{entries} * 4;
  const uint64_t pixelBytes = layout.stride * static_cast<uint64_t>(height < 0 ? -height : height);
  result.error = DibError::kPixelsOutside;
  // The offset is tested first so that the subtraction cannot wrap below zero.
  if (pixelOffset > bytes.size() || pixelBytes > bytes.size() - pixelOffset) return result;
  layout.pixelOffset = static_cast<size_t>(pixelOffset);
  // Success shows only in layout being set; error still holds kPixelsOutside here.
  result.layout = layout;
  return result;
}

// No buffer length is passed, so the caller must supply stride times the absolute height in bytes.
std::optional<Surface8> SurfaceFromDib(void* pixels, const void* infoHeader) {
  if (pixels == nullptr || infoHeader == nullptr) return std::nullopt;
  BitmapInfoHeader h;
  std::memcpy(&h, infoHeader, sizeof h);
  const int64_t height = h.height;
  if (h.bitCount != 8 || h.width < 0 || h.width > kMaxDimension || height > kMaxDimension ||
      height < -kMaxDimension)
    return std::nullopt;
  const ptrdiff_t stride = static_cast<ptrdiff_t>((h.width + 3) & ~3);
  Surface8 s;
  s.width = h.width;
  s.height = static_cast<int>(height < 0 ? -height : height);
  auto* base = static_cast<uint8_t*>(pixels);
  if (height > 0) {
    // With width 5 and height 3 the stride is 8: row 0 starts at base + 16, and the pitch of -8
    // brings row 2 to base.
    s.pixels = base + (s.height - 1) * stride;
    s.pitch = -stride;
  } else {
    // Height 0 also comes here and gives a surface without rows.
    s.pixels = base;
    s.pitch = stride;
  }
  return s;
}

}  // namespace kavrel::imaging
