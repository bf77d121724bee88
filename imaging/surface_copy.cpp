// Block copies and exchanges between 8-bit surfaces.
#include "imaging/surface_copy.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace kavrel::imaging {

namespace {

// The bytes a block's rows occupy, lowest address first.  Rows of one
// surface never overlap each other (the pitch is at least the width).
struct Bytes {
  uintptr_t low, high;  // high is one past the last byte
};
Bytes BlockBytes(const Surface8& s, int x, int y, int w, int h) {
  const auto first = reinterpret_cast<uintptr_t>(s.At(x, y));
  const auto last = reinterpret_cast<uintptr_t>(s.At(x, int64_t{y} + h - 1));
  return {std::min(first, last), std::max(first, last) + static_cast<uintptr_t>(w)};
}
bool Overlap(Bytes a, Bytes b) { return a.low < b.high && b.low < a.high; }

// A packed copy of the source block when it shares bytes with the
// destination block, so that the copy reads the source as it was.
struct StableSource {
  std::vector<uint8_t> spare;
  Surface8 view;
  int x, y;
};
StableSource Stable(const Surface8& dst, const Surface8& src, const ClippedBlock& b) {
  if (!Overlap(BlockBytes(dst, b.x, b.y, b.w, b.h), BlockBytes(src, b.sx, b.sy, b.w, b.h)))
    return {{}, src, b.sx, b.sy};
  StableSource s;
  s.spare.resize(static_cast<size_t>(b.w) * static_cast<size_t>(b.h));
  s.view = {s.spare.data(), b.w, b.w, b.h};
  for (int r = 0; r < b.h; ++r) std::memcpy(s.view.At(0, r), src.At(b.sx, int64_t{b.sy} + r), static_cast<size_t>(b.w));
  s.x = s.y = 0;
  return s;
}

}  // namespace

ClippedBlock CopyRect(const Surface8& dst, int64_t x, int64_t y, int64_t w, int64_t h, const Surface8& src, int64_t sx,
                      int64_t sy) {
  const ClippedBlock b = ClipBlock(dst, x, y, w, h, src, sx, sy);
  if (b.Empty()) return b;
  const size_t count = static_cast<size_t>(b.w);
  if (dst.pitch != src.pitch &&
      Overlap(BlockBytes(dst, b.x, b.y, b.w, b.h), BlockBytes(src, b.sx, b.sy, b.w, b.h))) {
    // Two views of one buffer with different row steps: through a spare copy.
    const StableSource s = Stable(dst, src, b);
    for (int r = 0; r < b.h; ++r) std::memcpy(dst.At(b.x, int64_t{b.y} + r), s.view.At(0, r), count);
    return b;
  }
  // With one row step, rows are copied from the end the block moves towards
  // (as memmove does with bytes), so no row is overwritten before it is read.
  const bool fromHighAddresses =
      reinterpret_cast<uintptr_t>(dst.At(b.x, b.y)) > reinterpret_cast<uintptr_t>(src.At(b.sx, b.sy));
  const bool lastRowFirst = fromHighAddresses == (dst.pitch > 0);
  for (int i = 0; i < b.h; ++i) {
    const int r = lastRowFirst ? b.h - 1 - i : i;
    std::memmove(dst.At(b.x, int64_t{b.y} + r), src.At(b.sx, int64_t{b.sy} + r), count);
  }
  return b;
}

ClippedBlock CopyRectMapped(const Surface8& dst, int64_t x, int64_t y, int64_t w, int64_t h, const Surface8& src,
                            int64_t sx, int64_t sy, const uint8_t (&map)[256]) {
  const ClippedBlock b = ClipBlock(dst, x, y, w, h, src, sx, sy);
  if (b.Empty()) return b;
  const StableSource s = Stable(dst, src, b);
  for (int r = 0; r < b.h; ++r) {
    uint8_t* out = dst.At(b.x, int64_t{b.y} + r);
    const uint8_t* in = s.view.At(s.x, int64_t{s.y} + r);
    for (int c = 0; c < b.w; ++c) out[c] = map[in[c]];
  }
  return b;
}

ClippedBlock CopyRectKeyed(const Surface8& dst, int64_t x, int64_t y, int64_t w, int64_t h, const Surface8& src,
                           int64_t sx, int64_t sy, uint8_t key) {
  const ClippedBlock b = ClipBlock(dst, x, y, w, h, src, sx, sy);
  if (b.Empty()) return b;
  const StableSource s = Stable(dst, src, b);
  for (int r = 0; r < b.h; ++r) {
    uint8_t* out = dst.At(b.x, int64_t{b.y} + r);
    const uint8_t* in = s.view.At(s.x, int64_t{s.y} + r);
    for (int c = 0; c < b.w; ++c)
      if (in[c] != key) out[c] = in[c];
  }
  return b;
}

ClippedBlock ExchangeRect(const Surface8& a, int64_t x, int64_t y, int64_t w, int64_t h, const Surface8& b, int64_t bx,
                          int64_t by) {
  const ClippedBlock k = ClipBlock(a, x, y, w, h, b, bx, by);
  for (int r = 0; r < k.h; ++r) {
    uint8_t* p = a.At(k.x, int64_t{k.y} + r);
    std::swap_ranges(p, p + k.w, b.At(k.sx, int64_t{k.sy} + r));
  }
  return k;
}

ClippedBlock ExchangeRectKeyed(const Surface8& a, int64_t x, int64_t y, int64_t w, int64_t h, const Surface8& b,
                               int64_t bx, int64_t by, uint8_t key) {
  const ClippedBlock k = ClipBlock(a, x, y, w, h, b, bx, by);
  for (int r = 0; r < k.h; ++r) {
    uint8_t* p = a.At(k.x, int64_t{k.y} + r);
    uint8_t* q = b.At(k.sx, int64_t{k.sy} + r);
    for (int c = 0; c < k.w; ++c) {
      // The mask is b's alone: a key pixel of a is exchanged like any other.
      if (q[c] != key) std::swap(p[c], q[c]);
    }
  }
  return k;
}

}  // namespace kavrel::imaging
