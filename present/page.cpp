// Pages: creation, the picture's storage (blank, copied, swapped, released),
// the storage mode, the cached memory context and the changed-area record.
#include "present/page.h"

#include <algorithm>
#include <cstring>

#include "imaging/dib.h"
#include "imaging/surface_copy.h"

namespace kavrel::present {

namespace {

// Builds, replaces and frees the 8-bit picture a Page owns, and keeps one box around what has
// changed in it. NewBlank and CopyPage remove the old picture, settle the palette slot and then
// call MakePicture, which fills the colour table from that slot. GetContext lends out one counted
// drawing context with the picture selected; deleting or swapping pictures ends it whatever the
// count. MarkChanged gathers changes until TakeChanged hands the box over. The storage mode is a
// single value shared by all pages.
int32_t g_pageMode = 0;

}  // namespace

bool MakePicture(Page& page, int32_t w, int32_t h, const LogicalPalette& colours) {
  if (w < 1 || h < 1) return false;
  struct {
    imaging::BitmapInfoHeader header;
    uint8_t table[256][4];
  } info{};
  info.header.size = 40;
  info.header.width = w;
  // A negative height makes the section top-down, so that bits points at row 0.
  info.header.height = -h;
  info.header.planes = 1;
  info.header.bitCount = 8;
  info.header.clrUsed = 256;
  for (size_t i = 0; i < colours.size() && i < 256; ++i) {
    // The table wants blue, green, red, while a COLORREF keeps red in its low byte: 0x00112233 is
    // stored as 11, 22, 33. Entries past the end of colours stay zero, which is black.
    info.table[i][0] = static_cast<uint8_t>(colours[i] >> 16);
    info.table[i][1] = static_cast<uint8_t>(colours[i] >> 8);
    info.table[i][2] = static_cast<uint8_t>(colours[i]);
  }
  uint8_t* bits = nullptr;
  platform::SurfaceHandle section = platform::CreateSection(&info, &bits);
  if (!section) return false;
  // The page is written to only once the section exists, so a failure leaves its fields as they
  // were.
  page.picture = section;
  page.pixels = bits;
  page.width = w;
  page.height = h;
  // Rows are padded to a multiple of four bytes, as bitmap sections require: w = 5 gives 8, and w
  // = 8 stays 8.
  page.pitch = (w + 3) & ~3;
  std::memset(bits, 0, static_cast<size_t>(page.pitch) * static_cast<size_t>(h));
  return true;
}

// The context goes even if GetContext callers still count on it, so their handles are dead
// afterwards; a late ReleaseContext with one no longer matches and does nothing.
void DeletePicture(Page& page) {
  if (page.context) {
    // Drawing still holds the context: give the picture back first.
    platform::SelectBitmap(page.context, page.savedBitmap);
    platform::DeleteSurfaceObject(page.context);
    page.context = 0;
    page.contextUses = 0;
  }
  if (page.picture) platform::DeleteSurfaceObject(page.picture);
  page.picture = 0;
  page.pixels = nullptr;
  page.width = page.height = page.pitch = 0;
}

// Compares squared distances over red, green and blue. With entries 0x000000 and 0x0000FF, colour
// 0x000080 is 16384 from the first and 16129 from the second, so the result is 1. An empty palette
// gives 0.
uint8_t NearestIndex(const LogicalPalette& colours, uint32_t colour) {
  int best = 0;
  long bestDistance = -1;
  for (size_t i = 0; i < colours.size() && i < 256; ++i) {
    long dr = static_cast<long>(colours[i] & 0xFF) - static_cast<long>(colour & 0xFF);
    long dg = static_cast<long>((colours[i] >> 8) & 0xFF) - static_cast<long>((colour >> 8) & 0xFF);
    long db = static_cast<long>((colours[i] >> 16) & 0xFF) - static_cast<long>((colour >> 16) & 0xFF);
    long d = dr * dr + dg * dg + db * db;
    // The negative start value means that nothing has been compared yet; the strict comparison
    // keeps the lower index on a tie.
    if (bestDistance < 0 || d < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = d;
    }
  }
  return static_cast<uint8_t>(best);
}

int32_t PageMode() { return g_pageMode; }

void SetPageMode(int32_t mode) { g_pageMode = mode; }

// The caller owns the page and ends it with DestroyPage. It starts without a picture or a palette
// slot.
Page* CreatePage(kernel::Task* task) {
  auto* page = new Page;
  page->task = task;
  return page;
}

void DestroyPage(Page* page) {
  if (!page) return;
  ReleasePicture(*page);
  page->magic = 0;
  delete page;
}

bool IsPage(const Page* page) { return page && page->magic == kPageMagic; }

platform::SurfaceHandle GetContext(Page& page) {
  // Each successful call needs its own ReleaseContext: after two calls the first release leaves
  // the count at 1 and the second deletes the context.
  if (page.context) {
    ++page.contextUses;
    return page.context;
  }
  page.context = platform::CreateMemoryContext();
  if (!page.context) return 0;
  page.contextUses = 1;
  // The displaced bitmap and palette are remembered because they must be selected back before the
  // context is deleted.
  page.savedBitmap = page.picture ? platform::SelectBitmap(page.context, page.picture) : 0;
  page.savedPalette = platform::SelectPalette(page.context, PaletteHandle(page.paletteSlot), false);
  platform::SelectFont(page.context, page.font);
  return page.context;
}

void SetPageFont(Page& page, platform::FontRef font) {
  page.font = std::move(font);
  // A context that is already lent out takes the new font at once; otherwise GetContext selects it
  // when it makes one.
  if (page.context) platform::SelectFont(page.context, page.font);
}

void ReleaseContext(Page& page, platform::SurfaceHandle context) {
  if (!context || context != page.context) return;
  if (--page.contextUses > 0) return;
  platform::SelectBitmap(page.context, page.savedBitmap);
  platform::SelectPalette(page.context, page.savedPalette, false);
  platform::DeleteSurfaceObject(page.context);
  page.context = 0;
  page.contextUses = 0;
  page.savedBitmap = page.savedPalette = 0;
}

namespace {

// Marked edges stay within this distance of the origin: far beyond any
// picture, and near enough that a rectangle's sizes and its corners moved by
// a window's origin stay representable.
constexpr int64_t kMarkLimit = (int64_t{1} << 30) - 1;

// Clamping happens in 64 bits, before the narrowing cast. Two opposite edges are at most 2 *
// 1073741823 = 2147483646 apart, which still fits in 32 bits.
int32_t MarkEdge(int64_t v) { return static_cast<int32_t>(std::clamp(v, -kMarkLimit, kMarkLimit)); }

}  // namespace

void MarkChanged(Page& page, const platform::Rect* rect, bool erase) {
  platform::Rect r = rect ? *rect : platform::Rect{0, 0, page.width, page.height};
  r = {MarkEdge(r.left), MarkEdge(r.top), MarkEdge(r.right), MarkEdge(r.bottom)};
  page.changedRect = r;
  // TakeChanged clears the flag but leaves the old box in place, so the first mark after it must
  // replace the box, not extend it.
  if (!page.hasChanged) {
    page.changedRegion = r;
    page.hasChanged = true;
  } else {
    // The box grows to hold both areas: (10,10,20,20) and then (15,5,30,12) give (10,5,30,20),
    // including corners neither of them touched.
    page.changedRegion.left = std::min(page.changedRegion.left, r.left);
    page.changedRegion.top = std::min(page.changedRegion.top, r.top);
    page.changedRegion.right = std::max(page.changedRegion.right, r.right);
    page.changedRegion.bottom = std::max(page.changedRegion.bottom, r.bottom);
  }
  page.changedErase = erase ? 1 : 0;
}

void MarkEdges(Page& page, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  platform::Rect r{MarkEdge(left), MarkEdge(top), MarkEdge(right), MarkEdge(bottom)};
  MarkChanged(page, &r, false);
}

void MarkArea(Page& page, int32_t x, int32_t y, int32_t w, int32_t h) {
  // The far edges are added in 64 bits: x = 2147483647 with w = 10 would overflow 32 bits, but
  // here it reaches MarkEdge intact and becomes 1073741823.
  MarkEdges(page, x, y, int64_t{x} + w, int64_t{y} + h);
}

// When it returns false, area and erase are left untouched.
bool TakeChanged(Page& page, platform::Rect& area, bool& erase) {
  if (!page.hasChanged) return false;
  area = page.changedRegion;
  erase = page.changedErase != 0;
  page.hasChanged = false;
  page.changedErase = 0;
  return true;
}

void ReleasePicture(Page& page) {
  DeletePicture(page);
  ReleasePalette(page.paletteSlot);
  // Resetting the field keeps the same slot from being released twice.
  page.paletteSlot = kNoPaletteSlot;
}

int32_t NewBlank(Page& page, int32_t w, int32_t h, const LogicalPalette& palette) {
  DeletePicture(page);
  // The new palette is added while the old slot is still held, and the old one is released
  // afterwards. An empty palette, or one that could not be added, ends as kNoPaletteSlot.
  int slot = palette.empty() ? -1 : AddPalette(palette);
  ReleasePalette(page.paletteSlot);
  page.paletteSlot = slot < 0 ? kNoPaletteSlot : slot;
  // On failure the old picture is already gone and the new palette slot stays with the page.
  if (!MakePicture(page, w, h, PaletteColours(page.paletteSlot))) return kPageCreateFailed;
  MarkChanged(page, nullptr, true);
  return kPageOk;
}

int32_t CopyPage(Page& page, Page& source) {
  if (&page == &source) return kPageOk;
  if (!source.HasPicture()) return kPageNoPicture;
  ReleasePicture(page);
  // The colours are not copied: the page joins the source's slot, and gives it back through
  // ReleasePalette like one it added itself.
  SharePalette(source.paletteSlot);
  page.paletteSlot = source.paletteSlot;
  if (!MakePicture(page, source.width, source.height, PaletteColours(page.paletteSlot))) return kPageCreateFailed;
  imaging::CopyRect(page.Pixels(), 0, 0, source.width, source.height, source.Pixels(), 0, 0);
  MarkChanged(page, nullptr, false);
  return kPageOk;
}

int32_t SwapPictures(Page& page, Page& other) {
  if (!page.HasPicture() || !other.HasPicture()) return kPageNoPicture;
  std::swap(page.picture, other.picture);
  std::swap(page.pixels, other.pixels);
  std::swap(page.width, other.width);
  std::swap(page.height, other.height);
  std::swap(page.pitch, other.pitch);
  // Each slot still has one holder for each it had before, so nothing is shared or released here.
  std::swap(page.paletteSlot, other.paletteSlot);
  // The cached contexts hold the old pictures: they go.
  for (Page* p : {&page, &other})
    if (p->context) {
      // Setting the count to 1 makes this one release delete the context, however many callers
      // hold it. savedBitmap was not swapped, so each context gets back the bitmap it came with.
      p->contextUses = 1;
      ReleaseContext(*p, p->context);
    }
  MarkChanged(page, nullptr, false);
  MarkChanged(other, nullptr, false);
  return kPageOk;
}

void PaintPalette(const Page& page, platform::PaletteEntry out[256]) {
  const LogicalPalette& colours = PaletteColours(page.paletteSlot);
  for (int i = 0; i < 256; ++i) {
    // Indexes beyond the palette paint black. The bytes run red, green, blue here, the reverse of
    // the table in MakePicture.
    uint32_t c = i < static_cast<int>(colours.size()) ? colours[static_cast<size_t>(i)] : 0;
    out[i] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16), 0};
  }
}

}  // namespace kavrel::present
