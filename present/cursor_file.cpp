// The cursor-file reader.  Every offset and size comes from the file, so
// each is checked against the bytes there are before it is used, in 64 bits.
#include "present/cursor_file.h"

namespace kavrel::present {

namespace {

// Values are little-endian and put together byte by byte, so any offset will do. The caller must
// have checked that the bytes exist.
uint32_t U16(std::span<const uint8_t> b, size_t at) { return b[at] | (uint32_t{b[at + 1]} << 8); }
uint32_t U32(std::span<const uint8_t> b, size_t at) { return U16(b, at) | (U16(b, at + 2) << 16); }
int32_t S32(std::span<const uint8_t> b, size_t at) { return static_cast<int32_t>(U32(b, at)); }

}  // namespace

std::optional<platform::CursorMasks> ReadCursorFile(std::span<const uint8_t> b) {
  // 22 bytes are the 6-byte directory header and its first 16-byte entry. Type 2 marks a cursor;
  // further images in the file are ignored.
  if (b.size() < 22 || U16(b, 0) != 0 || U16(b, 2) != 2 || U16(b, 4) < 1) return std::nullopt;
  const int hotX = static_cast<int>(U16(b, 10)), hotY = static_cast<int>(U16(b, 12));
  const uint64_t size = U32(b, 14), offset = U32(b, 18);
  // Both values are 64 bits wide, so the sum of two large 32-bit fields cannot wrap and pass the
  // check.
  if (offset + size > b.size() || size < 40) return std::nullopt;
  std::span<const uint8_t> image = b.subspan(static_cast<size_t>(offset), static_cast<size_t>(size));
  const uint32_t header = U32(image, 0);
  if (header < 40 || header > image.size()) return std::nullopt;
  const int32_t width = S32(image, 4), doubled = S32(image, 8);
  const uint32_t bits = U16(image, 14), compression = U32(image, 16);
  // The stored height counts the XOR and AND rows together, so 64 means a cursor 32 high and an
  // odd value is refused. Negative heights fail here too.
  if (width < 1 || width > 64 || doubled < 2 || doubled > 128 || doubled % 2 || compression != 0) return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
  const int height = doubled / 2;
  uint64_t colours = bits <= 8 ? U32(image, 32) : 0;
  // A count of 0 means the full table for the depth; one that is too large is cut to it.
  if (bits <= 8 && (colours == 0 || colours > (1u << bits))) colours = 1u << bits;
  const uint64_t table = header, xorAt = table + colours * 4;
  const uint64_t xorRow = (uint64_t{static_cast<uint32_t>(width)} * bits + 31) / 32 * 4;
  const uint64_t andRow = (static_cast<uint64_t>(width) + 31) / 32 * 4;
  const uint64_t andAt = xorAt + xorRow * static_cast<uint64_t>(height);
  // One check covers the colour table and both masks, so the loops below need none. A 32 by 32
  // image with 4 bits and a 40-byte header has its XOR rows at 104, its AND rows at 616 and ends
  // at 744.
  if (andAt + andRow * static_cast<uint64_t>(height) > image.size()) return std::nullopt;

  auto white = [&](uint64_t at) {
    const uint32_t sum = uint32_t{image[static_cast<size_t>(at)]} + image[static_cast<size_t>(at + 1)] +
                         image[static_cast<size_t>(at + 2)];
    // Just over half of the maximum 765: grey 128, 128, 128 sums to 384 and stays black.
    return sum > 384;
  };
  platform::CursorMasks m;
  m.width = width;
  m.height = height;
  m.hotX = hotX;
  m.hotY = hotY;
  // Rows are padded to 16 bits here but to 32 in the file: width 16 takes 2 bytes instead of 4.
  const size_t rowBytes = static_cast<size_t>((width + 15) / 16 * 2);
  m.andMask.assign(rowBytes * static_cast<size_t>(height), 0);
  m.xorMask.assign(rowBytes * static_cast<size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    const uint64_t src = static_cast<uint64_t>(height - 1 - y);  // rows are stored bottom-up
    const uint64_t xr = xorAt + src * xorRow, ar = andAt + src * andRow;
    for (int x = 0; x < width; ++x) {
      const auto ux = static_cast<uint64_t>(x);
      bool andBit = (image[static_cast<size_t>(ar + ux / 8)] >> (7 - (x & 7))) & 1;
      bool xorBit;
      if (bits == 24 || bits == 32) {
        xorBit = white(xr + ux * (bits / 8));
      } else {
        const uint64_t bit = ux * bits;
        // The leftmost pixel is in the highest bits. With 4 bits, x = 3 starts at bit 12: byte 1,
        // shift 0, the low half.
        const uint32_t index = (image[static_cast<size_t>(xr + bit / 8)] >> (8 - bits - (bit % 8))) & ((1u << bits) - 1);
        // An index past the table counts as black and is not looked up.
        xorBit = index < colours && white(table + index * 4);
      }
      const size_t byte = static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x / 8);
      const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
      if (andBit) m.andMask[byte] |= mask;
      if (xorBit) m.xorMask[byte] |= mask;
    }
  }
  return m;
}

}  // namespace kavrel::present
