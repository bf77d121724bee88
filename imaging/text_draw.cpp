// Text on 8-bit surfaces: glyph masks from the font's cache set to one
// palette index, each glyph clipped to the rectangle before its rows are
// walked.
#include "imaging/text_draw.h"

#include <algorithm>
#include <cstring>

namespace kavrel::imaging {

namespace {

// One mask at (x, y) (its top-left), cut to clip (already on the surface).
void PutMask(const Surface8& s, const ClipRect& clip, const platform::Glyph& g, int64_t x, int64_t y, uint8_t index) {
  const int64_t left = std::max<int64_t>(x, clip.left), right = std::min<int64_t>(x + g.width - 1, clip.right);
  const int64_t top = std::max<int64_t>(y, clip.top), bottom = std::min<int64_t>(y + g.rows - 1, clip.bottom);
  if (right < left || bottom < top) return;
  // Masks hold 0xFF for ink: a select without a branch, eight pixels at a
  // time (glyph rows are short, too short for the vector loop to pay).
  const uint64_t pen = 0x0101010101010101ull * index;
  const int64_t count = right - left + 1;
  for (int64_t row = top; row <= bottom; ++row) {
    const uint8_t* m = g.mask + (row - y) * g.pitch + (left - x);
    uint8_t* d = s.At(left, row);
    int64_t n = count;
    for (; n >= 8; n -= 8, m += 8, d += 8) {
      uint64_t mm, dd;
      std::memcpy(&mm, m, 8);
      if (!mm) continue;
      std::memcpy(&dd, d, 8);
      dd = (dd & ~mm) | (pen & mm);
      std::memcpy(d, &dd, 8);
    }
    for (; n > 0; --n, ++m, ++d) *d = static_cast<uint8_t>((*d & ~*m) | (index & *m));
  }
}

}  // namespace

int64_t DrawText(const Surface8& surface, ClipRect clip, platform::Font& font, int64_t x, int64_t y,
                 std::string_view text, uint8_t index, SpaceStretch stretch) {
  clip = ClampToSurface(surface, clip);
  const platform::FontMetrics& m = font.Metrics();
  const int64_t baseline = y + m.ascent;
  const int64_t start = x;
  int32_t spaces = 0;
  for (char ch : text) {
    const auto c = static_cast<uint8_t>(ch);
    const platform::Glyph& g = font.GlyphOf(c);
    if (!clip.Empty() && g.mask && g.width > 0) PutMask(surface, clip, g, x + g.left, baseline - g.top, index);
    x += g.advance;
    if (c == ' ' && stretch.count > 0) {
      x += int64_t{stretch.extra} * (spaces + 1) / stretch.count - int64_t{stretch.extra} * spaces / stretch.count;
      ++spaces;
    }
  }
  if (font.Request().underline && !clip.Empty()) {
    const int64_t top = std::max<int64_t>(baseline + m.underlinePosition, clip.top);
    const int64_t bottom = std::min<int64_t>(baseline + m.underlinePosition + m.underlineThickness - 1, clip.bottom);
    const int64_t left = std::max<int64_t>(start, clip.left), right = std::min<int64_t>(x - 1, clip.right);
    for (int64_t row = top; row <= bottom && left <= right; ++row) std::fill(surface.At(left, row), surface.At(right + 1, row), index);
  }
  return x - start;
}

int64_t DrawSystemText(const Surface8& surface, int64_t x, int64_t y, std::string_view text, uint8_t index) {
  platform::FontRef font = platform::SystemFont();
  if (!font) return 0;
  return DrawText(surface, WholeSurface(surface), *font, x, y, text, index);
}

}  // namespace kavrel::imaging
