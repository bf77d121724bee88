// Text on pages: measuring, plain drawing into the page's 8-bit picture,
// and the smoothing renderer (text rendered at the scale factor into an
// enlarged copy of the area under it, then reduced 2 by 2 through the
// palette slot's blend table).
#include "present/text_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "imaging/blend_table.h"
#include "kernel/task.h"

namespace kavrel::present {

namespace {

imaging::ClipRect PageClip(const Page& page) {
  imaging::ClipRect c = imaging::WholeSurface(page.Pixels());
  if (page.hasClip) {
    c.left = std::max(c.left, page.clip.left);
    c.top = std::max(c.top, page.clip.top);
    c.right = std::min(c.right, page.clip.right - 1);
    c.bottom = std::min(c.bottom, page.clip.bottom - 1);
  }
  return c;
}

uint8_t IndexOf(const Page& page, uint32_t colourRef) {
  return NearestIndex(PaletteColours(page.paletteSlot), colourRef & 0xFFFFFF);
}

// 0xRRGGBB (a script's colour) as a COLORREF.
uint32_t FromRgb(uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

void DrawPlain(Page& page, platform::Font& font, int64_t x, int64_t y, std::string_view text, uint32_t colour,
               imaging::SpaceStretch stretch) {
  imaging::DrawText(page.Pixels(), PageClip(page), font, x, y, text, IndexOf(page, colour), stretch);
}

}  // namespace

TextSize MeasureText(platform::Font& font, std::string_view text) {
  TextSize size;
  const int32_t line = font.Metrics().height + 1;
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    size.width = std::max(size.width, font.Measure(piece.data(), piece.size()));
    size.height += line;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return size;
}

void DrawTextLine(Page& page, platform::Font& font, int32_t x, int32_t y, std::string_view text, uint32_t colour,
                  imaging::SpaceStretch stretch) {
  if (!page.HasPicture()) return;
  kernel::Task* task = page.task;
  if (!task || !task->smoothing) {
    DrawPlain(page, font, x, y, text, colour, stretch);
    return;
  }
  if (BlendTable(page.paletteSlot).size() < imaging::kBlendTableSize) {
    // Without a table each shadow is plain text half its offset away.
    for (auto s = task->shadows.rbegin(); s != task->shadows.rend(); ++s)
      DrawPlain(page, font, int64_t{x} + s->dx / 2, int64_t{y} + s->dy / 2, text, FromRgb(s->colour), stretch);
    DrawPlain(page, font, x, y, text, colour, stretch);
    return;
  }
  DrawSmoothedLine(page, font, x, y, text, colour, stretch);
}

void DrawSmoothedLine(Page& page, platform::Font& font, int32_t x, int32_t y, std::string_view text, uint32_t colour,
                      imaging::SpaceStretch stretch) {
  std::span<const uint8_t> table = BlendTable(page.paletteSlot);
  if (!page.HasPicture() || table.size() < imaging::kBlendTableSize) return;
  kernel::Task* task = page.task;
  const double factor = task ? std::clamp(task->fontScale, 1.0, 2.0) : 2.0;
  platform::FontRequest larger = font.Request();
  const int32_t height = larger.height != 0 ? larger.height : font.Metrics().height;
  larger.height = static_cast<int32_t>(height * factor);
  larger.width = static_cast<int32_t>(larger.width * factor);
  platform::FontRef big = platform::CreateFont(larger);
  if (!big) {
    DrawPlain(page, font, x, y, text, colour, stretch);
    return;
  }
  imaging::SpaceStretch bigStretch{stretch.extra * 2, stretch.count};
  const int64_t bigWidth = big->Measure(text.data(), text.size()) + int64_t{bigStretch.extra};
  const int64_t w = (bigWidth + 1) / 2, h = (big->Metrics().height + 1) / 2;
  // A string as wide as no page can be only costs its visible part: the
  // buffer is cut to the page (plus the margins) first.
  const int64_t smallWidth = std::min<int64_t>((w + 10 + 3) & ~int64_t{3}, int64_t{page.width} + 16);
  const int64_t smallHeight = std::min<int64_t>(h + 10, int64_t{page.height} + 16);
  const int64_t ox = int64_t{x} - 5, oy = int64_t{y} - 5;
  const imaging::ClipRect clip = PageClip(page);
  if (ox > clip.right || oy > clip.bottom || ox + smallWidth <= clip.left || oy + smallHeight <= clip.top) return;

  const imaging::Surface8 surface = page.Pixels();
  const int64_t bw = smallWidth * 2, bh = smallHeight * 2;
  // Where ink can land in the large buffer: the glyphs' boxes of the text
  // and of each shadow.  Outside it every 2 by 2 block is one page pixel
  // p doubled, which reduces to blend(blend(p, p), blend(p, p)): one look-up.
  int64_t inkLeft = INT64_MAX, inkRight = INT64_MIN, inkTop = INT64_MAX, inkBottom = INT64_MIN;
  {
    const int64_t baseline = big->Metrics().ascent;
    int64_t pen = 0;
    int32_t spaces = 0;
    for (char ch : text) {
      const platform::Glyph& g = big->GlyphOf(static_cast<uint8_t>(ch));
      if (g.width > 0 && g.rows > 0) {
        inkLeft = std::min(inkLeft, pen + g.left);
        inkRight = std::max(inkRight, pen + g.left + g.width);
        inkTop = std::min(inkTop, baseline - g.top);
        inkBottom = std::max(inkBottom, baseline - g.top + g.rows);
      }
      pen += g.advance;
      if (ch == ' ' && bigStretch.count > 0) {
        pen += int64_t{bigStretch.extra} * (spaces + 1) / bigStretch.count -
               int64_t{bigStretch.extra} * spaces / bigStretch.count;
        ++spaces;
      }
    }
    if (big->Request().underline) {
      inkLeft = std::min<int64_t>(inkLeft, 0);
      inkRight = std::max(inkRight, pen);
      inkBottom = std::max<int64_t>(inkBottom, baseline + big->Metrics().underlinePosition +
                                                   big->Metrics().underlineThickness);
      inkTop = std::min<int64_t>(inkTop, baseline);
    }
  }
  int64_t dxLow = 0, dxHigh = 0, dyLow = 0, dyHigh = 0;
  if (task)
    for (const kernel::Task::TextShadow& sh : task->shadows) {
      dxLow = std::min<int64_t>(dxLow, sh.dx);
      dxHigh = std::max<int64_t>(dxHigh, sh.dx);
      dyLow = std::min<int64_t>(dyLow, sh.dy);
      dyHigh = std::max<int64_t>(dyHigh, sh.dy);
    }
  // The inked blocks in buffer columns and rows (small pixels), cut to it.
  int64_t blockLeft = 0, blockRight = 0, blockTop = 0, blockBottom = 0;
  if (inkLeft < inkRight) {
    blockLeft = std::clamp<int64_t>((10 + inkLeft + dxLow) >> 1, 0, smallWidth);
    blockRight = std::clamp<int64_t>((10 + inkRight + dxHigh + 1) >> 1, blockLeft, smallWidth);
    blockTop = std::clamp<int64_t>((10 + inkTop + dyLow) >> 1, 0, smallHeight);
    blockBottom = std::clamp<int64_t>((10 + inkBottom + dyHigh + 1) >> 1, blockTop, smallHeight);
  }

  // The large buffer is kept from line to line (the renderer runs on the
  // task's thread only); the inked blocks are enlarged from the page before
  // the text goes in, the rest of it is never read.
  thread_local std::vector<uint8_t> large;
  large.resize(static_cast<size_t>(bw * bh));
  const int64_t onLeft = std::clamp<int64_t>(-ox, blockLeft, blockRight);
  const int64_t onRight = std::clamp<int64_t>(int64_t{surface.width} - ox, onLeft, blockRight);
  for (int64_t row = blockTop; row < blockBottom; ++row) {
    const int64_t py = oy + row;
    uint8_t* d0 = large.data() + (row * 2) * bw;
    const bool onPage = py >= 0 && py < surface.height;
    const int64_t l = onPage ? onLeft : blockRight, r = onPage ? onRight : blockRight;
    std::memset(d0 + blockLeft * 2, 0, static_cast<size_t>((l - blockLeft) * 2));
    if (r > l) {
      const uint8_t* src = surface.At(ox + l, py);
      uint8_t* out = d0 + l * 2;
      for (int64_t n = r - l; n > 0; --n, ++src, out += 2) out[0] = out[1] = *src;
    }
    std::memset(d0 + r * 2, 0, static_cast<size_t>((blockRight - r) * 2));
    std::memcpy(d0 + bw + blockLeft * 2, d0 + blockLeft * 2, static_cast<size_t>((blockRight - blockLeft) * 2));
  }
  const imaging::Surface8 bigSurface{large.data(), static_cast<ptrdiff_t>(bw), static_cast<int>(bw),
                                     static_cast<int>(bh)};
  const imaging::ClipRect inked{static_cast<int>(blockLeft * 2), static_cast<int>(blockTop * 2),
                                static_cast<int>(blockRight * 2 - 1), static_cast<int>(blockBottom * 2 - 1)};
  if (task)
    for (auto s = task->shadows.rbegin(); s != task->shadows.rend(); ++s)
      imaging::DrawText(bigSurface, inked, *big, 10 + int64_t{s->dx}, 10 + int64_t{s->dy}, text,
                        IndexOf(page, FromRgb(s->colour)), bigStretch);
  imaging::DrawText(bigSurface, inked, *big, 10, 10, text, IndexOf(page, colour), bigStretch);

  // Each 2 by 2 block: blend(blend(top-left, bottom-left), blend(top-right,
  // bottom-right)), written where the page and its clip are.
  const uint8_t* t = table.data();
  uint8_t self[256];
  bool selfIsSame = true;  // the usual palette of distinct colours
  for (int p = 0; p < 256; ++p) {
    const uint8_t half = t[p * 256 + p];
    self[p] = t[half * 256 + half];
    selfIsSame = selfIsSame && self[p] == p;
  }
  const int64_t inLeft = std::clamp<int64_t>(int64_t{clip.left} - ox, 0, smallWidth);
  const int64_t inRight = std::clamp<int64_t>(int64_t{clip.right} + 1 - ox, inLeft, smallWidth);
  const int64_t top = std::clamp<int64_t>(int64_t{clip.top} - oy, 0, smallHeight);
  const int64_t bottom = std::clamp<int64_t>(int64_t{clip.bottom} + 1 - oy, top, smallHeight);
  for (int64_t row = top; row < bottom; ++row) {
    uint8_t* d = surface.At(ox, oy + row);
    const bool inkedRow = row >= blockTop && row < blockBottom;
    const int64_t l = inkedRow ? std::clamp(blockLeft, inLeft, inRight) : inRight;
    const int64_t rr = inkedRow ? std::clamp(blockRight, l, inRight) : inRight;
    if (!selfIsSame)
      for (int64_t col = inLeft; col < l; ++col) d[col] = self[d[col]];
    const uint8_t* upper = large.data() + row * 2 * bw;
    const uint8_t* lower = upper + bw;
    for (int64_t col = l; col < rr; ++col) {
      uint16_t u, v;
      std::memcpy(&u, upper + col * 2, 2);
      std::memcpy(&v, lower + col * 2, 2);
      const uint8_t a = static_cast<uint8_t>(u);
      // Blocks of one colour (ink inside strokes, the ground between them)
      // are most blocks: their result is the one-colour look-up.
      if (u == v && (u >> 8) == a) {
        d[col] = self[a];
        continue;
      }
      const uint8_t b = static_cast<uint8_t>(u >> 8), c = static_cast<uint8_t>(v), e = static_cast<uint8_t>(v >> 8);
      d[col] = t[t[a * 256 + c] * 256 + t[b * 256 + e]];
    }
    if (!selfIsSame)
      for (int64_t col = rr; col < inRight; ++col) d[col] = self[d[col]];
  }
}

}  // namespace kavrel::present
