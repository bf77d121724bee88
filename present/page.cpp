// Pages and the PaletteManager.
#include "present/page.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <mutex>

#include "imaging/bitmap.h"
#include "imaging/sprite.h"
#include "kernel/errors.h"
#include "platform/platform.h"

namespace kavrel::present {

namespace {

// ---- PaletteManager --------------------------------------------------------

struct PaletteSlot {
  int32_t references = 0;
  platform::SurfaceHandle handle = 0;
  LogicalPalette colours;
};

struct PaletteTable {
  std::mutex lock;
  std::array<PaletteSlot, kPaletteSlots> slots;
  platform::SurfaceHandle defaultHandle = 0;
  LogicalPalette defaultColours;
};

// The default palette: the twenty static colours of the classic system
// palette (black first, white last).
const uint32_t kDefaultColours[20] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0, 0xC0DCC0, 0xF0CAA6,
    0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

PaletteTable& Palettes() {
  static PaletteTable* table = [] {
    auto* t = new PaletteTable;
    t->defaultColours.assign(std::begin(kDefaultColours), std::end(kDefaultColours));
    t->defaultHandle = platform::CreatePalette(t->defaultColours);
    return t;
  }();
  return *table;
}

int FreeSlot(PaletteTable& t) {
  for (int i = 0; i < kPaletteSlots; ++i)
    if (t.slots[i].references == 0) return i;
  return -1;
}

int32_t g_pageMode = 0;

}  // namespace

int AddPalette(const LogicalPalette& palette) {
  PaletteTable& t = Palettes();
  std::lock_guard guard(t.lock);
  for (int i = 0; i < kPaletteSlots; ++i)
    if (t.slots[i].references > 0 && t.slots[i].colours == palette) {
      ++t.slots[i].references;
      return i;
    }
  int i = FreeSlot(t);
  if (i < 0) return -1;
  t.slots[i].references = 1;
  t.slots[i].colours = palette;
  t.slots[i].handle = platform::CreatePalette(palette);
  return i;
}

int AddPaletteHandle(platform::SurfaceHandle palette) {
  PaletteTable& t = Palettes();
  std::lock_guard guard(t.lock);
  int i = FreeSlot(t);
  if (i < 0) {
    platform::DeleteSurfaceObject(palette);
    return -1;
  }
  t.slots[i].references = 1;
  t.slots[i].handle = palette;
  platform::GetPaletteColours(palette, t.slots[i].colours);
  return i;
}

void ReleasePalette(int slot) {
  if (slot < 0 || slot >= kPaletteSlots) return;
  PaletteTable& t = Palettes();
  std::lock_guard guard(t.lock);
  PaletteSlot& s = t.slots[slot];
  if (s.references == 0 || --s.references > 0) return;
  platform::DeleteSurfaceObject(s.handle);
  s.handle = 0;
  s.colours.clear();
}

void SharePalette(int slot) {
  if (slot < 0 || slot >= kPaletteSlots) return;
  PaletteTable& t = Palettes();
  std::lock_guard guard(t.lock);
  if (t.slots[slot].references > 0) ++t.slots[slot].references;
}

platform::SurfaceHandle PaletteHandle(int slot) {
  PaletteTable& t = Palettes();
  std::lock_guard guard(t.lock);
  if (slot < 0 || slot >= kPaletteSlots || t.slots[slot].references == 0) return t.defaultHandle;
  return t.slots[slot].handle;
}

const LogicalPalette& PaletteColours(int slot) {
  PaletteTable& t = Palettes();
  std::lock_guard guard(t.lock);
  if (slot < 0 || slot >= kPaletteSlots || t.slots[slot].references == 0) return t.defaultColours;
  return t.slots[slot].colours;
}

int PaletteReferences(int slot) {
  if (slot < 0 || slot >= kPaletteSlots) return 0;
  PaletteTable& t = Palettes();
  std::lock_guard guard(t.lock);
  return t.slots[slot].references;
}

// ---- Page ------------------------------------------------------------------

namespace {

// A top-down 8-bit section of w by h with the colours as its table.
bool MakePicture(Page& page, int32_t w, int32_t h, const LogicalPalette& colours) {
  if (w < 1 || h < 1) return false;
  struct {
    imaging::BitmapInfoHeader header;
    uint8_t table[256][4];
  } info{};
  info.header.size = 40;
  info.header.width = w;
  info.header.height = -h;
  info.header.planes = 1;
  info.header.bitCount = 8;
  info.header.clrUsed = 256;
  for (size_t i = 0; i < colours.size() && i < 256; ++i) {
    info.table[i][0] = static_cast<uint8_t>(colours[i] >> 16);
    info.table[i][1] = static_cast<uint8_t>(colours[i] >> 8);
    info.table[i][2] = static_cast<uint8_t>(colours[i]);
  }
  uint8_t* bits = nullptr;
  platform::SurfaceHandle section = platform::CreateSection(&info, &bits);
  if (!section) return false;
  page.picture = section;
  page.pixels = bits;
  page.width = w;
  page.height = h;
  page.pitch = (w + 3) & ~3;
  std::memset(bits, 0, static_cast<size_t>(page.pitch) * static_cast<size_t>(h));
  return true;
}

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

// The index of the palette entry nearest to a COLORREF.
uint8_t NearestIndex(const LogicalPalette& colours, uint32_t colour) {
  int best = 0;
  long bestDistance = -1;
  for (size_t i = 0; i < colours.size() && i < 256; ++i) {
    long dr = static_cast<long>(colours[i] & 0xFF) - static_cast<long>(colour & 0xFF);
    long dg = static_cast<long>((colours[i] >> 8) & 0xFF) - static_cast<long>((colour >> 8) & 0xFF);
    long db = static_cast<long>((colours[i] >> 16) & 0xFF) - static_cast<long>((colour >> 16) & 0xFF);
    long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = d;
    }
  }
  return static_cast<uint8_t>(best);
}

// The completion rule of the block operations: a negative coordinate takes
// the other rectangle's; both negative become 0.
bool InClip(const Page& p, int32_t x, int32_t y) {
  return !p.hasClip || (x >= p.clip.left && x < p.clip.right && y >= p.clip.top && y < p.clip.bottom);
}

void Complete(int32_t& a, int32_t& b) {
  if (a < 0 && b < 0) a = b = 0;
  else if (a < 0) a = b;
  else if (b < 0) b = a;
}

}  // namespace

int32_t PageMode() { return g_pageMode; }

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
  if (page.context) {
    ++page.contextUses;
    return page.context;
  }
  page.context = platform::CreateMemoryContext();
  if (!page.context) return 0;
  page.contextUses = 1;
  page.savedBitmap = page.picture ? platform::SelectBitmap(page.context, page.picture) : 0;
  page.savedPalette = platform::SelectPalette(page.context, PaletteHandle(page.paletteSlot), false);
  return page.context;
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

void MarkChanged(Page& page, const platform::Rect* rect, bool erase) {
  platform::Rect r = rect ? *rect : platform::Rect{0, 0, page.width, page.height};
  page.changedRect = r;
  if (!page.hasChanged) {
    page.changedRegion = r;
    page.hasChanged = true;
  } else {
    page.changedRegion.left = std::min(page.changedRegion.left, r.left);
    page.changedRegion.top = std::min(page.changedRegion.top, r.top);
    page.changedRegion.right = std::max(page.changedRegion.right, r.right);
    page.changedRegion.bottom = std::max(page.changedRegion.bottom, r.bottom);
  }
  page.changedErase = erase ? 1 : 0;
}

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
  page.paletteSlot = kNoPaletteSlot;
}

void SetPageMode(int32_t mode) { g_pageMode = mode; }

int32_t NewBlank(Page& page, int32_t w, int32_t h, const LogicalPalette& palette) {
  DeletePicture(page);
  int slot = palette.empty() ? -1 : AddPalette(palette);
  ReleasePalette(page.paletteSlot);
  page.paletteSlot = slot < 0 ? kNoPaletteSlot : slot;
  if (!MakePicture(page, w, h, PaletteColours(page.paletteSlot))) return kPageCreateFailed;
  MarkChanged(page, nullptr, true);
  return kPageOk;
}

int32_t LoadPicture(Page& page, const char* file, int32_t errorMode) {
  imaging::PackedDib dib = imaging::LoadBitmapFromFile(file, errorMode);
  if (!dib) return -1;
  return LoadPictureData(page, static_cast<const uint8_t*>(dib.data.get()), dib.size);
}

int32_t LoadPictureData(Page& page, const uint8_t* bytes, size_t size) {
  imaging::DibCheck check = imaging::CheckDib({bytes, size});
  if (!check.layout) return -1;
  const imaging::BitmapInfoHeader& h = check.layout->header;
  if (h.bitCount != 8) {
    MarkChanged(page, nullptr, false);
    base::report_error(base::kError, "True color bitmaps are not supported in the current mode");
  }
  const uint8_t* table = bytes + check.layout->headerOffset + h.size;
  LogicalPalette colours = imaging::ColourTable(h, table);
  int slot = AddPalette(colours);
  if (slot < 0) slot = kNoPaletteSlot;
  int oldSlot = page.paletteSlot;
  DeletePicture(page);
  int32_t height = h.height < 0 ? -h.height : h.height;
  if (!MakePicture(page, h.width, height, PaletteColours(slot))) {
    ReleasePalette(slot);
    ReleasePalette(oldSlot);
    page.paletteSlot = kNoPaletteSlot;
    return -1;
  }
  const uint8_t* src = bytes + check.layout->pixelOffset;
  for (int32_t y = 0; y < height; ++y) {
    int32_t stored = h.height > 0 ? height - 1 - y : y;
    std::memcpy(page.pixels + static_cast<ptrdiff_t>(y) * page.pitch,
                src + static_cast<ptrdiff_t>(stored) * static_cast<ptrdiff_t>(check.layout->stride),
                static_cast<size_t>(h.width));
  }
  page.paletteSlot = slot;
  ReleasePalette(oldSlot);
  bool changed = slot != oldSlot;
  MarkChanged(page, nullptr, changed);
  return changed ? 1 : 0;
}

void Fill(Page& page, uint32_t colour) {
  if (!page.HasPicture()) return;
  uint8_t index = NearestIndex(PaletteColours(page.paletteSlot), colour);
  int32_t x0 = 0, y0 = 0, x1 = page.width, y1 = page.height;
  if (page.hasClip) {
    x0 = std::max(x0, page.clip.left), y0 = std::max(y0, page.clip.top);
    x1 = std::min(x1, page.clip.right), y1 = std::min(y1, page.clip.bottom);
  }
  for (int32_t y = y0; y < y1; ++y)
    if (x1 > x0)
      std::memset(page.pixels + static_cast<ptrdiff_t>(y) * page.pitch + x0, index, static_cast<size_t>(x1 - x0));
  MarkChanged(page, nullptr, false);
}

void Pixel(Page& page, int32_t x, int32_t y) {
  if (!page.HasPicture()) return;
  if (x >= 0 && y >= 0 && x < page.width && y < page.height && InClip(page, x, y))
    page.pixels[static_cast<ptrdiff_t>(y) * page.pitch + x] = NearestIndex(PaletteColours(page.paletteSlot), page.colour);
  platform::Rect r{x - 1, y - 1, x + 1, y + 1};
  MarkChanged(page, &r, false);
}

int32_t CopyPage(Page& page, Page& source) {
  if (&page == &source) return kPageOk;
  if (!source.HasPicture()) return kPageNoPicture;
  ReleasePicture(page);
  SharePalette(source.paletteSlot);
  page.paletteSlot = source.paletteSlot;
  if (!MakePicture(page, source.width, source.height, PaletteColours(page.paletteSlot))) return kPageCreateFailed;
  for (int32_t y = 0; y < source.height; ++y)
    std::memcpy(page.pixels + static_cast<ptrdiff_t>(y) * page.pitch,
                source.pixels + static_cast<ptrdiff_t>(y) * source.pitch, static_cast<size_t>(source.width));
  MarkChanged(page, nullptr, false);
  return kPageOk;
}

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
  // Clip both rectangles to their pictures.
  if (sx < 0) { dx -= sx; w += sx; sx = 0; }
  if (sy < 0) { dy -= sy; h += sy; sy = 0; }
  if (dx < 0) { sx -= dx; w += dx; dx = 0; }
  if (dy < 0) { sy -= dy; h += dy; dy = 0; }
  w = std::min({w, source.width - sx, page.width - dx});
  h = std::min({h, source.height - sy, page.height - dy});
  if (w > 0 && h > 0) {
    // Within one page a block moved down is copied from its last row up.
    const bool upwards = &page == &source && dy > sy;
    for (int32_t i = 0; i < h; ++i) {
      int32_t y = upwards ? h - 1 - i : i;
      std::memmove(page.pixels + static_cast<ptrdiff_t>(dy + y) * page.pitch + dx,
                   source.pixels + static_cast<ptrdiff_t>(sy + y) * source.pitch + sx, static_cast<size_t>(w));
    }
    platform::Rect r{dx, dy, dx + w, dy + h};
    MarkChanged(page, &r, false);
  }
  return kPageOk;
}

namespace {

bool Inside(const Page& p, int32_t x, int32_t y, int32_t w, int32_t h) {
  return x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= p.width && y + h <= p.height;
}

bool Overlap(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t w, int32_t h) {
  return ax < bx + w && bx < ax + w && ay < by + h && by < ay + h;
}

uint8_t* At(Page& p, int32_t x, int32_t y) { return p.pixels + static_cast<ptrdiff_t>(y) * p.pitch + x; }

void Mark(Page& p, int32_t x, int32_t y, int32_t w, int32_t h) {
  platform::Rect r{x, y, x + w, y + h};
  MarkChanged(p, &r, false);
}

// Both rectangles cut to their pictures (sizes may shrink to nothing).
bool ClipPair(const Page& a, int32_t& ax, int32_t& ay, int32_t& w, int32_t& h, const Page& b, int32_t& bx,
              int32_t& by) {
  if (ax < 0) { bx -= ax; w += ax; ax = 0; }
  if (ay < 0) { by -= ay; h += ay; ay = 0; }
  if (bx < 0) { ax -= bx; w += bx; bx = 0; }
  if (by < 0) { ay -= by; h += by; by = 0; }
  w = std::min({w, a.width - ax, b.width - bx});
  h = std::min({h, a.height - ay, b.height - by});
  return w > 0 && h > 0;
}

// Plots with the raster operation, inside the picture only.
void Plot(Page& p, int32_t x, int32_t y, int rop, uint8_t pen) {
  if (x < 0 || y < 0 || x >= p.width || y >= p.height || !InClip(p, x, y)) return;
  uint8_t* d = At(p, x, y);
  *d = ApplyRaster(rop, pen, *d);
}

void MarkCorners(Page& p, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  platform::Rect r{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1};
  MarkChanged(p, &r, false);
}

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

int32_t SwapPictures(Page& page, Page& other) {
  if (!page.HasPicture() || !other.HasPicture()) return kPageNoPicture;
  std::swap(page.picture, other.picture);
  std::swap(page.pixels, other.pixels);
  std::swap(page.width, other.width);
  std::swap(page.height, other.height);
  std::swap(page.pitch, other.pitch);
  std::swap(page.paletteSlot, other.paletteSlot);
  // The cached contexts hold the old pictures: they go.
  for (Page* p : {&page, &other})
    if (p->context) {
      p->contextUses = 1;
      ReleaseContext(*p, p->context);
    }
  MarkChanged(page, nullptr, false);
  MarkChanged(other, nullptr, false);
  return kPageOk;
}

int32_t ExchangeBlocks(Page& page, int32_t dx, int32_t dy, int32_t w, int32_t h, Page& other, int32_t sx, int32_t sy) {
  if (!page.HasPicture() || !other.HasPicture()) return kPageNoPicture;
  Complete(sx, dx);
  Complete(sy, dy);
  if (!Inside(page, dx, dy, w, h) || !Inside(other, sx, sy, w, h)) return kPageOutside;
  if (&page == &other && Overlap(dx, dy, sx, sy, w, h)) return kPageOverlap;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* a = At(page, dx, dy + y);
    uint8_t* b = At(other, sx, sy + y);
    std::swap_ranges(a, a + w, b);
  }
  Mark(page, dx, dy, w, h);
  Mark(other, sx, sy, w, h);
  return kPageOk;
}

int32_t TransparentCopy(Page& page, int32_t dx, int32_t dy, int32_t w, int32_t h, Page& source, int32_t sx,
                        int32_t sy, uint8_t key) {
  if (!source.HasPicture()) return kPageNoPicture;
  Complete(sx, dx);
  Complete(sy, dy);
  if (w < 0 && h < 0) return kPageOk;
  if (!page.HasPicture()) return kPageNoDestination;
  int32_t mx = dx, my = dy, mw = w, mh = h;
  if (ClipPair(page, dx, dy, w, h, source, sx, sy)) {
    // Through a copy of the source rows, so that one page's areas may overlap.
    std::vector<uint8_t> rows(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y) std::memcpy(&rows[static_cast<size_t>(y) * w], At(source, sx, sy + y), static_cast<size_t>(w));
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* d = At(page, dx, dy + y);
      const uint8_t* s = &rows[static_cast<size_t>(y) * w];
      for (int32_t x = 0; x < w; ++x)
        if (s[x] != key) d[x] = s[x];
    }
  }
  if (mw > 0 && mh > 0) Mark(page, mx, my, mw, mh);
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
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* a = At(page, dx, dy + y);
    uint8_t* b = At(other, sx, sy + y);
    for (int32_t x = 0; x < w; ++x) {
      uint8_t pa = a[x], pb = b[x];
      if (pb != key) a[x] = pb;
      if (pa != key) b[x] = pa;
    }
  }
  Mark(page, dx, dy, w, h);
  Mark(other, sx, sy, w, h);
  return kPageOk;
}

int RasterOperation(int32_t mode) {
  if (mode >= 1 && mode <= 16) return mode;
  switch (mode) {
    case -1: return 6;
    case -2: return 1;
    case -3: return 16;
    case -4: return 7;
    default: return 13;
  }
}

uint8_t ApplyRaster(int rop, uint8_t pen, uint8_t d) {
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

uint8_t PenIndex(const Page& page) { return NearestIndex(PaletteColours(page.paletteSlot), page.colour); }

void Line(Page& page, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t mode) {
  if (!page.HasPicture()) return;
  const int rop = RasterOperation(mode);
  const uint8_t pen = PenIndex(page);
  // Bresenham, from the first point up to but not including the second.
  // FIXME: the line is stepped through whole and clipped pixel by pixel;
  // clip it to the picture first once commands take far-off coordinates.
  int64_t x = x1, y = y1;
  const int64_t ddx = std::abs(static_cast<int64_t>(x2) - x1), ddy = -std::abs(static_cast<int64_t>(y2) - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int64_t err = ddx + ddy;
  while (x != x2 || y != y2) {
    Plot(page, static_cast<int32_t>(x), static_cast<int32_t>(y), rop, pen);
    int64_t e2 = 2 * err;
    if (e2 >= ddy) { err += ddy; x += sx; }
    if (e2 <= ddx) { err += ddx; y += sy; }
  }
  MarkCorners(page, x1, y1, x2, y2);
}

void Rectangle(Page& page, int32_t l, int32_t t, int32_t r, int32_t b, int32_t mode) {
  if (!page.HasPicture()) return;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  const int rop = RasterOperation(mode);
  const uint8_t pen = PenIndex(page);
  if (r - l >= 1 && b - t >= 1) {
    for (int32_t x = std::max(l, -1); x < r && x <= page.width; ++x) {
      Plot(page, x, t, rop, pen);
      if (b - 1 != t) Plot(page, x, b - 1, rop, pen);
    }
    for (int32_t y = std::max(t + 1, -1); y < b - 1 && y <= page.height; ++y) {
      Plot(page, l, y, rop, pen);
      if (r - 1 != l) Plot(page, r - 1, y, rop, pen);
    }
  }
  MarkCorners(page, l, t, r, b);
}

void FilledRectangle(Page& page, int32_t l, int32_t t, int32_t r, int32_t b, int32_t mode) {
  if (!page.HasPicture()) return;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  const int rop = RasterOperation(mode);
  const uint8_t pen = PenIndex(page);
  int32_t x0 = std::max(l, 0), x1 = std::min(r, page.width), y0 = std::max(t, 0), y1 = std::min(b, page.height);
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) Plot(page, x, y, rop, pen);
  MarkCorners(page, l, t, r, b);
}

void SaveArea(Page& page, int32_t x, int32_t y, int32_t w, int32_t h) {
  page.savedArea.clear();
  page.savedAt = {};
  if (!page.HasPicture()) return;
  int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
  int32_t x1 = std::min(x + std::max(w, 0), page.width), y1 = std::min(y + std::max(h, 0), page.height);
  if (x1 <= x0 || y1 <= y0) return;
  page.savedAt = {x0, y0, x1, y1};
  for (int32_t row = y0; row < y1; ++row) page.savedArea.insert(page.savedArea.end(), At(page, x0, row), At(page, x1, row));
}

void RestoreArea(Page& page) {
  const platform::Rect a = page.savedAt;
  if (page.HasPicture() && !page.savedArea.empty() && a.right <= page.width && a.bottom <= page.height) {
    for (int32_t row = a.top; row < a.bottom; ++row)
      std::memcpy(At(page, a.left, row), &page.savedArea[static_cast<size_t>(row - a.top) * a.Width()],
                  static_cast<size_t>(a.Width()));
    MarkChanged(page, &a, false);
  }
  page.savedArea.clear();
  page.savedAt = {};
}

int32_t SaveAsFile(Page& page, int32_t x, int32_t y, int32_t w, int32_t h, const char* file) {
  if (PageMode() == 0 || !page.HasPicture()) return 0;
  if (x < 0) {
    x = y = 0;
    w = page.width;
    h = page.height;
  }
  if (w < 0) w = 0;
  if (h < 0) h = 0;
  const uint32_t stride = (static_cast<uint32_t>(w) + 3) & ~3u;
  const uint32_t pixelBytes = stride * static_cast<uint32_t>(h);
  std::vector<uint8_t> out;
  out.reserve(1078 + pixelBytes);
  out.push_back('B');
  out.push_back('M');
  Put32(out, 1078 + pixelBytes);
  Put32(out, 0);
  Put32(out, 1078);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(w));
  Put32(out, static_cast<uint32_t>(h));
  Put16(out, 1);
  Put16(out, 8);
  Put32(out, 0);
  Put32(out, pixelBytes);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 256);
  Put32(out, 0);
  const LogicalPalette& colours = PaletteColours(page.paletteSlot);
  for (size_t i = 0; i < 256; ++i) {
    uint32_t c = i < colours.size() ? colours[i] : 0;
    out.insert(out.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c), 0});
  }
  // Rows bottom-up; what lies outside the picture is 0.
  for (int32_t row = h - 1; row >= 0; --row) {
    size_t start = out.size();
    out.resize(start + stride, 0);
    int32_t py = y + row;
    if (py < 0 || py >= page.height) continue;
    for (int32_t col = 0; col < w; ++col) {
      int32_t px = x + col;
      if (px >= 0 && px < page.width) out[start + static_cast<size_t>(col)] = *At(page, px, py);
    }
  }
  std::ofstream f(platform::ResolvePath(file ? file : ""), std::ios::binary | std::ios::trunc);
  if (f) f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  if (!f) base::WarnFileSaveError(file ? file : "");
  return 1;
}

int32_t DrawPictureAt(Page& page, int32_t x, int32_t y, const char* file) {
  if (!page.HasPicture() || !file) return 0;
  imaging::PackedDib dib = imaging::LoadBitmapFromFile(file, 0);
  if (!dib) return 0;
  return DrawPictureImageAt(page, x, y, {static_cast<const uint8_t*>(dib.data.get()), dib.size});
}

int32_t DrawPictureImageAt(Page& page, int32_t x, int32_t y, std::span<const uint8_t> image) {
  if (!page.HasPicture()) return 0;
  const uint8_t* bytes = image.data();
  imaging::DibCheck check = imaging::CheckDib(image);
  if (!check.layout || check.layout->header.bitCount != 8) return 0;
  const imaging::BitmapInfoHeader& h = check.layout->header;
  LogicalPalette theirs = imaging::ColourTable(h, bytes + check.layout->headerOffset + h.size);
  const LogicalPalette& ours = PaletteColours(page.paletteSlot);
  uint8_t map[256] = {};
  for (size_t i = 0; i < theirs.size() && i < 256; ++i) map[i] = NearestIndex(ours, theirs[i]);
  const int32_t height = h.height < 0 ? -h.height : h.height;
  const uint8_t* src = bytes + check.layout->pixelOffset;
  // Positions may be anywhere in the 32-bit range: sums are formed in 64 bits.
  const int64_t left = x, top = y;
  const int64_t x0 = std::max<int64_t>(0, -left), x1 = std::min<int64_t>(h.width, page.width - left);
  for (int32_t row = 0; row < height; ++row) {
    int64_t py = top + row;
    if (py < 0 || py >= page.height) continue;
    const uint8_t* s = src + static_cast<ptrdiff_t>(h.height > 0 ? height - 1 - row : row) *
                                 static_cast<ptrdiff_t>(check.layout->stride);
    for (int64_t col = x0; col < x1; ++col)
      *At(page, static_cast<int32_t>(left + col), static_cast<int32_t>(py)) = map[s[col]];
  }
  // The marked rectangle is kept within a range far beyond any picture, so
  // that its corners and sizes stay representable.
  static constexpr int64_t kFar = int64_t{1} << 24;
  auto bound = [](int64_t v) { return static_cast<int32_t>(std::clamp(v, -kFar, kFar)); };
  platform::Rect marked{bound(left), bound(top), bound(left + h.width), bound(top + height)};
  MarkChanged(page, &marked, false);
  return 1;
}

int32_t LoadResourcePicture(Page& page, void* module, const char* resource) {
  SetPageMode(0);
  // A bitmap resource (type 2) starts with its information header.
  platform::ResourceBytes bytes{};
  if (!platform::FindResourceBytes(module, resource, reinterpret_cast<const char*>(uintptr_t{2}), bytes)) return 0;
  imaging::DibCheck check = imaging::CheckDib({bytes.data, bytes.size}, 0);
  if (!check.layout || check.layout->header.bitCount != 8) return 0;
  const imaging::BitmapInfoHeader& h = check.layout->header;
  LogicalPalette colours = imaging::ColourTable(h, bytes.data + h.size);
  int slot = AddPaletteHandle(platform::CreatePalette(colours));
  ReleasePicture(page);
  page.paletteSlot = slot < 0 ? kNoPaletteSlot : slot;
  const int32_t height = h.height < 0 ? -h.height : h.height;
  if (!MakePicture(page, h.width, height, PaletteColours(page.paletteSlot))) return 0;
  const uint8_t* src = bytes.data + check.layout->pixelOffset;
  for (int32_t row = 0; row < height; ++row)
    std::memcpy(At(page, 0, row),
                src + static_cast<ptrdiff_t>(h.height > 0 ? height - 1 - row : row) *
                          static_cast<ptrdiff_t>(check.layout->stride),
                static_cast<size_t>(h.width));
  MarkChanged(page, nullptr, true);
  return 1;
}

namespace {

// The sprite routines take an inclusive clip rectangle: the picture.
template <typename Draw>
bool PageSprite(Page& page, std::span<const uint8_t> sprites, int32_t index, int32_t x, int32_t y, double turn,
                Draw draw) {
  if (PageMode() != 1 || !page.HasPicture()) return false;
  imaging::ClipRect clip{0, 0, page.width - 1, page.height - 1};
  bool ok = draw(page.Pixels(), clip);
  // The area a sprite may cover around its position, whichever way it is
  // mirrored or turned: its frame's larger side (times 1.5 when turned
  // freely) in every direction.
  if (auto sizes = imaging::QuerySpriteSizes(sprites, index, false)) {
    int64_t reach = std::max(sizes->frameWidth, sizes->frameHeight) + 1;
    if (turn != 0) reach = reach * 3 / 2 + 1;
    reach = std::min<int64_t>(reach, 1 << 20);
    platform::Rect r{static_cast<int32_t>(x - reach), static_cast<int32_t>(y - reach),
                     static_cast<int32_t>(x + reach), static_cast<int32_t>(y + reach)};
    MarkChanged(page, &r, false);
  }
  return ok;
}

}  // namespace

bool DrawPageSprite(Page& page, std::span<const uint8_t> sprites, int32_t index, int32_t x, int32_t y, bool mirrorX,
                    bool mirrorY) {
  return PageSprite(page, sprites, index, x, y, 0, [&](const imaging::Surface8& s, imaging::ClipRect clip) {
    imaging::SpriteDraw d;
    d.x = x;
    d.y = y;
    d.mirrorX = mirrorX;
    d.mirrorY = mirrorY;
    return imaging::DrawSprite(s, clip, sprites, index, d, 8);
  });
}

bool DrawPageSprite90(Page& page, std::span<const uint8_t> sprites, int32_t index, int32_t x, int32_t y, bool mirrorX,
                      bool mirrorY) {
  return PageSprite(page, sprites, index, x, y, 0, [&](const imaging::Surface8& s, imaging::ClipRect clip) {
    imaging::SpriteDraw d;
    d.x = x;
    d.y = y;
    d.mirrorX = mirrorX;
    d.mirrorY = mirrorY;
    return imaging::DrawSpriteRotated90(s, clip, sprites, index, d, 8);
  });
}

bool DrawPageSpriteRotated(Page& page, std::span<const uint8_t> sprites, int32_t index, int32_t x, int32_t y,
                           double degrees, bool mirrorX, bool mirrorY) {
  return PageSprite(page, sprites, index, x, y, 1, [&](const imaging::Surface8& s, imaging::ClipRect clip) {
    imaging::SpriteDraw d;
    d.x = x;
    d.y = y;
    d.mirrorX = mirrorX;
    d.mirrorY = mirrorY;
    return imaging::DrawSpriteRotated(s, clip, sprites, index, degrees, d);
  });
}

void PaintPalette(const Page& page, platform::PaletteEntry out[256]) {
  const LogicalPalette& colours = PaletteColours(page.paletteSlot);
  for (int i = 0; i < 256; ++i) {
    uint32_t c = i < static_cast<int>(colours.size()) ? colours[static_cast<size_t>(i)] : 0;
    out[i] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16), 0};
  }
}

}  // namespace kavrel::present
