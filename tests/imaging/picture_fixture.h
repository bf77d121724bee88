// Test pictures and hand-made sprites for the imaging tests: an 8-bit
// picture with its information header (either row order) and guard bytes
// around its pixels, and a sprite builder that writes row starts itself.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/dib.h"

namespace kavrel::imaging::testing {

using Bytes = std::vector<uint8_t>;

// Pixels start as `background`; guard bytes (0xEE) before and after the
// rows catch writes outside the picture.
class Picture {
 public:
  static constexpr size_t kGuard = 64;
  static constexpr uint8_t kGuardByte = 0xEE;

  Picture(int width, int height, bool topDown = false, uint8_t background = 0xFF)
      : width_(width), height_(height), stride_((width + 3) & ~3), topDown_(topDown) {
    header_.size = 40;
    header_.width = width;
    header_.height = topDown ? -height : height;
    header_.planes = 1;
    header_.bitCount = 8;
    memory_.assign(kGuard * 2 + static_cast<size_t>(stride_) * height, kGuardByte);
    std::memset(pixels(), background, static_cast<size_t>(stride_) * height);
  }

  uint8_t* pixels() { return memory_.data() + kGuard; }
  const BitmapInfoHeader* header() const { return &header_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // The pixel at picture column x, row y (row 0 at the top), found from the
  // row order independently of the code under test.
  uint8_t& At(int x, int y) {
    const int memoryRow = topDown_ ? y : height_ - 1 - y;
    return pixels()[static_cast<size_t>(memoryRow) * stride_ + x];
  }

  bool GuardsIntact() const {
    for (size_t k = 0; k < kGuard; ++k)
      if (memory_[k] != kGuardByte || memory_[memory_.size() - 1 - k] != kGuardByte) return false;
    return true;
  }

  Surface8 surface() { return *SurfaceFromDib(pixels(), &header_); }

 private:
  int width_, height_, stride_;
  bool topDown_;
  BitmapInfoHeader header_{};
  Bytes memory_;
};

inline void Put16(Bytes& b, int v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// A plain ("PKSC") sprite from the instruction bytes of each row; a row
// start (0x03, its length) goes before each, the end code after the last.
inline Bytes PlainSprite(int width, int height, const std::vector<Bytes>& rows) {
  Bytes s = {'P', 'K', 'S', 'C', 7, 4};
  Put16(s, width);
  Put16(s, height);
  for (const Bytes& r : rows) {
    s.push_back(3);
    s.push_back(static_cast<uint8_t>(r.size()));
    s.insert(s.end(), r.begin(), r.end());
  }
  s.push_back(8);
  return s;
}

// The same as a "PKXW" sprite with a stored image at (ox, oy) of the frame.
inline Bytes OffsetSprite(int frameW, int frameH, int ox, int oy, int storedW, int storedH,
                          const std::vector<Bytes>& rows, int headerLength = 12) {
  Bytes s = {'P', 'K', 'X', 'W', 7, static_cast<uint8_t>(headerLength)};
  Put16(s, frameW);
  Put16(s, frameH);
  Put16(s, ox);
  Put16(s, oy);
  Put16(s, storedW);
  Put16(s, storedH);
  // A shorter header leaves out the last fields; a longer one is padded.
  if (headerLength < 12) s.erase(s.begin() + 6 + headerLength, s.end());
  else s.insert(s.end(), static_cast<size_t>(headerLength - 12), uint8_t{0});
  for (const Bytes& r : rows) {
    s.push_back(3);
    s.push_back(static_cast<uint8_t>(r.size()));
    s.insert(s.end(), r.begin(), r.end());
  }
  s.push_back(8);
  return s;
}

// A w by h sprite whose pixel (i, j) has the value j * w + i + 1, every
// row one copy run: each drawn pixel says where it came from.
inline Bytes NumberedSprite(int w, int h) {
  std::vector<Bytes> rows;
  for (int j = 0; j < h; ++j) {
    Bytes r = {static_cast<uint8_t>(0x10 + w - 1)};
    for (int i = 0; i < w; ++i) r.push_back(static_cast<uint8_t>(j * w + i + 1));
    rows.push_back(r);
  }
  return PlainSprite(w, h, rows);
}

inline Bytes SpriteSet(const std::vector<Bytes>& sprites) {
  Bytes s = {'I', 'D', 'S', 'P'};
  Put16(s, static_cast<int>(sprites.size()));
  Put16(s, 0);
  uint32_t offset = static_cast<uint32_t>(8 + 4 * sprites.size());
  for (const Bytes& sp : sprites) {
    Put16(s, static_cast<int>(offset & 0xFFFF));
    Put16(s, static_cast<int>(offset >> 16));
    offset += static_cast<uint32_t>(sp.size());
  }
  for (const Bytes& sp : sprites) s.insert(s.end(), sp.begin(), sp.end());
  return s;
}

}  // namespace kavrel::imaging::testing
