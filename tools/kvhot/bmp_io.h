// The BMP files kvhot reads (8, 24 and 32 bits per pixel, uncompressed)
// and writes (8-bit with a palette, 24-bit), as plain RGB pictures.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kavrel::kvhot {

// A picture as 0xRRGGBB values, row by row from the top.
struct RgbImage {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Reads a BMP file image: an information header of 40 bytes or more, 8 bits
// per pixel with a colour table, or 24 or 32 bits, no compression, rows
// bottom-up or top-down.  Pixel rows start at the file header's offset.
// On failure returns false with the reason in *error; never reads outside
// `file`.
bool ReadBmp(std::span<const uint8_t> file, RgbImage* image, std::string* error);

// An 8-bit BMP file image: width by height cells (row by row from the top,
// width bytes a row) with a 256-entry palette of 0xRRGGBB values.
std::vector<uint8_t> WriteBmp8(int32_t width, int32_t height, std::span<const uint8_t> cells,
                               const std::array<uint32_t, 256>& palette);

// A 24-bit BMP file image of the picture.
std::vector<uint8_t> WriteBmp24(const RgbImage& image);

}  // namespace kavrel::kvhot
