// Pages and the PaletteManager.
#include "present/page.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "imaging/bitmap.h"
#include "kernel/errors.h"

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
  auto* bytes = static_cast<const uint8_t*>(dib.data.get());
  imaging::DibCheck check = imaging::CheckDib({bytes, dib.size});
  if (!check.layout) return -1;
  const imaging::BitmapInfoHeader& h = check.layout->header;
  if (h.bitCount != 8) {
    MarkChanged(page, nullptr, false);
    kernel::report_error(kernel::kError, "True color bitmaps are not supported in the current mode");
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
  for (int32_t y = 0; y < page.height; ++y)
    std::memset(page.pixels + static_cast<ptrdiff_t>(y) * page.pitch, index, static_cast<size_t>(page.width));
  MarkChanged(page, nullptr, false);
}

void Pixel(Page& page, int32_t x, int32_t y) {
  if (!page.HasPicture()) return;
  if (x >= 0 && y >= 0 && x < page.width && y < page.height)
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

void PaintPalette(const Page& page, platform::PaletteEntry out[256]) {
  const LogicalPalette& colours = PaletteColours(page.paletteSlot);
  for (int i = 0; i < 256; ++i) {
    uint32_t c = i < static_cast<int>(colours.size()) ? colours[static_cast<size_t>(i)] : 0;
    out[i] = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16), 0};
  }
}

}  // namespace kavrel::present
