// Drawing on pages in the page colour: fills, pixels, lines and rectangles
// with the drawing modes, inside the page's clip region.  The pixel work is
// the surface drawing of imaging/; this file picks the pen, the raster
// operation and the clip, and marks what changed.
#include <algorithm>

#include "imaging/surface_draw.h"
#include "present/page.h"

namespace kavrel::present {

namespace {

// The page's clip region (or the whole picture) as a clip rectangle on its
// surface.  The region's edges are script values anywhere in the 32-bit
// range; they are cut to the picture before the edges become inclusive.
imaging::ClipRect DrawingClip(const Page& p) {
  if (!p.hasClip) return imaging::WholeSurface(p.Pixels());
  auto cut = [](int32_t v, int32_t limit) { return std::clamp(v, 0, limit); };
  return {cut(p.clip.left, p.width), cut(p.clip.top, p.height), cut(p.clip.right, p.width) - 1,
          cut(p.clip.bottom, p.height) - 1};
}

// Marks the corners' bounding box plus one pixel to the right and below.
void MarkCorners(Page& p, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  MarkEdges(p, std::min(x1, x2), std::min(y1, y2), int64_t{std::max(x1, x2)} + 1, int64_t{std::max(y1, y2)} + 1);
}

}  // namespace

int RasterOperation(int32_t mode) {
  if (mode >= 1 && mode <= 16) return mode;
  switch (mode) {
    case -1: return imaging::kRopNot;
    case -2: return imaging::kRopBlack;
    case -3: return imaging::kRopWhite;
    case -4: return imaging::kRopXorPen;
    default: return imaging::kRopCopyPen;
  }
}

uint8_t PenIndex(const Page& page) { return NearestIndex(PaletteColours(page.paletteSlot), page.colour); }

void Fill(Page& page, uint32_t colour) {
  if (!page.HasPicture()) return;
  const uint8_t index = NearestIndex(PaletteColours(page.paletteSlot), colour);
  imaging::FillRect(page.Pixels(), DrawingClip(page), 0, 0, page.width, page.height, imaging::kRopCopyPen, index);
  MarkChanged(page, nullptr, false);
}

void Pixel(Page& page, int32_t x, int32_t y) {
  if (!page.HasPicture()) return;
  imaging::Plot(page.Pixels(), DrawingClip(page), x, y, imaging::kRopCopyPen, PenIndex(page));
  MarkEdges(page, int64_t{x} - 1, int64_t{y} - 1, int64_t{x} + 1, int64_t{y} + 1);
}

void Line(Page& page, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t mode) {
  if (!page.HasPicture()) return;
  imaging::DrawLine(page.Pixels(), DrawingClip(page), x1, y1, x2, y2, RasterOperation(mode), PenIndex(page));
  MarkCorners(page, x1, y1, x2, y2);
}

void Rectangle(Page& page, int32_t l, int32_t t, int32_t r, int32_t b, int32_t mode) {
  if (!page.HasPicture()) return;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  imaging::FrameRect(page.Pixels(), DrawingClip(page), l, t, r, b, RasterOperation(mode), PenIndex(page));
  MarkCorners(page, l, t, r, b);
}

void FilledRectangle(Page& page, int32_t l, int32_t t, int32_t r, int32_t b, int32_t mode) {
  if (!page.HasPicture()) return;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  imaging::FillRect(page.Pixels(), DrawingClip(page), l, t, r, b, RasterOperation(mode), PenIndex(page));
  MarkCorners(page, l, t, r, b);
}

}  // namespace kavrel::present
