// Blocks: copies, fills, saved blocks and the string and text-size helpers.
#include "imaging/blocks.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kavrel::imaging {

namespace {

constexpr char kSavedTag[4] = {'S', 'S', 'A', 'V'};

// Indexes k in 0 .. count - 1 with base + dir*k inside 0 .. limit - 1.
struct Range {
  int64_t first, last;
};
// Solves the bounds for k instead of testing each pixel. With base 5, dir -1 and limit 4 it gives
// k = 2 .. 5, the positions 3 down to 0; a count of 4 then cuts that to 2 .. 3. An empty range
// comes out as first > last, which callers must test.
Range Inside(int64_t base, int dir, int64_t limit, int64_t count) {
  Range r = dir > 0 ? Range{-base, limit - 1 - base} : Range{base - (limit - 1), base};
  r.first = std::max<int64_t>(r.first, 0);
  r.last = std::min<int64_t>(r.last, count - 1);
  return r;
}
Range Both(Range a, Range b) { return {std::max(a.first, b.first), std::min(a.last, b.last)}; }

// Does no bounds check: x and y must already be clipped.
uint8_t* At(const Surface8& s, int64_t x, int64_t y) { return s.pixels + y * s.pitch + x; }

// Low byte first, whatever the machine's byte order; bits above 16 are dropped.
void Write16(uint8_t* p, int v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
int Read16(const uint8_t* p) { return p[0] | (p[1] << 8); }

}  // namespace

// Clips step numbers, not coordinates: a step survives only if both its source and its destination
// pixel exist, so the two sides stay paired even when mirrored. Sizes are widened before negation,
// so the smallest int does not overflow.
void CopyBlock(const Surface8& dst, int x, int y, int w, int h, const Surface8& src, int sx, int sy) {
  const int64_t width = w < 0 ? -int64_t{w} : w, height = h < 0 ? -int64_t{h} : h;
  const int wdir = w < 0 ? -1 : 1, hdir = h < 0 ? -1 : 1;
  const Range cols = Both(Inside(sx, 1, src.width, width), Inside(x, wdir, dst.width, width));
  const Range rows = Both(Inside(sy, 1, src.height, height), Inside(y, hdir, dst.height, height));
  if (cols.first > cols.last || rows.first > rows.last) return;
  const size_t count = static_cast<size_t>(cols.last - cols.first + 1);
  for (int64_t k = rows.first; k <= rows.last; ++k) {
    const uint8_t* in = At(src, sx + cols.first, sy + k);
    uint8_t* out = At(dst, x + wdir * cols.first, y + hdir * k);
    if (wdir > 0) {
      // Source and destination rows may overlap within one picture, which memcpy does not allow.
      std::memmove(out, in, count);
    } else {
      for (size_t c = 0; c < count; ++c) *(out - c) = in[c];
    }
  }
}

void SetBlock(const Surface8& dst, int x, int y, int w, int h, uint8_t colour) {
  const int64_t width = w < 0 ? -int64_t{w} : w, height = h < 0 ? -int64_t{h} : h;
  // A leftward block is the same columns as a rightward one from its far end.
  const int64_t left = w < 0 ? int64_t{x} + w + 1 : x;
  const Range cols = Inside(left, 1, dst.width, width);
  const Range rows = Inside(y, h < 0 ? -1 : 1, dst.height, height);
  if (cols.first > cols.last || rows.first > rows.last) return;
  const size_t count = static_cast<size_t>(cols.last - cols.first + 1);
  for (int64_t k = rows.first; k <= rows.last; ++k)
    std::memset(At(dst, left + cols.first, y + (h < 0 ? -k : k)), colour, count);
}

bool GetBlock(std::span<uint8_t> out, int w, int h, const Surface8& src, int x, int y) {
  // Tested against the requested size; clipping only shrinks the block, so the rows written below
  // always fit.
  if (out.size() < SavedBlockSize(w, h)) return false;
  int64_t bx = x, by = y, bw = w, bh = h;
  // With x = -3 and w = 10, the block becomes 7 columns starting at 0.
  if (bx < 0) bw += bx, bx = 0;
  if (by < 0) bh += by, by = 0;
  bw = std::min<int64_t>(bw, src.width - bx);
  bh = std::min<int64_t>(bh, src.height - by);
  // Both sizes are zeroed together, so a block outside in one direction alone still records 0 by
  // 0.
  if (bw <= 0 || bh <= 0) bw = bh = 0;
  std::memcpy(out.data(), kSavedTag, 4);
  Write16(out.data() + 4, static_cast<int>(bw));
  Write16(out.data() + 6, static_cast<int>(bh));
  Write16(out.data() + 8, static_cast<int>(bx));
  Write16(out.data() + 10, static_cast<int>(by));
  // Rows are padded to four bytes, 5 columns taking 8; the padding bytes keep whatever out held
  // before.
  const size_t rowBytes = (static_cast<size_t>(bw) + 3) & ~size_t{3};
  for (int64_t r = 0; r < bh; ++r)
    std::memcpy(out.data() + kSavedBlockHeader + static_cast<size_t>(r) * rowBytes, At(src, bx, by + r),
                static_cast<size_t>(bw));
  return true;
}

bool PutBlock(const Surface8& dst, std::span<const uint8_t> saved) {
  if (saved.size() < kSavedBlockHeader || std::memcmp(saved.data(), kSavedTag, 4) != 0) return false;
  // The fields are read as unsigned, so the position is never negative and only the right and
  // bottom edges need cutting.
  const int w = Read16(saved.data() + 4), h = Read16(saved.data() + 6);
  const int x = Read16(saved.data() + 8), y = Read16(saved.data() + 10);
  if (saved.size() < SavedBlockSize(w, h)) return false;
  // The step between stored rows follows the saved width, not the clipped cols, or later rows
  // would be read from the wrong place.
  const size_t rowBytes = (static_cast<size_t>(w) + 3) & ~size_t{3};
  const int64_t cols = std::min<int64_t>(w, dst.width - int64_t{x});
  const int64_t rows = std::min<int64_t>(h, dst.height - int64_t{y});
  // A block wholly outside dst draws nothing, yet the call still returns true.
  for (int64_t r = 0; r < rows && cols > 0; ++r)
    std::memcpy(At(dst, x, y + r), saved.data() + kSavedBlockHeader + static_cast<size_t>(r) * rowBytes,
                static_cast<size_t>(cols));
  return true;
}

// Since the shorter string is always the one judged, "AB" and "ABC" give 1 in either order; only
// strings of equal length swap sign with their arguments.
int ComparePascalStrings(const uint8_t* first, const uint8_t* second) {
  const bool firstShorter = first[0] <= second[0];
  const uint8_t* shorter = firstShorter ? first : second;
  const uint8_t* longer = firstShorter ? second : first;
  for (int k = 1; k <= shorter[0]; ++k) {
    if (shorter[k] != longer[k]) return shorter[k] < longer[k] ? -1 : 1;
  }
  return first[0] == second[0] ? 0 : 1;
}

int CompareCToPascal(const char* text, const uint8_t* pascal) {
  // Room for the longest length-prefixed string, 255 characters, and the terminator. A zero byte
  // inside pascal ends the comparison there.
  char buffer[256];
  std::memcpy(buffer, pascal + 1, pascal[0]);
  buffer[pascal[0]] = 0;
  const int r = std::strcmp(text, buffer);  // strcmp compares as unsigned char
  // strcmp promises only a sign, so the result is reduced to -1, 0 or 1.
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int BitCount(uint32_t value) { return std::popcount(value); }

}  // namespace kavrel::imaging
