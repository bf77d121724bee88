// Device surfaces shared by every display backend: bitmaps, sections,
// contexts, palettes and cursors kept in one handle table, drawn exactly in memory.
#include "platform/surfaces.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <variant>

#include "platform/platform.h"
#include "platform/system_palette.h"

namespace kavrel::platform {

namespace {

// Keeps bitmaps, contexts, palettes and cursors in one locked table; a context names its bitmap
// and palette by handle, and these are looked up again when used. A drawing call takes the lock,
// finds the context, then its bitmap, and works on raw values that ColourOf, Convert and Solid
// translate between depths. A bitmap has to be selected before its pixels can be read or drawn,
// and its count of holding contexts bars deletion meanwhile. Sides stay at or below 16384, so the
// largest pixel index is 16384 * 16384 - 1 = 268435455, which fits the 32 bits Blit stores it in.
constexpr int kMaxSide = 16384;

// Pixels live in raw for 1 and 32 bits, and in rows for 8 bits; bits decides which of the two is
// valid, so code that reaches pixels goes through Raw and SetRaw.
struct Bitmap {
  int width = 0, height = 0, bits = 32;
  std::vector<uint32_t> raw;        // 1 bit: 0/1; 32 bits: COLORREF; 8 bits: unused
  std::unique_ptr<uint8_t[]> rows;  // sections: the DIB rows
  ptrdiff_t stride = 0;
  std::vector<uint32_t> table;      // sections: the colour table as COLORREFs
  // SelectBitmap, ScreenContext and DeleteSurfaceObject keep this count in step with the contexts;
  // above 0 the bitmap cannot be deleted.
  int selectedIn = 0;               // contexts holding it

  bool bottomUp = true;

  // Row y (from the top) of a section.
  uint8_t* SectionRow(int y) const {
    // With height 3 and bottomUp, y = 0 gives stored row 3 - 1 - 0 = 2, the last one in memory.
    return rows.get() + static_cast<ptrdiff_t>(bottomUp ? height - 1 - y : y) * stride;
  }

  // No bounds check here or in SetRaw: callers cut x and y to the bitmap first.
  uint32_t Raw(int x, int y) const {
    return bits == 8 ? SectionRow(y)[x] : raw[static_cast<size_t>(y) * width + x];
  }
  void SetRaw(int x, int y, uint32_t v) {
    // Values are narrowed to the depth: the low byte for an index, the lowest bit for monochrome,
    // and 24 bits for a colour, so the unused top byte stays 0.
    if (bits == 8) SectionRow(y)[x] = static_cast<uint8_t>(v);
    else raw[static_cast<size_t>(y) * width + x] = bits == 1 ? (v & 1) : (v & 0xFFFFFF);
  }
  // Smallest sum of squared channel differences. The comparison is strict, so of equally near or
  // duplicate entries the lowest index wins.
  uint32_t Nearest(uint32_t colour) const {
    uint32_t best = 0;
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (size_t k = 0; k < table.size(); ++k) {
      const int64_t dr = int64_t(table[k] & 0xFF) - (colour & 0xFF);
      const int64_t dg = int64_t((table[k] >> 8) & 0xFF) - ((colour >> 8) & 0xFF);
      const int64_t db = int64_t((table[k] >> 16) & 0xFF) - ((colour >> 16) & 0xFF);
      const int64_t d = dr * dr + dg * dg + db * db;
      if (d < bestDistance) bestDistance = d, best = static_cast<uint32_t>(k);
    }
    return best;
  }
};

// Holds handles, not pointers, so a palette deleted while selected is simply not found at the next
// lookup.
struct Context {
  uint32_t bitmap = 0;
  uint32_t background = 0xFFFFFF, text = 0;
  uint32_t palette = 0;
  bool screen = false;
  FontRef font;
};
struct Palette {
  std::vector<uint32_t> colours;
  std::vector<uint8_t> flags;
};

using Object = std::variant<Bitmap, Context, Palette, CursorImage>;

// The methods do not lock; each caller holds lock for as long as it uses a pointer they return.
// The mutex is not recursive, so code holding it must not call a public function that locks it
// again.
struct Table {
  std::mutex lock;
  std::unordered_map<uint32_t, std::unique_ptr<Object>> objects;
  // Counting starts above 0, which leaves 0 free to mean no object.
  uint32_t next = 0x100;
  uint32_t screenContext = 0;

  uint32_t Add(Object o) {
    const uint32_t h = next++;
    objects.emplace(h, std::make_unique<Object>(std::move(o)));
    return h;
  }
  // Null for an unknown handle and also for one of another kind, so passing a cursor where a
  // bitmap is expected fails like a missing handle.
  template <class T>
  T* Get(uint32_t h) {
    auto it = objects.find(h);
    return it == objects.end() ? nullptr : std::get_if<T>(it->second.get());
  }
  // Null both when the handle is no context and when the context has no bitmap selected.
  Bitmap* BitmapOf(uint32_t context) {
    Context* c = Get<Context>(context);
    return c ? Get<Bitmap>(c->bitmap) : nullptr;
  }
};

Table& Objects() {
  static Table t;
  return t;
}

// The colour a raw value of bitmap b shows through context c.
uint32_t ColourOf(const Bitmap& b, const Context& c, uint32_t raw) {
  // A monochrome bitmap has no colours of its own: the same bit 1 shows white through a new
  // context and any other colour after SetBackgroundColour.
  if (b.bits == 1) return raw ? c.background : c.text;
  // Rows are writable through the pointer CreateSection gives out, so an index can lie past a
  // short table; it then shows black.
  if (b.bits == 8) return raw < b.table.size() ? b.table[raw] : 0;
  return raw;
}

// A source pixel as a raw value of the destination.
uint32_t Convert(const Bitmap& s, const Context& sc, uint32_t raw, const Bitmap& d, const Context& dc) {
  // Equal depths copy the raw value untouched. Monochrome to monochrome therefore ignores the
  // colours of both contexts.
  if (s.bits == d.bits && s.bits != 8) return raw;
  // With equal tables the index itself is kept; going through Nearest could move a pixel to an
  // earlier entry of the same colour.
  if (s.bits == 8 && d.bits == 8 && s.table == d.table) return raw;
  // Only 8 and 32-bit sources get here. With the default white background, 0xFFFFFF becomes 1 and
  // 0xFFFFFE becomes 0.
  if (d.bits == 1) return ColourOf(s, sc, raw) == (sc.background & 0xFFFFFF) ? 1 : 0;
  // A monochrome source takes its colours from the destination context, not from its own as
  // ColourOf would.
  const uint32_t colour = s.bits == 1 ? (raw ? dc.background : dc.text) : ColourOf(s, sc, raw);
  return d.bits == 8 ? d.Nearest(colour) : colour & 0xFFFFFF;
}

// Turns a plain colour into a raw value without any context: in a monochrome bitmap every nonzero
// colour, even 0x000001, sets the bit.
uint32_t Solid(const Bitmap& d, uint32_t colour) {
  if (d.bits == 1) return colour ? 1 : 0;
  if (d.bits == 8) return d.Nearest(colour);
  return colour;
}

}  // namespace

SurfaceHandle CreateDeviceBitmap(int width, int height, int bitsPerPixel) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return 0;
  if (bitsPerPixel != 1 && bitsPerPixel != 32) return 0;
  Bitmap b;
  b.width = width;
  b.height = height;
  b.bits = bitsPerPixel;
  b.raw.assign(static_cast<size_t>(width) * height, 0);
  Table& t = Objects();
  std::lock_guard lock(t.lock);
  return t.Add(std::move(b));
}

SurfaceHandle CreateSection(const void* bitmapInfo, uint8_t** pixels) {
  if (bitmapInfo == nullptr) return 0;
  const auto* p = static_cast<const uint8_t*>(bitmapInfo);
  int32_t size, width, height;
  uint16_t bits;
  uint32_t used;
  std::memcpy(&size, p, 4);
  std::memcpy(&width, p + 4, 4);
  std::memcpy(&height, p + 8, 4);
  std::memcpy(&bits, p + 14, 2);
  std::memcpy(&used, p + 32, 4);
  // The negative bound is tested before height is negated below, which also keeps the most
  // negative integer from overflowing.
  if (size < 40 || bits != 8 || width < 1 || width > kMaxSide || height == 0 || height > kMaxSide ||
      height < -kMaxSide || used > 256)
    return 0;
  Bitmap b;
  b.width = width;
  b.bottomUp = height > 0;
  b.height = height > 0 ? height : -height;
  b.bits = 8;
  // DIB rows are padded to a multiple of 4 bytes: a width of 5 gives (5 + 3) & ~3 = 8.
  b.stride = (width + 3) & ~3;
  b.rows = std::make_unique<uint8_t[]>(static_cast<size_t>(b.stride) * b.height);
  // A count of 0 in the header stands for the full 256 entries, so the caller's memory must hold
  // that many after the header.
  const uint32_t entries = used ? used : 256;
  for (uint32_t k = 0; k < entries; ++k) {
    // The table starts at size, not at a fixed 40, so longer headers work too.
    const uint8_t* q = p + size + 4 * k;  // blue, green, red, 0
    b.table.push_back(q[2] | (q[1] << 8) | (uint32_t{q[0]} << 16));
  }
  // Taken before b is moved into the table. Moving hands over the same heap block, so the pointer
  // stays good until the section is deleted.
  uint8_t* rows = b.rows.get();
  Table& t = Objects();
  std::lock_guard lock(t.lock);
  const uint32_t h = t.Add(std::move(b));
  if (pixels) *pixels = rows;
  return h;
}

bool GetBitmapFacts(SurfaceHandle bitmap, BitmapFacts& out) {
  Table& t = Objects();
  std::lock_guard lock(t.lock);
  Bitmap* b = t.Get<Bitmap>(bitmap);
  if (!b) return false;
  out = {b->width, b->height, b->bits};
  return true;
}

bool DeleteSurfaceObject(SurfaceHandle object) {
  Table& t = Objects();
  std::lock_guard lock(t.lock);
  auto it = t.objects.find(object);
  // The screen's context is refused here, and its bitmap by the count of 1 it got at creation, so
  // both last as long as the table.
  if (it == t.objects.end() || object == t.screenContext) return false;
  if (Bitmap* b = std::get_if<Bitmap>(it->second.get()); b && b->selectedIn > 0) return false;
  if (Context* c = std::get_if<Context>(it->second.get())) {
    // Deleting a context releases its bitmap, which may then be deleted itself.
    if (Bitmap* b = t.Get<Bitmap>(c->bitmap)) --b->selectedIn;
  }
  t.objects.erase(it);
  return true;
}

SurfaceHandle ScreenContext() {
  Table& t = Objects();
  std::lock_guard lock(t.lock);
  // The screen's size is read once, on the first call; later calls return the same context and
  // bitmap even if Screen() changes.
  if (t.screenContext == 0) {
    const ScreenInfo screen = Screen();
    Bitmap b;
    b.width = std::clamp(screen.width, 1, kMaxSide);
    b.height = std::clamp(screen.height, 1, kMaxSide);
    b.raw.assign(static_cast<size_t>(b.width) * b.height, 0);
    b.selectedIn = 1;
    Context c;
    c.bitmap = t.Add(std::move(b));
    c.screen = true;
    t.screenContext = t.Add(c);
  }
  return t.screenContext;
}

void ReleaseScreenContext(SurfaceHandle) {}

SurfaceHandle CreateMemoryContext() {
  Table& t = Objects();
  std::lock_guard lock(t.lock);
  return t.Add(Context{});
}

SurfaceHandle SelectBitmap(SurfaceHandle context, SurfaceHandle bitmap, bool* ok) {
  Table& t = Objects();
  std::lock_guard lock(t.lock);
  Context* c = t.Get<Context>(context);
  Bitmap* b = t.Get<Bitmap>(bitmap);
  if (ok) *ok = false;
  // The screen's context keeps its bitmap for good. Handle 0 is accepted and deselects, while a
  // nonzero handle that is no bitmap changes nothing.
  if (!c || c->screen || (bitmap != 0 && !b)) return 0;
  const uint32_t previous = c->bitmap;
  // Lowering the old count before raising the new one leaves it unchanged when the same bitmap is
  // selected again.
  if (Bitmap* old = t.Get<Bitmap>(previous)) --old->selectedIn;
  c->bitmap = bitmap;
  if (b) ++b->selectedIn;
  if (ok) *ok = true;
  return previous;
}

uint32_t SetBackgroundColour(SurfaceHandle context, uint32_t colour) {
  Table& t = Objects();
  std::lock_guard lock(t.lock);
  Context* c = t.Get<Context>(context);
  if (!c) return kInvalidColour;
  // The stored colour has no top byte, so the previous colour returned can't be mistaken for
  // kInvalidColour.
  return std::exchange(c->background, colour & 0xFFFFFF);
}

uint32_t SetTextColour(SurfaceHandle context, uint32_t colour) {
  Table& t = Objects();
  std::lock_guard lock(t.lock);
  Context* c = t.Get<Context>(context);
  if (!c) return kInvalidColour;
  return std::exchange(c->text, colour & 0xFFFFFF);
}

bool SelectFont(SurfaceHandle context, FontRef font) {
  Table& t = Objects();
  std::lock_guard lock(t.lock);
  Context* c = t.Get<Context>(context);
  if (!c) return false;
  c->font = std::move(font);
  return true;
}

FontRef ContextFont(SurfaceHandle context) {
  Table& t = Objects();
  std::lock_guard lock(t.lock);
  Context* c = t.Get<Context>(context);
  // Null means either no font or no such context; the two are not told apart.
  return c ? c->font : nullptr;
}

uint32_t GetPixelColour(SurfaceHandle context, int x, int y) {
  Table& t = Objects();
  std::lock_guard lock(t.lock);
  Context* c = t.Get<Context>(context);
  Bitmap* b = t.BitmapOf(context);
  if (!b || x < 0 || y < 0 || x >= b->width || y >= b->height) return kInvalidColour;
  return ColourOf(*b, *c, b->Raw(x, y));
}

bool SetPixelColour(SurfaceHandle context, int x, int y, uint32_t colour) {
  Table& t = Objects();
  std::lock_guard lock(t.lock);
  Bitmap* b = t.BitmapOf(context);
  if (!b || x < 0 || y < 0 || x >= b->width || y >= b->height) return false;
  b->SetRaw(x, y, Solid(*b, colour & 0xFFFFFF));
  return true;
}

bool Blit(SurfaceHandle dst, int x, int y, int w, int h, SurfaceHandle src, int sx, int sy, uint32_t rop) {
  Table& t = Objects();
  std::lock_guard lock(t.lock);
  Context* dc = t.Get<Context>(dst);
  Bitmap* d = t.BitmapOf(dst);
  // An empty rectangle succeeds once the destination has a bitmap, before the source or the
  // operation is looked at.
  if (!d || w <= 0 || h <= 0) return d != nullptr;
  const bool solid = rop == kRopBlackness || rop == kRopWhiteness;
  Context* sc = t.Get<Context>(src);
  Bitmap* s = t.BitmapOf(src);
  if (!solid && !s) return false;
  if (!solid && rop != kRopSrcCopy && rop != kRopSrcInvert && rop != kRopSrcAnd) return false;
  // A copy within one bitmap reads the source first.
  std::vector<uint32_t> rows;
  for (int r = 0; r < h; ++r) {
    // Sums are made in 64 bits, so coordinates near the int limits are clipped instead of
    // overflowing.
    const int64_t ty = int64_t{y} + r, fy = int64_t{sy} + r;
    if (ty < 0 || ty >= d->height) continue;
    if (!solid && (fy < 0 || fy >= s->height)) continue;
    for (int k = 0; k < w; ++k) {
      const int64_t tx = int64_t{x} + k, fx = int64_t{sx} + k;
      if (tx < 0 || tx >= d->width) continue;
      uint32_t value;
      if (solid) {
        value = Solid(*d, rop == kRopWhiteness ? 0xFFFFFF : 0);
      } else {
        if (fx < 0 || fx >= s->width) continue;
        const uint32_t sv = Convert(*s, *sc, s->Raw(int(fx), int(fy)), *d, *dc);
        const uint32_t dv = d->Raw(int(tx), int(ty));
        // Operations combine raw values, so in a section they act on colour indexes, not on the
        // colours shown.
        value = rop == kRopSrcCopy ? sv : rop == kRopSrcInvert ? (dv ^ sv) : (dv & sv);
      }
      // Destination index and value are stored as a pair and written only after the loops.
      // Shifting A B C right by one within a bitmap thus gives A A B, where writing at once would
      // give A A A.
      rows.push_back(static_cast<uint32_t>(ty * d->width + tx));
      rows.push_back(value);
    }
  }
  // Undoes the packing: at width 10, index 23 is x = 23 % 10 = 3, y = 23 / 10 = 2.
  for (size_t k = 0; k < rows.size(); k += 2)
    d->SetRaw(static_cast<int>(rows[k] % d->width), static_cast<int>(rows[k] / d->width), rows[k + 1]);
  return true;
}

SurfaceHandle CreatePalette(const std::vector<uint32_t>& colours) {
  return CreatePaletteWithFlags(colours, std::vector<uint8_t>(colours.size(), 0));
}

SurfaceHandle CreatePaletteWithFlags(const std::vector<uint32_t>& colours, const std::vector<uint8_t>& flags) {
  if (colours.empty() || colours.size() > 256 || flags.size() != colours.size()) return 0;
  Table& t = Objects();
  std::lock_guard lock(t.lock);
  return t.Add(Palette{colours, flags});
}

bool GetPaletteFlags(SurfaceHandle palette, std::vector<uint8_t>& out) {
  Table& t = Objects();
  std::lock_guard lock(t.lock);
  Palette* p = t.Get<Palette>(palette);
  if (!p) return false;
  out = p->flags;
  return true;
}

bool GetPaletteColours(SurfaceHandle palette, std::vector<uint32_t>& out) {
  Table& t = Objects();
  std::lock_guard lock(t.lock);
  Palette* p = t.Get<Palette>(palette);
  if (!p) return false;
  out = p->colours;
  return true;
}

SurfaceHandle SelectPalette(SurfaceHandle context, SurfaceHandle palette, bool) {
  Table& t = Objects();
  std::lock_guard lock(t.lock);
  Context* c = t.Get<Context>(context);
  if (!c || (palette != 0 && !t.Get<Palette>(palette))) return 0;
  return std::exchange(c->palette, palette);
}

int RealizePalette(SurfaceHandle context) {
  Table& t = Objects();
  std::lock_guard lock(t.lock);
  Context* c = t.Get<Context>(context);
  Palette* p = c ? t.Get<Palette>(c->palette) : nullptr;
  if (!p) return 0;
  // The table's lock is still held while the system palette takes its own, so code holding that
  // one must not call into this table.
  if (c->screen && PaletteDevice()) {
    std::vector<PaletteEntry> entries;
    for (size_t k = 0; k < p->colours.size(); ++k) {
      const uint32_t v = p->colours[k];
      entries.push_back({static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                         p->flags[k]});
    }
    return RealizeInSystemPalette(entries, nullptr);
  }
  return static_cast<int>(p->colours.size());
}

SurfaceHandle CreateCursor(const CursorImage& image) {
  // Mask rows are padded to 16 bits: 17 by 10 needs (17 + 15) / 16 * 2 = 4 bytes a row, 40 for
  // each mask.
  const size_t bytes = static_cast<size_t>((image.width + 15) / 16 * 2) * static_cast<size_t>(image.height);
  if (image.width < 1 || image.height < 1 || image.andMask.size() != bytes || image.xorMask.size() != bytes) return 0;
  Table& t = Objects();
  std::lock_guard lock(t.lock);
  return t.Add(image);
}

bool GetCursorImage(SurfaceHandle cursor, CursorImage& out) {
  Table& t = Objects();
  std::lock_guard lock(t.lock);
  CursorImage* c = t.Get<CursorImage>(cursor);
  if (!c) return false;
  out = *c;
  return true;
}

}  // namespace kavrel::platform
