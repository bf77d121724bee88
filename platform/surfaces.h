// Device surfaces of the platform: device-dependent bitmaps, DIB sections,
// drawing contexts, palettes and cursors, in the classic GDI model the
// runtime was designed against.  Handles are nonzero 32-bit values (0 means
// none), so scripts and hosts can hold them.  The code is the same for every
// display backend: every object is kept in memory and drawn exactly; the
// screen is a 32-bit bitmap of Screen()'s size.
//
// Colours are COLORREF values 0x00BBGGRR.  Device bitmaps hold 1 bit (0 or
// 1) or 32 bits (a COLORREF) per pixel; sections hold 8-bit indexes into
// their colour table.  All functions may be called from any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/fonts.h"

namespace kavrel::platform {

using SurfaceHandle = uint32_t;

// Raster operations of Blit (the classic ternary codes).
inline constexpr uint32_t kRopSrcCopy = 0x00CC0020, kRopSrcInvert = 0x00660046, kRopSrcAnd = 0x008800C6,
                          kRopBlackness = 0x00000042, kRopWhiteness = 0x00FF0062;
inline constexpr uint32_t kInvalidColour = 0xFFFFFFFF;

// Whether the screen shows indexed colours: PaletteDevice() in
// system_palette.h.

// A bitmap compatible with the screen (32 bits), or a monochrome one
// (bitsPerPixel 1); contents 0 (black).  0 for sizes below 1 or above
// 16384, or another depth.
SurfaceHandle CreateDeviceBitmap(int width, int height, int bitsPerPixel);
// A section from a bitmap information header with its colour table (8 bits
// per pixel only): *pixels receives its rows (bottom-up for a positive
// height), owned by the section.  0 on a bad header.
SurfaceHandle CreateSection(const void* bitmapInfo, uint8_t** pixels);

struct BitmapFacts {
  int width, height, bitsPerPixel;
};
bool GetBitmapFacts(SurfaceHandle bitmap, BitmapFacts& out);

// Deletes a bitmap, palette, cursor or memory context.  False for an
// unknown handle, or a bitmap still selected into a context.
bool DeleteSurfaceObject(SurfaceHandle object);

// The screen's context, and giving it back (a no-op headless).
SurfaceHandle ScreenContext();
void ReleaseScreenContext(SurfaceHandle context);
// A memory context with no bitmap selected; background white, text black.
SurfaceHandle CreateMemoryContext();
// Selects a bitmap (or section) into a context; returns the one it
// replaces (0 for none), or 0 on failure with nothing changed.
SurfaceHandle SelectBitmap(SurfaceHandle context, SurfaceHandle bitmap, bool* ok = nullptr);
uint32_t SetBackgroundColour(SurfaceHandle context, uint32_t colour);  // returns the previous one
uint32_t SetTextColour(SurfaceHandle context, uint32_t colour);
// The font selected into a context (null: none, the system font is meant)
// for measuring text on it; the context shares it until another is
// selected or the context is deleted.  SelectFont returns false for a
// handle that is no context.
bool SelectFont(SurfaceHandle context, FontRef font);
FontRef ContextFont(SurfaceHandle context);

// A pixel of the bitmap selected into a context, as a colour;
// kInvalidColour outside it or without one.
uint32_t GetPixelColour(SurfaceHandle context, int x, int y);
bool SetPixelColour(SurfaceHandle context, int x, int y, uint32_t colour);

// Copies w by h pixels from (sx, sy) of src's bitmap to (x, y) of dst's
// with a raster operation (src is ignored for blackness and whiteness);
// both rectangles are cut to their bitmaps.  Between depths: a colour
// pixel becomes 1 in a monochrome bitmap when it equals the source
// context's background colour; a monochrome 1 becomes the destination
// context's background colour and 0 its text colour; a colour written into
// a section takes the nearest entry of its table.  False when a context has
// no bitmap.
bool Blit(SurfaceHandle dst, int x, int y, int w, int h, SurfaceHandle src, int sx, int sy, uint32_t rop);

// Palettes: a list of colours (1 to 256), each with a flag byte
// (system_palette.h; 0 for CreatePalette); selecting and realising change
// no pixels.  Realising the palette selected into the screen's context on
// a palette device maps it into the system palette (RealizeInSystemPalette)
// and returns the entries written there; elsewhere it returns the count.
SurfaceHandle CreatePalette(const std::vector<uint32_t>& colours);
SurfaceHandle CreatePaletteWithFlags(const std::vector<uint32_t>& colours, const std::vector<uint8_t>& flags);
bool GetPaletteColours(SurfaceHandle palette, std::vector<uint32_t>& out);
bool GetPaletteFlags(SurfaceHandle palette, std::vector<uint8_t>& out);
SurfaceHandle SelectPalette(SurfaceHandle context, SurfaceHandle palette, bool background);
int RealizePalette(SurfaceHandle context);

// Cursors from two masks of w by h bits, rows of (w + 15) / 16 * 2 bytes,
// most significant bit first.
struct CursorImage {
  int hotX, hotY, width, height;
  std::vector<uint8_t> andMask, xorMask;
};
SurfaceHandle CreateCursor(const CursorImage& image);
bool GetCursorImage(SurfaceHandle cursor, CursorImage& out);

}  // namespace kavrel::platform
