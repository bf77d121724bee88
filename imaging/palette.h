// Palettes and colour corrections: logical palettes made from pictures,
// identity palettes that line up with the system palette, taking over the
// static colours, bringing an 8-bit picture onto a palette, the sizes and
// flags of DirectDraw palettes, and the gamma, tonal and brightness
// corrections applied to pictures and drawing colours.
//
// A logical palette is the Windows layout: version word 0x300, entry count
// word, then red, green, blue and a flag byte per entry; the ones returned
// here come from Malloc and the caller frees them with Free.  Colour-table
// entries of pictures are blue, green, red, 0.  Colour values are
// 0x00BBGGRR.  Palette handles are the platform's (surfaces.h); on POSIX a
// DirectDraw palette is such a handle too.
#pragma once

#include <cstdint>

#include "platform/surfaces.h"

namespace kavrel::imaging {

inline constexpr uint16_t kLogPaletteVersion = 0x300;

// Logical palettes (Malloc blocks; null when memory is short or the input
// is null).
// 2^bits entries of the colour table for 8 bits or less (0 entries above),
// flags 0; the colours-used field is not consulted.
uint8_t* PaletteFromDib(const void* infoHeader);
// A 256-entry palette that realises onto the system palette one to one: on
// a palette device the first and last StaticColourCount() / 2 entries keep
// the static colours, the given entries fill the middle (flagged
// no-collapse, or reserved when equal to one of the upper static colours),
// and the system palette's colours the rest.  Elsewhere a copy as 256
// entries.
uint8_t* CreateIdentityPalette(const uint8_t* logPalette);
uint8_t* IdentityPaletteFromDib(const void* infoHeader);
// The entries and flags of a palette handle; null for an unknown handle.
uint8_t* GetLogPalette(platform::SurfaceHandle palette);

// Realises 256 black no-collapse entries on the screen, emptying the system
// palette so that the next palette is mapped in order.
void ClearSystemPalette();
// takeOver: the application takes the static colours (window elements
// become black and white; their colours are saved the first time);
// otherwise they are given back.  Only on a palette device.
void SetSystemPaletteUseEx(bool takeOver);

// Copies the palette into the picture's colour table (8-bit, 256 colours),
// entries past the palette's count cleared.  False as the C API says.
bool DibSetPalette(void* infoHeader, platform::SurfaceHandle palette);
// Replaces each pixel by the index of the 256-entry palette nearest to its
// colour and the colour table by the palette.  pixelBytes: the size of the
// pixel buffer the caller vouches for; at most that many bytes are
// rewritten.
bool DibMapToPalette(uint8_t* pixels, uint64_t pixelBytes, void* infoHeader, platform::SurfaceHandle palette);
// The pixel bytes DibMapToPalette rewrites for a header: the image size, or
// height x row stride when that is 0, but never more than the rows hold.
uint64_t MappedPixelBytes(const void* infoHeader);

// DirectDraw palette helpers.
inline constexpr uint32_t kDdpfPaletteIndexed4 = 0x8, kDdpfPaletteIndexedTo8 = 0x10, kDdpfPaletteIndexed8 = 0x20,
                          kDdpfPaletteIndexed1 = 0x800, kDdpfPaletteIndexed2 = 0x1000;
inline constexpr uint32_t kDdpcaps4Bit = 0x1, kDdpcaps8BitEntries = 0x2, kDdpcaps8Bit = 0x4,
                          kDdpcapsAllow256 = 0x40, kDdpcaps1Bit = 0x100, kDdpcaps2Bit = 0x200;
int DdPalSizeFromFlags(uint32_t pixelFormatFlags);
uint32_t PalSizeToCaps(int entries);
// A palette handle's capabilities, as GetCaps reports them: those of its
// entry count.  False for an unknown handle.
bool DdPaletteCaps(platform::SurfaceHandle palette, uint32_t& caps);
int DdPalSize(platform::SurfaceHandle palette);
// A 256-entry palette from the picture's colour table; 0 above 8 bits.
platform::SurfaceHandle DdPaletteFromBitmap(const void* infoHeader);

// 255 * (value / 255)^(1 / gamma) + 0.5 rounded down, with the limits of
// the C API's Gamma.
int GammaValue(int value, double gamma);

// The correction settings, red, green, blue: the GAMMA_*@, TONAL_*@ and
// BRIGHT_* variables as their callers read them.  Defaults are the
// identity.
struct ColourCorrection {
  double gamma[3] = {1, 1, 1};
  double tonal[3] = {1, 1, 1};
  int32_t bright[3] = {0, 0, 0};
};
// clamp(b + Gamma(v, g) * t / 1000, 0, 255) for channel 0 (red), 1, 2, the
// gamma and tonal factor limited to 0 ... 4 and t = tonal * 1000 truncated.
int CorrectChannel(int value, int channel, const ColourCorrection& c);
// A picture with a colour table: every entry corrected; a 24-bit picture:
// every pixel's bytes through per-channel tables; other pictures unchanged.
void CorrectPicture(void* infoHeader, uint8_t* pixels, const ColourCorrection& c);
// 0x00BBGGRR corrected, as the palette-relative 0x02BBGGRR.
uint32_t CorrectColour(uint32_t colour, const ColourCorrection& c);
// The colour a corrected colour came from, as 0x00RRGGBB.  A channel whose
// tonal factor is 0 gives 0.
uint32_t ReverseCorrectColour(uint32_t colour, const ColourCorrection& c);

}  // namespace kavrel::imaging
