// Palettes and colour corrections: logical and identity palettes, the
// static colours, pictures brought onto palettes, DirectDraw palette sizes,
// and the gamma, tonal and brightness corrections.
#include "imaging/palette.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#include "base/alloc.h"
#include "imaging/dib.h"
#include "kavrel.h"
#include "platform/system_palette.h"

namespace kavrel::imaging {

namespace {

using platform::PaletteEntry;

// Carries colours between three layouts: bitmap colour tables (blue, green, red, spare), logical
// palettes (a 4-byte head, then red, green, blue, flags) and 32-bit values with red in the lowest
// byte. Functions given an info header work on a copy of it and find the table h.size bytes after
// its start. Those returning a logical palette hand over a block from base::Allocate, or null.
// Taking and giving back the static colours share one saved set under a lock. The forward
// corrections all pass through CorrectChannel, which ReverseCorrectColour undoes step by step.
BitmapInfoHeader ReadHeader(const void* infoHeader) {
  BitmapInfoHeader h;
  std::memcpy(&h, infoHeader, sizeof h);
  return h;
}

uint8_t* ColourTable(void* infoHeader, const BitmapInfoHeader& h) { return static_cast<uint8_t*>(infoHeader) + h.size; }
const uint8_t* ColourTable(const void* infoHeader, const BitmapInfoHeader& h) {
  return static_cast<const uint8_t*>(infoHeader) + h.size;
}

uint8_t* NewLogPalette(int count) {
  auto* p = static_cast<uint8_t*>(base::Allocate(static_cast<uint32_t>(4 + 4 * count)));
  if (!p) return nullptr;
  p[0] = kLogPaletteVersion & 0xFF, p[1] = kLogPaletteVersion >> 8;
  // The count goes in low byte first, so 256 is stored as 0 and 1. Only the head is written here;
  // filling the entries is left to the caller.
  p[2] = static_cast<uint8_t>(count), p[3] = static_cast<uint8_t>(count >> 8);
  return p;
}

int LogPaletteCount(const uint8_t* p) { return p[2] | (p[3] << 8); }

void PutEntry(uint8_t* logPalette, int k, const PaletteEntry& e) {
  uint8_t* q = logPalette + 4 + 4 * k;
  q[0] = e.red, q[1] = e.green, q[2] = e.blue, q[3] = e.flags;
}
PaletteEntry Entry(const uint8_t* logPalette, int k) {
  const uint8_t* q = logPalette + 4 + 4 * k;
  return {q[0], q[1], q[2], q[3]};
}

// A picture that is 8-bit with a table of 256 colours.
bool Is256Colours(const BitmapInfoHeader& h) { return h.bitCount == 8 && ColourTableEntries(h) == 256; }

// The palette entry nearest to a colour (first of equal distance).
uint8_t NearestIndex(const std::vector<uint32_t>& colours, int red, int green, int blue) {
  int best = 0;
  int64_t bestDistance = std::numeric_limits<int64_t>::max();
  for (size_t k = 0; k < colours.size(); ++k) {
    const int64_t dr = int64_t(colours[k] & 0xFF) - red, dg = int64_t((colours[k] >> 8) & 0xFF) - green,
                  db = int64_t((colours[k] >> 16) & 0xFF) - blue;
    const int64_t d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) bestDistance = d, best = static_cast<int>(k);
  }
  // The index is cut to a byte, so colours may hold at most 256 entries; an empty list yields 0.
  return static_cast<uint8_t>(best);
}

// The system colours saved the first time the static colours are taken.
struct SavedColours {
  std::mutex lock;
  bool filled = false;
  uint32_t values[23];
};
SavedColours& Saved() {
  // A local static is built on first use, and the language makes that happen once even with
  // several threads.
  static SavedColours s;
  return s;
}

// COLOR_* numbers of the 23 window elements and their colours while the
// static colours are taken.
constexpr int kElements[23] = {10, 2, 12, 1, 15, 16, 18, 9, 17, 13, 14, 11, 3, 4, 7, 0, 5, 6, 8, 21, 22, 24, 23};
// Entry k belongs to the element kElements[k], so the two arrays must keep the same order.
constexpr uint32_t kTakenColours[23] = {0,        0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0,        0, 0xFFFFFF,
                                        0,        0, 0xFFFFFF, 0xFFFFFF, 0,        0xFFFFFF, 0, 0xFFFFFF,
                                        0xFFFFFF, 0, 0,        0,        0xFFFFFF, 0xFFFFFF, 0};

double ClampFactor(double v) {
  // NaN has to be caught here: std::min would hand it back, and the later cast to an integer would
  // be undefined.
  if (std::isnan(v) || v < 0) return 0;
  return std::min(v, 4.0);
}

int ClampByte(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, 255)); }

}  // namespace

uint8_t* PaletteFromDib(const void* infoHeader) {
  if (!infoHeader) return nullptr;
  const BitmapInfoHeader h = ReadHeader(infoHeader);
  // A depth of 4 gives 16 entries and 8 gives 256; deeper pictures give a palette with a head and
  // no entries. The table must hold the full number, as clrUsed is not consulted.
  const int count = h.bitCount <= 8 ? 1 << h.bitCount : 0;
  uint8_t* p = NewLogPalette(count);
  if (!p) return nullptr;
  const uint8_t* table = ColourTable(infoHeader, h);
  for (int k = 0; k < count; ++k) PutEntry(p, k, {table[4 * k + 2], table[4 * k + 1], table[4 * k], 0});
  return p;
}

uint8_t* CreateIdentityPalette(const uint8_t* logPalette) {
  if (!logPalette) return nullptr;
  uint8_t* out = NewLogPalette(256);
  if (!out) return nullptr;
  const int count = std::min(LogPaletteCount(logPalette), 256);
  if (!platform::PaletteDevice()) {
    for (int k = 0; k < count; ++k) PutEntry(out, k, Entry(logPalette, k));
    return out;
  }
  const auto system = platform::SystemPaletteEntries();
  // All 256 entries start as the system's own, so the static colours at both ends stay where the
  // system has them and only the middle is replaced.
  for (int k = 0; k < 256; ++k) PutEntry(out, k, {system[k].red, system[k].green, system[k].blue, 0});
  const int statics = platform::StaticColourCount();
  const int s = statics >> 1;
  int k = s;
  // With 20 static colours s is 10: a full palette supplies entries 10 to 245, one of 100 colours
  // only 10 to 89. Entries keep their index, and source colours in the static ranges are dropped.
  for (; k <= count - s - 1; ++k) {
    PaletteEntry e = Entry(logPalette, k);
    e.flags = platform::kPcNoCollapse;
    // A colour that repeats one from the upper static half is marked reserved in place of
    // no-collapse.
    if (statics >= 2)
      for (int j = 256 - s; j < 256; ++j)
        if (system[j].red == e.red && system[j].green == e.green && system[j].blue == e.blue)
          e.flags = platform::kPcReserved;
    PutEntry(out, k, e);
  }
  // k carries on where the copy stopped. These entries keep the system colours and change only
  // their flags.
  for (; k <= 256 - s - 1; ++k) out[4 + 4 * k + 3] = platform::kPcNoCollapse;
  return out;
}

uint8_t* IdentityPaletteFromDib(const void* infoHeader) {
  uint8_t* plain = PaletteFromDib(infoHeader);
  if (!plain) return nullptr;
  uint8_t* identity = CreateIdentityPalette(plain);
  // The intermediate palette is freed whether or not the identity palette could be made.
  base::Deallocate(plain);
  return identity;
}

uint8_t* GetLogPalette(platform::SurfaceHandle palette) {
  std::vector<uint32_t> colours;
  std::vector<uint8_t> flags;
  // Colours and flags are read by the same index below, so both calls must deliver equally many
  // entries.
  if (!platform::GetPaletteColours(palette, colours) || !platform::GetPaletteFlags(palette, flags)) return nullptr;
  uint8_t* p = NewLogPalette(static_cast<int>(colours.size()));
  if (!p) return nullptr;
  for (size_t k = 0; k < colours.size(); ++k)
    PutEntry(p, static_cast<int>(k),
             {static_cast<uint8_t>(colours[k]), static_cast<uint8_t>(colours[k] >> 8),
              static_cast<uint8_t>(colours[k] >> 16), flags[k]});
  return p;
}

void ClearSystemPalette() {
  // Without the no-collapse flag Windows would match all 256 equal blacks to a single slot and
  // leave the others as they were.
  const platform::SurfaceHandle black =
      platform::CreatePaletteWithFlags(std::vector<uint32_t>(256, 0), std::vector<uint8_t>(256, platform::kPcNoCollapse));
  if (!black) return;
  const platform::SurfaceHandle screen = platform::ScreenContext();
  const platform::SurfaceHandle previous = platform::SelectPalette(screen, black, false);
  platform::RealizePalette(screen);
  // The old palette goes back in before the black one is deleted, since a GDI object should not be
  // deleted while it is selected.
  platform::SelectPalette(screen, previous, false);
  platform::ReleaseScreenContext(screen);
  platform::DeleteSurfaceObject(black);
}

void SetSystemPaletteUseEx(bool takeOver) {
  if (!platform::PaletteDevice()) return;
  SavedColours& saved = Saved();
  std::lock_guard guard(saved.lock);
  if (takeOver) {
    // Taking over a second time stops here, so the colours already taken are never saved as if
    // they were the user's.
    if (platform::GetSystemPaletteUse() != platform::kSysPalStatic) return;
    if (!saved.filled) {
      for (int k = 0; k < 23; ++k) saved.values[k] = platform::GetSystemColour(kElements[k]);
      saved.filled = true;
    }
    platform::SetSystemPaletteUse(platform::kSysPalNoStatic);
    platform::SetSystemColours(23, kElements, kTakenColours);
  } else {
    platform::SetSystemPaletteUse(platform::kSysPalStatic);
    // Giving back without an earlier takeover leaves the window colours alone, as there is nothing
    // saved to restore.
    if (saved.filled) platform::SetSystemColours(23, kElements, saved.values);
  }
}

bool DibSetPalette(void* infoHeader, platform::SurfaceHandle palette) {
  if (!infoHeader || !palette) return false;
  std::vector<uint32_t> colours;
  if (!platform::GetPaletteColours(palette, colours) || colours.size() > 256) return false;
  BitmapInfoHeader h = ReadHeader(infoHeader);
  // Everything is checked before the first write, so a false result leaves the picture unchanged.
  // Pixels keep their indexes and take on whatever colours the new table has there;
  // DibMapToPalette is the one that changes pixels.
  if (!Is256Colours(h)) return false;
  h.clrUsed = 256;
  std::memcpy(infoHeader, &h, sizeof h);
  uint8_t* table = ColourTable(infoHeader, h);
  // A palette of fewer than 256 colours leaves the rest of the table black.
  std::memset(table, 0, 256 * 4);
  for (size_t k = 0; k < colours.size(); ++k) {
    table[4 * k] = static_cast<uint8_t>(colours[k] >> 16);
    table[4 * k + 1] = static_cast<uint8_t>(colours[k] >> 8);
    table[4 * k + 2] = static_cast<uint8_t>(colours[k]);
  }
  return true;
}

uint64_t MappedPixelBytes(const void* infoHeader) {
  const BitmapInfoHeader h = ReadHeader(infoHeader);
  // A negative height marks a top-down picture, so -10 counts as 10 rows. Widening before the
  // minus avoids overflow for the lowest 32-bit value.
  const uint64_t rows = static_cast<uint64_t>(h.height < 0 ? -int64_t{h.height} : int64_t{h.height});
  const uint64_t whole = rows * RowStride(std::max(h.width, 0), h.bitCount);
  // sizeImage may be 0 for uncompressed pictures, and then the computed size counts; otherwise the
  // smaller of the two does.
  return h.sizeImage != 0 ? std::min<uint64_t>(h.sizeImage, whole) : whole;
}

bool DibMapToPalette(uint8_t* pixels, uint64_t pixelBytes, void* infoHeader, platform::SurfaceHandle palette) {
  if (!infoHeader || !palette) return false;
  std::vector<uint32_t> colours;
  if (!platform::GetPaletteColours(palette, colours) || colours.size() != 256) return false;
  BitmapInfoHeader h = ReadHeader(infoHeader);
  if (!Is256Colours(h)) return false;
  uint8_t* table = ColourTable(infoHeader, h);
  uint8_t map[256];
  // The map is made from the old table, so it must be complete before the table is overwritten
  // further down. Matching 256 colours once leaves a single lookup for each pixel.
  for (int k = 0; k < 256; ++k) map[k] = NearestIndex(colours, table[4 * k + 2], table[4 * k + 1], table[4 * k]);
  h.clrUsed = 256;
  std::memcpy(infoHeader, &h, sizeof h);
  // In compressed 8-bit data some bytes are run lengths and not indexes, so mapping byte by byte
  // would ruin it.
  if (h.compression != 0 || !pixels) return false;
  for (uint64_t k = 0; k < pixelBytes; ++k) pixels[k] = map[pixels[k]];
  for (int k = 0; k < 256; ++k) {
    table[4 * k] = static_cast<uint8_t>(colours[k] >> 16);
    table[4 * k + 1] = static_cast<uint8_t>(colours[k] >> 8);
    table[4 * k + 2] = static_cast<uint8_t>(colours[k]);
    table[4 * k + 3] = 0;
  }
  return true;
}

int DdPalSizeFromFlags(uint32_t flags) {
  // The tests run from the largest size down, so the largest wins when several flags are set.
  if (flags & (kDdpfPaletteIndexedTo8 | kDdpfPaletteIndexed8)) return 256;
  if (flags & kDdpfPaletteIndexed4) return 16;
  if (flags & kDdpfPaletteIndexed2) return 4;
  if (flags & kDdpfPaletteIndexed1) return 2;
  return 0;
}

uint32_t PalSizeToCaps(int entries) {
  // Sizes round up to the next depth: 17 entries count as 8 bits, and more than 256 give no flags.
  if (entries <= 2) return kDdpcaps1Bit;
  if (entries <= 4) return kDdpcaps2Bit;
  if (entries <= 16) return kDdpcaps4Bit;
  if (entries <= 256) return kDdpcaps8Bit | kDdpcapsAllow256;
  return 0;
}

bool DdPaletteCaps(platform::SurfaceHandle palette, uint32_t& caps) {
  std::vector<uint32_t> colours;
  if (!palette || !platform::GetPaletteColours(palette, colours)) return false;
  caps = PalSizeToCaps(static_cast<int>(colours.size()));
  return true;
}

int DdPalSize(platform::SurfaceHandle palette) {
  uint32_t caps;
  // The size is worked back from the caps and so is rounded too: a palette of 20 colours reports
  // 256, and one above 256 reports -1.
  if (!DdPaletteCaps(palette, caps) || (caps & kDdpcaps8BitEntries)) return -1;
  if (caps & kDdpcaps1Bit) return 2;
  if (caps & kDdpcaps2Bit) return 4;
  if (caps & kDdpcaps4Bit) return 16;
  if (caps & kDdpcaps8Bit) return 256;
  return -1;
}

platform::SurfaceHandle DdPaletteFromBitmap(const void* infoHeader) {
  if (!infoHeader) return 0;
  const BitmapInfoHeader h = ReadHeader(infoHeader);
  if (h.bitCount > 8) return 0;
  const int count = 1 << h.bitCount;
  const uint8_t* table = ColourTable(infoHeader, h);
  // The palette is made with 256 entries at every depth; those past the picture's own colours are
  // black.
  std::vector<uint32_t> colours(256, 0);
  for (int k = 0; k < count; ++k)
    colours[k] = table[4 * k + 2] | (table[4 * k + 1] << 8) | (uint32_t{table[4 * k]} << 16);
  return platform::CreatePalette(colours);
}

int GammaValue(int value, double gamma) {
  const double v = value / 255.0;
  // The order of the tests decides the extremes. Full intensity stays 255 under every gamma, and a
  // gamma above 10 turns even 0 into 255, because that test precedes the one for black. In
  // between, 128 with gamma 2 gives 181.
  if (v >= 1) return 255;
  if (gamma > 10) return 255;
  if (v <= 0.00000001) return 0;
  if (gamma < 0.1 || std::isnan(gamma)) return 0;
  if (gamma == 1) return static_cast<int>(std::floor(v * 255 + 0.5));
  return static_cast<int>(std::floor(255 * std::pow(v, 1 / gamma) + 0.5));
}

int CorrectChannel(int value, int channel, const ColourCorrection& c) {
  const double g = ClampFactor(c.gamma[channel]);
  // The tonal factor is kept in whole thousandths and brightness is added after it. Value 100 with
  // gamma 1, tonal 1.5 and brightness 10 gives 10 + 100 * 1500 / 1000 = 160.
  const int64_t t = static_cast<int64_t>(ClampFactor(c.tonal[channel]) * 1000);
  return ClampByte(int64_t{c.bright[channel]} + GammaValue(value, g) * t / 1000);
}

void CorrectPicture(void* infoHeader, uint8_t* pixels, const ColourCorrection& c) {
  if (!infoHeader) return;
  const BitmapInfoHeader h = ReadHeader(infoHeader);
  const uint32_t entries = ColourTableEntries(h);
  // With a colour table it is enough to correct the table; the pixels are indexes and stay as they
  // are.
  if (entries != 0) {
    uint8_t* table = ColourTable(infoHeader, h);
    for (uint32_t k = 0; k < entries; ++k) {
      uint8_t* q = table + 4 * k;  // blue, green, red
      q[2] = static_cast<uint8_t>(CorrectChannel(q[2], 0, c));
      q[1] = static_cast<uint8_t>(CorrectChannel(q[1], 1, c));
      q[0] = static_cast<uint8_t>(CorrectChannel(q[0], 2, c));
    }
    return;
  }
  if (h.bitCount != 24 || !pixels || h.width <= 0) return;
  uint8_t lut[3][256];  // blue, green, red
  // Tables for the 256 possible values spare a power function for each pixel. Channel 0 of the
  // correction is red while pixels start with blue, hence 2 - ch.
  for (int v = 0; v < 256; ++v)
    for (int ch = 0; ch < 3; ++ch) lut[ch][v] = static_cast<uint8_t>(CorrectChannel(v, 2 - ch, c));
  // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
  const uint64_t stride = (3 * static_cast<uint64_t>(h.width) + 3) & ~uint64_t{3};
  const int64_t rows = h.height < 0 ? -int64_t{h.height} : h.height;
  for (int64_t r = 0; r < rows; ++r) {
    uint8_t* p = pixels + r * stride;
    for (int32_t x = 0; x < h.width; ++x, p += 3) p[0] = lut[0][p[0]], p[1] = lut[1][p[1]], p[2] = lut[2][p[2]];
  }
}

uint32_t CorrectColour(uint32_t colour, const ColourCorrection& c) {
  const uint32_t r = static_cast<uint32_t>(CorrectChannel(colour & 0xFF, 0, c));
  const uint32_t g = static_cast<uint32_t>(CorrectChannel((colour >> 8) & 0xFF, 1, c));
  const uint32_t b = static_cast<uint32_t>(CorrectChannel((colour >> 16) & 0xFF, 2, c));
  // The top byte of the result is 2 whatever the argument held there; ReverseCorrectColour reads
  // only the lower three bytes.
  return 0x02000000u | (b << 16) | (g << 8) | r;
}

uint32_t ReverseCorrectColour(uint32_t colour, const ColourCorrection& c) {
  uint32_t out[3];
  for (int ch = 0; ch < 3; ++ch) {
    const int64_t v = (colour >> (8 * ch)) & 0xFF;
    const double g = ClampFactor(c.gamma[ch]);
    const int64_t t = static_cast<int64_t>(ClampFactor(c.tonal[ch]) * 1000);
    // A tonal factor below a thousandth cuts to 0, which would be a division by zero below.
    if (t == 0) {
      out[ch] = 0;
      continue;
    }
    // Undoes CorrectChannel in reverse order, brightness first: 160 with brightness 10 and tonal
    // 1.5 gives 150000 / 1500 = 100.
    const int64_t u = (v * 1000 - int64_t{c.bright[ch]} * 1000) / t;
    const double inverse = g == 0 ? std::numeric_limits<double>::infinity() : 1 / g;
    // The cap lets u fit an int, and any u of 255 or more ends as 255 anyway. An infinite inverse
    // is above 10, so GammaValue returns 255 for it.
    out[ch] = u < 0 ? 0 : static_cast<uint32_t>(ClampByte(GammaValue(static_cast<int>(std::min<int64_t>(u, 1 << 20)), inverse)));
  }
  // Red ends up in the third byte and blue in the lowest, the opposite of the argument's order.
  return (out[0] << 16) | (out[1] << 8) | out[2];
}

}  // namespace kavrel::imaging
