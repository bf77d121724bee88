// Text on pages: measuring, plain drawing into the page's 8-bit picture,
// and the smoothing renderer (text rendered at the scale factor into an
// enlarged copy of the area under it, then reduced 2 by 2 through the
// palette slot's blend table).
#include "present/text_render.h"

#include <algorithm>
#include <cmath>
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
  platform::FontRequest r = font.Request();
  const int32_t height = r.height != 0 ? r.height : font.Metrics().height;
  r.height = static_cast<int32_t>(height * factor);
  r.width = static_cast<int32_t>(r.width * factor);
  platform::FontRef big = platform::CreateFont(r);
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

  std::vector<uint8_t> small(static_cast<size_t>(smallWidth * smallHeight), 0);
  const imaging::Surface8 surface = page.Pixels();
  for (int64_t row = 0; row < smallHeight; ++row) {
    const int64_t py = oy + row;
    if (py < 0 || py >= surface.height) continue;
    for (int64_t col = 0; col < smallWidth; ++col) {
      const int64_t px = ox + col;
      if (px >= 0 && px < surface.width) small[static_cast<size_t>(row * smallWidth + col)] = *surface.At(px, py);
    }
  }
  const int64_t bw = smallWidth * 2, bh = smallHeight * 2;
  std::vector<uint8_t> large(static_cast<size_t>(bw * bh));
  for (int64_t row = 0; row < smallHeight; ++row) {
    const uint8_t* s = small.data() + row * smallWidth;
    uint8_t* d0 = large.data() + (row * 2) * bw;
    uint8_t* d1 = d0 + bw;
    for (int64_t col = 0; col < smallWidth; ++col) d0[col * 2] = d0[col * 2 + 1] = d1[col * 2] = d1[col * 2 + 1] = s[col];
  }
  const imaging::Surface8 bigSurface{large.data(), static_cast<ptrdiff_t>(bw), static_cast<int>(bw),
                                     static_cast<int>(bh)};
  const imaging::ClipRect whole = imaging::WholeSurface(bigSurface);
  if (task)
    for (auto s = task->shadows.rbegin(); s != task->shadows.rend(); ++s)
      imaging::DrawText(bigSurface, whole, *big, 10 + int64_t{s->dx}, 10 + int64_t{s->dy}, text,
                        IndexOf(page, FromRgb(s->colour)), bigStretch);
  imaging::DrawText(bigSurface, whole, *big, 10, 10, text, IndexOf(page, colour), bigStretch);
  const uint8_t* t = table.data();
  for (int64_t row = 0; row < smallHeight; ++row) {
    const int64_t py = oy + row;
    const bool rowInside = py >= clip.top && py <= clip.bottom;
    const uint8_t* top = large.data() + row * 2 * bw;
    const uint8_t* bottom = top + bw;
    for (int64_t col = 0; col < smallWidth; ++col) {
      const int64_t px = ox + col;
      if (!rowInside || px < clip.left || px > clip.right) continue;
      const uint8_t left = t[top[col * 2] * 256 + bottom[col * 2]];
      const uint8_t right = t[top[col * 2 + 1] * 256 + bottom[col * 2 + 1]];
      *surface.At(px, py) = t[left * 256 + right];
    }
  }
}

}  // namespace kavrel::present
