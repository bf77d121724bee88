// Drawing on 8-bit surfaces: raster operations, plots, lines and rectangles.
#include "imaging/surface_draw.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace kavrel::imaging {

namespace {

// The moves along the shorter axis in the first k steps of a line whose
// longer axis spans `major` (> 0) pixels and shorter one `minor` (<= major):
// floor((2 k minor + major) / (2 major)).  The stepping keeps its error term
// within a window of 2 major, which pins the count down to this.  k and the
// spans are below 2^32, so k * minor fits in 64 bits; the rest is split so
// that nothing larger is formed.
uint64_t MinorMoves(uint64_t k, uint64_t major, uint64_t minor) {
  const uint64_t p = k * minor;
  return p / major + (2 * (p % major) + major) / (2 * major);
}

// The indexes k with start + dir * k in lo .. hi.
struct Span {
  int64_t first, last;
};
Span StepsInside(int64_t start, int dir, int64_t lo, int64_t hi) {
  return dir > 0 ? Span{lo - start, hi - start} : Span{start - hi, start - lo};
}

// Calls f with the raster operation as a compile-time constant, so that the
// pixel loops carry no switch.
template <typename F>
void WithRaster(int rop, F&& f) {
  switch (rop) {
    case 1: return f(std::integral_constant<int, 1>{});
    case 2: return f(std::integral_constant<int, 2>{});
    case 3: return f(std::integral_constant<int, 3>{});
    case 4: return f(std::integral_constant<int, 4>{});
    case 5: return f(std::integral_constant<int, 5>{});
    case 6: return f(std::integral_constant<int, 6>{});
    case 7: return f(std::integral_constant<int, 7>{});
    case 8: return f(std::integral_constant<int, 8>{});
    case 9: return f(std::integral_constant<int, 9>{});
    case 10: return f(std::integral_constant<int, 10>{});
    case 11: return f(std::integral_constant<int, 11>{});
    case 12: return f(std::integral_constant<int, 12>{});
    case 14: return f(std::integral_constant<int, 14>{});
    case 15: return f(std::integral_constant<int, 15>{});
    case 16: return f(std::integral_constant<int, 16>{});
    default: return f(std::integral_constant<int, kRopCopyPen>{});
  }
}

}  // namespace

void Plot(const Surface8& s, ClipRect clip, int64_t x, int64_t y, int rop, uint8_t pen) {
  clip = ClampToSurface(s, clip);
  if (x < clip.left || x > clip.right || y < clip.top || y > clip.bottom) return;
  uint8_t* d = s.At(x, y);
  *d = ApplyRaster(rop, pen, *d);
}

void DrawLine(const Surface8& s, ClipRect clip, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int rop, uint8_t pen) {
  clip = ClampToSurface(s, clip);
  if (clip.Empty()) return;
  const int64_t dx = x2 > x1 ? int64_t{x2} - x1 : int64_t{x1} - x2;
  const int64_t dy = y2 > y1 ? int64_t{y2} - y1 : int64_t{y1} - y2;
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  const int64_t steps = std::max(dx, dy);
  if (steps == 0) return;  // the end point is never drawn

  // Every step moves along the longer axis, so the steps that keep that
  // coordinate inside the clip form one range; the moves along the shorter
  // axis only grow with the step, so the steps inside both form one range too.
  const bool xMajor = dx >= dy;
  const int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
  Span k = xMajor ? StepsInside(x1, sx, clip.left, clip.right) : StepsInside(y1, sy, clip.top, clip.bottom);
  const Span j = xMajor ? StepsInside(y1, sy, clip.top, clip.bottom) : StepsInside(x1, sx, clip.left, clip.right);
  k.first = std::max<int64_t>(k.first, 0);
  k.last = std::min(k.last, steps - 1);
  if (k.first > k.last || j.last < 0) return;
  auto moves = [&](int64_t step) {
    return static_cast<int64_t>(MinorMoves(static_cast<uint64_t>(step), static_cast<uint64_t>(major),
                                           static_cast<uint64_t>(minor)));
  };
  // The first step that has also reached the clip on the shorter axis.
  if (moves(k.first) < j.first) {
    if (moves(k.last) < j.first) return;
    int64_t lo = k.first, hi = k.last;
    while (lo < hi) {
      const int64_t mid = lo + (hi - lo) / 2;
      if (moves(mid) >= j.first) hi = mid;
      else lo = mid + 1;
    }
    k.first = lo;
  }

  // The state of the stepping there, then the stepping itself until the line
  // leaves the clip.
  const int64_t along = k.first, across = moves(along);
  const int64_t xMoves = xMajor ? along : across, yMoves = xMajor ? across : along;
  int64_t x = x1 + sx * xMoves, y = y1 + sy * yMoves;
  // err = dx - dy - xMoves * dy + yMoves * dx; the two products are close to
  // each other (within one span) but each may pass 2^63, so their difference
  // is taken modulo 2^64.
  int64_t err = dx - dy +
                static_cast<int64_t>(static_cast<uint64_t>(yMoves) * static_cast<uint64_t>(dx) -
                                     static_cast<uint64_t>(xMoves) * static_cast<uint64_t>(dy));
  WithRaster(rop, [&](auto op) {
    for (int64_t step = along; step <= k.last; ++step) {
      if (x < clip.left || x > clip.right || y < clip.top || y > clip.bottom) break;
      uint8_t* d = s.At(x, y);
      *d = ApplyRaster(op, pen, *d);
      const int64_t e2 = 2 * err;
      if (e2 >= -dy) {
        err -= dy;
        x += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y += sy;
      }
    }
  });
}

void FillRect(const Surface8& s, ClipRect clip, int64_t left, int64_t top, int64_t right, int64_t bottom, int rop,
              uint8_t pen) {
  clip = ClampToSurface(s, clip);
  const int64_t x0 = std::max<int64_t>(left, clip.left), x1 = std::min<int64_t>(right, int64_t{clip.right} + 1);
  const int64_t y0 = std::max<int64_t>(top, clip.top), y1 = std::min<int64_t>(bottom, int64_t{clip.bottom} + 1);
  if (x0 >= x1 || y0 >= y1) return;
  const size_t count = static_cast<size_t>(x1 - x0);
  // The operations act on each bit alone, so the black and white
  // destinations tell whether the result ignores the destination (a plain
  // fill) or is the destination (nothing to do).
  const uint8_t onBlack = ApplyRaster(rop, pen, 0x00), onWhite = ApplyRaster(rop, pen, 0xFF);
  if (onBlack == 0x00 && onWhite == 0xFF) return;
  if (onBlack == onWhite) {
    for (int64_t y = y0; y < y1; ++y) std::memset(s.At(x0, y), onBlack, count);
    return;
  }
  WithRaster(rop, [&](auto op) {
    for (int64_t y = y0; y < y1; ++y) {
      uint8_t* row = s.At(x0, y);
      for (size_t i = 0; i < count; ++i) row[i] = ApplyRaster(op, pen, row[i]);
    }
  });
}

void FrameRect(const Surface8& s, ClipRect clip, int64_t left, int64_t top, int64_t right, int64_t bottom, int rop,
               uint8_t pen) {
  if (right - left < 1 || bottom - top < 1) return;
  FillRect(s, clip, left, top, right, top + 1, rop, pen);
  if (bottom - 1 != top) FillRect(s, clip, left, bottom - 1, right, bottom, rop, pen);
  FillRect(s, clip, left, top + 1, left + 1, bottom - 1, rop, pen);
  if (right - 1 != left) FillRect(s, clip, right - 1, top + 1, right, bottom - 1, rop, pen);
}

}  // namespace kavrel::imaging
