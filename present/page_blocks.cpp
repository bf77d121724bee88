// Blocks between pages: copies with missing positions completed, exchanges,
// transparent copies and exchanges, and the one saved area of a page (cut and
// paste back).  The rows are moved by the surface copies of imaging/; this
// file holds the page rules: position completion, the refusals and their
// results, the picture an empty destination gets, and the marking.
#include <algorithm>

#include "imaging/surface_copy.h"
#include "present/page.h"

namespace kavrel::present {

namespace {

// The completion rule of the block operations: a negative coordinate takes
// the other rectangle's; both negative become 0.
void Complete(int32_t& a, int32_t& b) {
  if (a < 0 && b < 0) a = b = 0;
  else if (a < 0) a = b;
  else if (b < 0) b = a;
}

bool Inside(const Page& p, int32_t x, int32_t y, int32_t w, int32_t h) {
  return x >= 0 && y >= 0 && w >= 0 && h >= 0 && int64_t{x} + w <= p.width && int64_t{y} + h <= p.height;
}

// Callers check that both blocks lie inside their pictures.
bool Overlap(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t w, int32_t h) {
  return ax < bx + w && bx < ax + w && ay < by + h && by < ay + h;
}

void MarkBlock(Page& p, const imaging::ClippedBlock& b) {
  if (!b.Empty()) MarkArea(p, b.x, b.y, b.w, b.h);
}

}  // namespace

int32_t CopyBlock(Page& page, int32_t dx, int32_t dy, int32_t w, int32_t h, Page& source, int32_t sx, int32_t sy) {
  if (!source.HasPicture()) return kPageNoPicture;
  Complete(sx, dx);
  Complete(sy, dy);
  if (w < 0) w = source.width;
  if (h < 0) h = source.height;
  if (!page.HasPicture()) {
    SharePalette(source.paletteSlot);
    ReleasePalette(page.paletteSlot);
    page.paletteSlot = source.paletteSlot;
    if (!MakePicture(page, source.width, source.height, PaletteColours(page.paletteSlot))) return kPageCreateFailed;
  }
  MarkBlock(page, imaging::CopyRect(page.Pixels(), dx, dy, w, h, source.Pixels(), sx, sy));
  return kPageOk;
}

int32_t ExchangeBlocks(Page& page, int32_t dx, int32_t dy, int32_t w, int32_t h, Page& other, int32_t sx, int32_t sy) {
  if (!page.HasPicture() || !other.HasPicture()) return kPageNoPicture;
  Complete(sx, dx);
  Complete(sy, dy);
  if (!Inside(page, dx, dy, w, h) || !Inside(other, sx, sy, w, h)) return kPageOutside;
  if (&page == &other && Overlap(dx, dy, sx, sy, w, h)) return kPageOverlap;
  imaging::ExchangeRect(page.Pixels(), dx, dy, w, h, other.Pixels(), sx, sy);
  MarkArea(page, dx, dy, w, h);
  MarkArea(other, sx, sy, w, h);
  return kPageOk;
}

int32_t TransparentCopy(Page& page, int32_t dx, int32_t dy, int32_t w, int32_t h, Page& source, int32_t sx,
                        int32_t sy, uint8_t key) {
  if (!source.HasPicture()) return kPageNoPicture;
  Complete(sx, dx);
  Complete(sy, dy);
  if (w < 0 && h < 0) return kPageOk;
  if (!page.HasPicture()) return kPageNoDestination;
  imaging::CopyRectKeyed(page.Pixels(), dx, dy, w, h, source.Pixels(), sx, sy, key);
  // The block as asked for is marked, not its clipped part.
  if (w > 0 && h > 0) MarkArea(page, dx, dy, w, h);
  return kPageOk;
}

int32_t TransparentExchange(Page& page, int32_t dx, int32_t dy, int32_t w, int32_t h, Page& other, int32_t sx,
                            int32_t sy, uint8_t key) {
  if (!page.HasPicture() || !other.HasPicture()) return kPageNoPicture;
  if ((dx < 0 && sx < 0) || (dy < 0 && sy < 0)) return kPageOutside;
  Complete(sx, dx);
  Complete(sy, dy);
  if (w < 0 && h < 0) return kPageOk;
  if (!Inside(page, dx, dy, w, h) || !Inside(other, sx, sy, w, h)) return kPageOutside;
  if (&page == &other && Overlap(dx, dy, sx, sy, w, h)) return kPageOverlap;
  imaging::ExchangeRectKeyed(page.Pixels(), dx, dy, w, h, other.Pixels(), sx, sy, key);
  MarkArea(page, dx, dy, w, h);
  MarkArea(other, sx, sy, w, h);
  return kPageOk;
}

void SaveArea(Page& page, int32_t x, int32_t y, int32_t w, int32_t h) {
  page.savedArea.clear();
  page.savedAt = {};
  if (!page.HasPicture()) return;
  const int64_t x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{x} + std::max(w, 0), page.width);
  const int64_t y1 = std::min<int64_t>(int64_t{y} + std::max(h, 0), page.height);
  if (x1 <= x0 || y1 <= y0) return;
  page.savedAt = {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1)};
  const int cols = page.savedAt.Width(), rows = page.savedAt.Height();
  page.savedArea.resize(static_cast<size_t>(cols) * static_cast<size_t>(rows));
  // Rows packed: the pitch of the saved copy is its width.
  imaging::CopyRect({page.savedArea.data(), cols, cols, rows}, 0, 0, cols, rows, page.Pixels(), x0, y0);
}

void RestoreArea(Page& page) {
  const platform::Rect a = page.savedAt;
  if (page.HasPicture() && !page.savedArea.empty() && a.right <= page.width && a.bottom <= page.height) {
    const imaging::Surface8 saved{page.savedArea.data(), a.Width(), a.Width(), a.Height()};
    imaging::CopyRect(page.Pixels(), a.left, a.top, a.Width(), a.Height(), saved, 0, 0);
    MarkChanged(page, &a, false);
  }
  page.savedArea.clear();
  page.savedAt = {};
}

}  // namespace kavrel::present
