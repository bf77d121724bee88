// Transparent copies between device contexts through a one-bit mask, and a
// cursor made from an area of a bitmap.
#include "imaging/device_blits.h"

#include <cstddef>
#include <vector>

namespace kavrel::imaging {

namespace p = kavrel::platform;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0;

// A monochrome w by h bitmap selected into a new context: 1 where the
// source holds the key colour, 0 elsewhere.
struct Mask {
  p::SurfaceHandle context = 0, bitmap = 0;
  ~Mask() {
    if (context) p::SelectBitmap(context, 0), p::DeleteSurfaceObject(context);
    if (bitmap) p::DeleteSurfaceObject(bitmap);
  }
  bool Make(p::SurfaceHandle src, int sx, int sy, int w, int h, uint32_t key) {
    context = p::CreateMemoryContext();
    bitmap = p::CreateDeviceBitmap(w, h, 1);
    bool selected = false;
    if (context && bitmap) p::SelectBitmap(context, bitmap, &selected);
    if (!selected) return false;
    const uint32_t oldBackground = p::SetBackgroundColour(src, key);
    const bool copied = p::Blit(context, 0, 0, w, h, src, sx, sy, p::kRopSrcCopy);
    p::SetBackgroundColour(src, oldBackground);
    return copied;  // false when the source has no bitmap to copy from
  }
};

// Where the mask is 1 the destination keeps its pixels, elsewhere it takes
// the source's: dst ^ src, & mask (1 white, 0 black), ^ src.
void MaskedCopy(p::SurfaceHandle dst, int x, int y, int w, int h, p::SurfaceHandle src, int sx, int sy,
                const Mask& mask) {
  const uint32_t oldBackground = p::SetBackgroundColour(dst, kWhite);
  const uint32_t oldText = p::SetTextColour(dst, kBlack);
  p::Blit(dst, x, y, w, h, src, sx, sy, p::kRopSrcInvert);
  p::Blit(dst, x, y, w, h, mask.context, 0, 0, p::kRopSrcAnd);
  p::Blit(dst, x, y, w, h, src, sx, sy, p::kRopSrcInvert);
  p::SetBackgroundColour(dst, oldBackground);
  p::SetTextColour(dst, oldText);
}

}  // namespace

bool TransparentBlit(p::SurfaceHandle dst, int x, int y, int w, int h, p::SurfaceHandle src, int sx, int sy,
                     bool whiteKey) {
  Mask mask;
  if (!mask.Make(src, sx, sy, w, h, whiteKey ? kWhite : kBlack)) return false;
  MaskedCopy(dst, x, y, w, h, src, sx, sy, mask);
  return true;
}

bool TransparentExchange(p::SurfaceHandle dst, int x, int y, int w, int h, p::SurfaceHandle src, int sx, int sy,
                         bool whiteKey) {
  Mask mask;
  if (!mask.Make(src, sx, sy, w, h, whiteKey ? kWhite : kBlack)) return false;
  // The old destination area, kept in a context of its own.
  const p::SurfaceHandle saveContext = p::CreateMemoryContext();
  const p::SurfaceHandle saveBitmap = p::CreateDeviceBitmap(w, h, 32);
  bool selected = false;
  if (saveContext && saveBitmap) p::SelectBitmap(saveContext, saveBitmap, &selected);
  bool ok = selected;
  if (ok) {
    p::Blit(saveContext, 0, 0, w, h, dst, x, y, p::kRopSrcCopy);
    MaskedCopy(dst, x, y, w, h, src, sx, sy, mask);
    MaskedCopy(src, sx, sy, w, h, saveContext, 0, 0, mask);
  }
  if (saveContext) p::SelectBitmap(saveContext, 0), p::DeleteSurfaceObject(saveContext);
  if (saveBitmap) p::DeleteSurfaceObject(saveBitmap);
  return ok;
}

p::SurfaceHandle CursorFromBitmap(int x, int y, int hotX, int hotY, p::SurfaceHandle bitmap,
                                  p::SurfaceHandle palette) {
  const p::SurfaceHandle dc = p::CreateMemoryContext();
  bool selected = false;
  if (dc) p::SelectBitmap(dc, bitmap, &selected);
  if (!selected) {
    if (dc) p::DeleteSurfaceObject(dc);
    return 0;
  }
  if (palette) {
    p::SelectPalette(dc, palette, false);
    p::RealizePalette(dc);
  }
  p::CursorImage image{hotX, hotY, kCursorSide, kCursorSide, {}, {}};
  image.andMask.assign(kCursorSide * kCursorSide / 8, 0);
  image.xorMask.assign(kCursorSide * kCursorSide / 8, 0);
  for (int row = 0; row < kCursorSide; ++row) {
    for (int col = 0; col < kCursorSide; ++col) {
      uint32_t c = p::GetPixelColour(dc, x + col, y + row);
      if (c == p::kInvalidColour) c = 0;
      const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF, s = r + g + b;
      bool andBit, xorBit;
      if (s < 64) andBit = false, xorBit = false;                  // black
      else if (s > 704) andBit = false, xorBit = true;             // white
      else if (g == 0 && b == 0 && s > 128) andBit = xorBit = true; // red: inverts the screen
      else andBit = true, xorBit = false;                          // transparent
      const size_t byte = static_cast<size_t>(row * kCursorSide + col) / 8;
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (col & 7));
      if (andBit) image.andMask[byte] |= bit;
      if (xorBit) image.xorMask[byte] |= bit;
    }
  }
  p::SelectBitmap(dc, 0);
  p::DeleteSurfaceObject(dc);
  return p::CreateCursor(image);
}

}  // namespace kavrel::imaging
