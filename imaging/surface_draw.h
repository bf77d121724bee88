// Drawing on 8-bit surfaces: the binary raster operations, plotting, lines,
// rectangle frames and filled rectangles.
//
// Every routine clips first: the shape is intersected with the surface and
// the clip rectangle in 64-bit arithmetic (any 32-bit coordinates are
// taken), returns when nothing is left, and only then walks raw rows with
// the surface's pitch.  The cost follows the pixels drawn, not the size of
// the coordinates: a line far outside the surface costs as little as a
// short one.
#pragma once

#include <cstdint>

#include "imaging/surface.h"

namespace kavrel::imaging {

// The sixteen binary raster operations between a pen and a destination
// pixel, numbered 1 (black) .. 16 (white) in the classic order; 13 copies the
// pen.  Numbers outside 1..16 copy the pen as well.
inline constexpr int kRopBlack = 1, kRopNot = 6, kRopXorPen = 7, kRopCopyPen = 13, kRopWhite = 16;
constexpr uint8_t ApplyRaster(int rop, uint8_t pen, uint8_t d) {
  const unsigned p = pen;
  unsigned r;
  switch (rop) {
    case 1: r = 0; break;
    case 2: r = ~(d | p); break;
    case 3: r = d & ~p; break;
    case 4: r = ~p; break;
    case 5: r = p & ~d; break;
    case 6: r = ~static_cast<unsigned>(d); break;
    case 7: r = d ^ p; break;
    case 8: r = ~(d & p); break;
    case 9: r = d & p; break;
    case 10: r = ~(d ^ p); break;
    case 11: r = d; break;
    case 12: r = d | ~p; break;
    case 14: r = p | ~static_cast<unsigned>(d); break;
    case 15: r = d | p; break;
    case 16: r = 0xFF; break;
    default: r = p; break;
  }
  return static_cast<uint8_t>(r);
}

// Applies the raster operation to the pixel (x, y) when it lies on the
// surface and inside clip.
void Plot(const Surface8& s, ClipRect clip, int64_t x, int64_t y, int rop, uint8_t pen);

// A line from (x1, y1) up to but not including (x2, y2), stepped as the
// classic integer line: from the first point, a step along the longer axis
// every time and along the shorter one when the error term says so.  The
// pixels set are exactly those of stepping the whole line and keeping the
// ones inside; the steps before the clip rectangle are skipped by computing
// the state at the first one inside.
void DrawLine(const Surface8& s, ClipRect clip, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int rop, uint8_t pen);

// The pixels left <= x < right, top <= y < bottom (nothing when right <=
// left or bottom <= top), inside clip.
void FillRect(const Surface8& s, ClipRect clip, int64_t left, int64_t top, int64_t right, int64_t bottom, int rop,
              uint8_t pen);

// The one-pixel frame of the same rectangle: its top and bottom rows and its
// left and right columns, each pixel once (so that inverting operations
// invert each pixel exactly once).
void FrameRect(const Surface8& s, ClipRect clip, int64_t left, int64_t top, int64_t right, int64_t bottom, int rop,
               uint8_t pen);

}  // namespace kavrel::imaging
