// BMP reading and writing for kvhot: just the uncompressed forms that paint
// programs save, checked against the file's length before any pixel is read.
#include "tools/kvhot/bmp_io.h"

namespace kavrel::kvhot {

namespace {

// Pictures pass between BMP file images and top-down arrays here, with Get and Put as the
// little-endian primitives on either side. ReadBmp checks the header, colour table and pixel
// extent in that order, and only then touches the caller's picture. Both writers start from
// Headers, which computes the offsets and sizes, and then append the rows from the bottom up, each
// padded to a multiple of four bytes. The stride passed to Headers must be the one the rows are
// written with, or the sizes in the file are wrong.
constexpr size_t kFileHeader = 14;
constexpr size_t kInfoHeader = 40;
// Pictures larger than this are surely not hot maps.
constexpr int64_t kMaxSide = 1 << 15;

// Goes from the last byte to the first, so the first ends up lowest: 33 22 11 (hex) read as three
// bytes gives 0x112233, which turns stored B G R into 0xRRGGBB. The caller must have checked that
// the bytes exist.
uint32_t Get(std::span<const uint8_t> b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<size_t>(i)];
  return v;
}

// The reverse of Get. Bits above the requested bytes are dropped, so three bytes of a colour give
// B G R.
void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// File header and a 40-byte information header for an uncompressed picture.
std::vector<uint8_t> Headers(int32_t width, int32_t height, int bits, uint32_t colours, size_t stride) {
  std::vector<uint8_t> out;
  // Pixels follow the headers and the palette: 14 + 40 + 4 * 256 = 1078 with 256 colours, 54 with
  // none.
  uint32_t offset = static_cast<uint32_t>(kFileHeader + kInfoHeader + 4 * colours);
  uint32_t imageSize = static_cast<uint32_t>(stride * static_cast<size_t>(height));
  out.push_back('B');
  out.push_back('M');
  Put(out, offset + imageSize, 4);
  Put(out, 0, 4);
  Put(out, offset, 4);
  Put(out, kInfoHeader, 4);
  Put(out, static_cast<uint32_t>(width), 4);
  Put(out, static_cast<uint32_t>(height), 4);  // positive: bottom-up rows
  Put(out, 1, 2);
  Put(out, static_cast<uint32_t>(bits), 2);
  Put(out, 0, 4);                              // no compression
  Put(out, imageSize, 4);
  Put(out, 2835, 4);                           // 72 dots per inch
  Put(out, 2835, 4);
  Put(out, colours, 4);
  Put(out, 0, 4);
  return out;
}

}  // namespace

bool ReadBmp(std::span<const uint8_t> file, RgbImage* image, std::string* error) {
  auto fail = [&](const char* why) {
    *error = why;
    return false;
  };
  // With 54 bytes present, all the fixed header fields read below lie inside the file.
  if (file.size() < kFileHeader + kInfoHeader || file[0] != 'B' || file[1] != 'M') return fail("not a BMP file");
  uint32_t pixelOffset = Get(file, 10, 4);
  uint32_t headerSize = Get(file, 14, 4);
  auto width = static_cast<int32_t>(Get(file, 18, 4));
  auto height = static_cast<int32_t>(Get(file, 22, 4));
  uint32_t bits = Get(file, 28, 2);
  uint32_t compression = Get(file, 30, 4);
  uint32_t colours = Get(file, 46, 4);
  if (headerSize < kInfoHeader) return fail("unsupported BMP header (older than Windows 3)");
  if (compression != 0) return fail("compressed BMP files (and 32-bit ones with colour masks) are not supported");
  if (bits != 8 && bits != 24 && bits != 32) return fail("only 8-, 24- and 32-bit BMP files are supported");
  bool topDown = height < 0;
  // Negated in 64 bits, because the lowest 32-bit height has no positive 32-bit counterpart.
  int64_t rows = topDown ? -static_cast<int64_t>(height) : height;
  if (width <= 0 || rows == 0 || width > kMaxSide || rows > kMaxSide) return fail("bad picture size");

  std::vector<uint32_t> palette;
  if (bits == 8) {
    // A count of zero stands for the full table of an 8-bit picture.
    if (colours == 0) colours = 256;
    if (colours > 256) return fail("bad colour table");
    size_t table = kFileHeader + headerSize;
    if (table + 4 * size_t{colours} > file.size()) return fail("truncated colour table");
    for (uint32_t i = 0; i < colours; ++i) palette.push_back(Get(file, table + 4 * i, 3));  // B G R -> 0xRRGGBB
    // Padded with black so that any pixel byte is a valid index, even past a short table.
    palette.resize(256, 0);
  }
  size_t bytesPerPixel = bits / 8;
  size_t stride = (static_cast<size_t>(width) * bytesPerPixel + 3) & ~size_t{3};
  // The last row's padding is not required. Two 24-bit rows 5 pixels wide need 16 + 15 = 31 bytes.
  size_t needed = stride * static_cast<size_t>(rows - 1) + static_cast<size_t>(width) * bytesPerPixel;
  // The offset is compared first, so the subtraction cannot wrap below zero.
  if (pixelOffset > file.size() || needed > file.size() - pixelOffset) return fail("truncated pixel data");

  // No failure is possible from here on; after an earlier one *image is unchanged.
  image->width = width;
  image->height = static_cast<int32_t>(rows);
  image->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(rows), 0);
  for (int64_t y = 0; y < rows; ++y) {
    // Bottom-up files store the top row last: with 3 rows, y = 0 is stored row 2.
    size_t stored = static_cast<size_t>(topDown ? y : rows - 1 - y);
    size_t row = pixelOffset + stored * stride;
    for (int32_t x = 0; x < width; ++x) {
      size_t at = row + static_cast<size_t>(x) * bytesPerPixel;
      // A 32-bit pixel's fourth byte is ignored.
      uint32_t rgb = bits == 8 ? palette[file[at]] : Get(file, at, 3);
      image->pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = rgb;
    }
  }
  return true;
}

// Needs at least width * height cells, since subspan does not check. A row of 5 cells is followed
// by 3 zero bytes to reach 8.
std::vector<uint8_t> WriteBmp8(int32_t width, int32_t height, std::span<const uint8_t> cells,
                               const std::array<uint32_t, 256>& palette) {
  size_t stride = (static_cast<size_t>(width) + 3) & ~size_t{3};
  std::vector<uint8_t> out = Headers(width, height, 8, 256, stride);
  for (uint32_t rgb : palette) Put(out, rgb, 4);  // B G R 0
  for (int32_t y = height - 1; y >= 0; --y) {
    auto row = cells.subspan(static_cast<size_t>(y) * static_cast<size_t>(width), static_cast<size_t>(width));
    out.insert(out.end(), row.begin(), row.end());
    out.resize(out.size() + stride - static_cast<size_t>(width), 0);
  }
  return out;
}

// Padding counts bytes, not pixels: 5 pixels take 15 bytes and get one zero byte.
std::vector<uint8_t> WriteBmp24(const RgbImage& image) {
  size_t stride = (static_cast<size_t>(image.width) * 3 + 3) & ~size_t{3};
  std::vector<uint8_t> out = Headers(image.width, image.height, 24, 0, stride);
  for (int32_t y = image.height - 1; y >= 0; --y) {
    for (int32_t x = 0; x < image.width; ++x) Put(out, image.At(x, y), 3);
    out.resize(out.size() + stride - static_cast<size_t>(image.width) * 3, 0);
  }
  return out;
}

}  // namespace kavrel::kvhot
