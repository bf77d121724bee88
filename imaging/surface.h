// 8-bit surfaces: the view of a picture's pixels that every drawing routine
// writes through, the clip rectangle, and the clipping of a block between two
// surfaces.
//
// A surface does not own its pixels.  Rows are reached through the pitch
// only: it may be larger than the width (padded rows) or negative (rows
// stored bottom-up), so no routine may assume pitch == width.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace kavrel::imaging {

// An 8-bit picture's pixels as rows on the picture: `pixels` is the top row
// (row 0, whatever the order in memory) and `pitch` the signed step in bytes
// from one row to the one below it.
struct Surface8 {
  uint8_t* pixels = nullptr;
  ptrdiff_t pitch = 0;
  int width = 0;
  int height = 0;

  // Callers clip: (x, y) must lie on the surface.
  uint8_t* At(int64_t x, int64_t y) const { return pixels + static_cast<ptrdiff_t>(y) * pitch + x; }
};

// An inclusive rectangle: left <= column <= right, top <= row <= bottom.
struct ClipRect {
  int left, top, right, bottom;

  bool Empty() const { return right < left || bottom < top; }
};

// The whole of a surface as a clip rectangle.
inline ClipRect WholeSurface(const Surface8& s) { return {0, 0, s.width - 1, s.height - 1}; }

// The part of r that lies on the surface (possibly empty: right < left).
inline ClipRect ClampToSurface(const Surface8& s, ClipRect r) {
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, s.width - 1);
  r.bottom = std::min(r.bottom, s.height - 1);
  return r;
}

// A block of w by h pixels placed at (x, y) of a destination and (sx, sy) of
// a source; w and h are 0 when nothing of it is left.
struct ClippedBlock {
  int x = 0, y = 0, sx = 0, sy = 0, w = 0, h = 0;

  bool Empty() const { return w <= 0 || h <= 0; }
};

// Cuts a block to both surfaces: where either position is negative both
// move right or down by the same amount and the block shrinks; then the
// block ends at whichever surface ends first.  Any 32-bit positions and
// sizes are taken: the sums are formed in 64 bits.
inline ClippedBlock ClipBlock(const Surface8& dst, int64_t x, int64_t y, int64_t w, int64_t h, const Surface8& src,
                              int64_t sx, int64_t sy) {
  auto cut = [](int64_t& a, int64_t& b, int64_t& size, int64_t aLimit, int64_t bLimit) {
    const int64_t shift = std::max<int64_t>({0, -a, -b});
    a += shift;
    b += shift;
    size = std::min({size - shift, aLimit - a, bLimit - b});
  };
  cut(x, sx, w, dst.width, src.width);
  cut(y, sy, h, dst.height, src.height);
  if (w <= 0 || h <= 0) return {};
  return {static_cast<int>(x), static_cast<int>(y), static_cast<int>(sx), static_cast<int>(sy), static_cast<int>(w),
          static_cast<int>(h)};
}

}  // namespace kavrel::imaging
